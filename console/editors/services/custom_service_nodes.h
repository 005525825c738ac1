// The call-flow custom services of the unit.
//
// Unit table 5 holds 100 records of 188 bytes (record i is custom service
// i + 1; kind byte 255: free) and unit table 15 the 128 outside numbers of 16
// bytes (all 0xFF: free). Each reaction of a service is an operation slot:
// a code byte and four parameter bytes (code 14: byte 0 is the index of its
// outside-number entry; code 6: byte 0 is the index of the target record;
// other codes: up to 8 digits of packed BCD).
//
// In the editor every service is a node (CFunction and one class per kind)
// with thirteen entries, one per reaction. Nodes hold operations as their
// display texts, the way the node pages show and edit them; the custom-service
// codec (custom_service_codec.h) turns codes into texts and back.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "console/tables/custom_service_refs.h"

namespace customservice {

inline constexpr int kOutsideEntries = 128;
inline constexpr int kOutsideEntrySize = 16;
inline constexpr int kOutsideTableSize = kOutsideEntries * kOutsideEntrySize;
inline constexpr int kOutsideNumberChars = 16;  // what the node pages accept
inline constexpr int kEntries = 13;
inline constexpr int kNameSize = 32;
inline constexpr int kPeriodNameSize = 16;
inline constexpr int kPeriods = 5;
inline constexpr int kPasswords = 5;
inline constexpr int kDisplayNameChars = 20;

// Kind byte of a record.
enum RecordKind : int {
    kRecordMenu = 0,
    kRecordDay = 1,
    kRecordTime = 2,
    kRecordDate = 3,
    kRecordPassword = 4,
    kRecordFree = 255,
};
// Kind of a node (also the index of its icon).
enum NodeKind : int {
    kNodeMenu = 0,
    kNodeDate = 1,
    kNodeTime = 2,
    kNodeDay = 3,
    kNodePassword = 4,
};

namespace opcode {
inline constexpr unsigned char kNone = 0;
inline constexpr unsigned char kGoToService = 6;
inline constexpr unsigned char kOutside = 14;
}  // namespace opcode

// The sixteen operation codes in the order the console offers and names them;
// the text of the code at position p is the enumeration text 21 + p.
inline constexpr unsigned char kOperationOrder[16] = {1, 2, 3, 14, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 19, 0};
inline constexpr int32_t kFirstOperationEnum = 21;

// Byte offsets in a record.
namespace rec {
inline constexpr int kKind = 0, kName = 2, kX = 180, kY = 184, kKindData = 34, kKindDataSize = 146;
// Menu and transfer.
inline constexpr int kPromptMode = 34, kRepetitions = 35, kTransferMode = 36, kFirstWait = 37, kSecondWait = 38,
                     kNoInput = 39, kKeyCodes = 44, kKeyParameters = 56, kKeys = 12;
// Day of week.
inline constexpr int kDayCodes = 34, kDayParameters = 41, kDays = 7, kHoliday = 69;
// Time of day and date: five periods of 25 bytes, then the outside-periods entry.
inline constexpr int kPeriod = 34, kPeriodSize = 25, kPeriodStart = 16, kPeriodEnd = 18, kPeriodSlot = 20,
                     kOutsideName = 159, kOutsideSlot = 175;
// Password.
inline constexpr int kPassword = 34, kPasswordStride = 17, kPasswordSize = 6, kPasswordSlot = 46, kCancel = 119,
                     kPasswordFirstWait = 124, kPasswordNoInput = 125, kMaxInvalid = 130, kFailure = 131,
                     kPasswordRepetitions = 136;
}  // namespace rec

struct Point {
    int x = 0;
    int y = 0;
    bool operator==(const Point&) const = default;
};

struct Rect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool operator==(const Rect&) const = default;
};

// One reaction of a service.
struct FunctionEntry {
    int shown = 0;        // drawn in the box and can start a link
    std::string label;    // the text drawn for the entry
    std::string caption;  // the fixed name of the reaction; the label falls back to it
    Point anchor;         // where a link from this entry starts (set when drawn or measured)
    int linked = 0;       // the operation is "go to custom service"
    int target = -1;      // the service number 1-100 it goes to while linked
};

// A row of a date, time, day or password node: the period name (date, time),
// from and to (date, time), the password text (password), the operation
// text and its parameter text.
struct OperationRow {
    std::string name;
    std::string from;
    std::string to;
    std::string password;
    std::string operation;
    std::string parameter;
};

// The texts the nodes and the codec compare and show.
namespace cstext {
// The text of an operation code (empty for an unknown code).
std::string OperationText(unsigned char code);
// The code of the first of the sixteen operation texts equal to text; 0 when none is.
unsigned char OperationCode(const std::string& text);
std::string NotSet();           // an entry without an operation
std::string Unlinked();         // what the canvas writes into an entry it unlinks
std::string GoToService();      // the operation text of code 6
std::string LinkedOperation();  // what the canvas writes into an entry it links
std::string Outside();          // the operation text of code 14
std::string NotSetTime();       // a period start or end that is not set
// The transfer-mode text of a record value 1, 2, 3 or 0 (empty for another).
std::string TransferMode(unsigned char value);
}  // namespace cstext

class CFunction {
public:
    CFunction(int number, int kind);
    virtual ~CFunction() = default;
    CFunction(const CFunction&) = default;
    CFunction& operator=(const CFunction&) = default;

    // Hides every entry, unlinks it, sets its label to its caption, empties
    // the name and every row and sets the kind's settings to their defaults.
    virtual void Reset();
    // A copy of the node (same kind, every field).
    virtual std::unique_ptr<CFunction> Clone() const = 0;
    // The multi-line tool-tip text. promptLanguages: the prompt-language list
    // of the unit (menu nodes only; empty when it cannot be read).
    virtual std::string GetDescription(const std::vector<std::string>& promptLanguages = {}) const = 0;

    // Node kind -> record kind (-1 for an unknown node kind).
    static int RecordKindOf(int nodeKind);
    int GetRecordKind() const { return RecordKindOf(m_kind); }
    // The name cut to 20 characters, or the kind's default name when empty.
    std::string GetDisplayName() const;
    // Shown entries among entries 0 to k.
    int CountShownEntries(int k) const;
    // How many entries the kind uses (the rest stay hidden).
    int EntryCount() const;

    std::string m_name;
    std::array<FunctionEntry, kEntries> m_entries;
    int m_number = 0;
    int m_kind = 0;
    uint32_t m_fillColour = 0xB4B4B4;    // RGB(180, 180, 180)
    uint32_t m_numberColour = 0x2432B3;  // RGB(36, 50, 179)
    uint32_t m_nameColour = 0x6F7AE1;    // RGB(111, 122, 225)
    Rect m_box;
    // Date and time: 6 rows (periods, then outside); day: 8 (days, then
    // holiday); password: 6 (passwords, then cancel); menu: none.
    std::vector<OperationRow> m_rows;

protected:
    // Sets the captions from text keys and shows the given entries.
    void SetCaptions(const std::vector<std::string>& keys, std::initializer_list<int> shown);
    void ResetEntriesAndRows();
};

class CMenuTransferFunction : public CFunction {
public:
    explicit CMenuTransferFunction(int number);
    void Reset() override;
    std::unique_ptr<CFunction> Clone() const override { return std::make_unique<CMenuTransferFunction>(*this); }
    std::string GetDescription(const std::vector<std::string>& promptLanguages = {}) const override;

    int m_promptPosition = 1;  // 0: record value 255, 1: 254, n + 2: language n
    int m_repetitions = 3;
    std::string m_transferMode;
    int m_firstDigitWait = 6;
    int m_secondDigitWait = 1;
    std::string m_noInputOperation;
    std::string m_noInputParameter;

private:
    void SetDefaults();
};

class CDateFunction : public CFunction {
public:
    explicit CDateFunction(int number);
    std::unique_ptr<CFunction> Clone() const override { return std::make_unique<CDateFunction>(*this); }
    std::string GetDescription(const std::vector<std::string>& promptLanguages = {}) const override;
};

class CTimeFunction : public CFunction {
public:
    explicit CTimeFunction(int number);
    std::unique_ptr<CFunction> Clone() const override { return std::make_unique<CTimeFunction>(*this); }
    std::string GetDescription(const std::vector<std::string>& promptLanguages = {}) const override;
};

class CDayFunction : public CFunction {
public:
    explicit CDayFunction(int number);
    std::unique_ptr<CFunction> Clone() const override { return std::make_unique<CDayFunction>(*this); }
    std::string GetDescription(const std::vector<std::string>& promptLanguages = {}) const override;
};

class CPasswordFunction : public CFunction {
public:
    explicit CPasswordFunction(int number);
    void Reset() override;
    std::unique_ptr<CFunction> Clone() const override { return std::make_unique<CPasswordFunction>(*this); }
    std::string GetDescription(const std::vector<std::string>& promptLanguages = {}) const override;

    int m_firstDigitWait = 6;
    int m_maxInvalid = 3;
    int m_repetitions = 1;
    std::string m_noInputOperation;
    std::string m_noInputParameter;
    std::string m_failureOperation;
    std::string m_failureParameter;

private:
    void SetDefaults();
};

// A node of a record kind (0-4) with the given number; null for another kind.
std::unique_ptr<CFunction> MakeFunctionForRecordKind(int recordKind, int number);

// Upper-cases a-z in place; true when every character is one of
// "0123456789*#T,;" (an empty text passes).
bool IsValidDialString(std::string& text);

}  // namespace customservice
