// The console's own error object. Code that fails throws an Exception by
// value with a message text, an error kind and, where there is one, an error
// value; whoever runs the user command or background job catches it and
// shows GetMessage() in a message box with the error icon.
//
// The texts of all live error objects sit in one process-wide table of 500
// shared, reference-counted slots; copies of an object share the slot. When
// the table is full an object keeps its own copy of the first 99 characters.
#pragma once

#include <cstdint>
#include <string>

namespace radurad {

struct ErrorId {
    uint32_t kind = 0;
    uint32_t value = 0;
    bool operator==(const ErrorId&) const = default;
};

struct ErrorTextEntry {
    ErrorId id;
    const char* text;
};

// Registers a table of error texts (ended by {{0, 0}, nullptr} when count is
// 0) in the process-wide list for as long as the object lives.
class ErrorTextTable {
public:
    ErrorTextTable(const ErrorTextEntry* rows, int count);
    ~ErrorTextTable();
    ErrorTextTable(const ErrorTextTable&) = delete;
    ErrorTextTable& operator=(const ErrorTextTable&) = delete;

private:
    friend const char* LookupErrorText(ErrorId id);
    friend struct ErrorTableList;
    struct HeadTag {};
    explicit ErrorTextTable(HeadTag);
    ErrorTextTable* m_next = nullptr;
    int m_count = 0;
    const ErrorTextEntry* m_rows = nullptr;
};

// The first registered text for id, in list order; nullptr when none.
const char* LookupErrorText(ErrorId id);

// Source of the translated device-failure text of kind 5; without one the
// English literal is used. Start-up installs it once the text engine runs.
using TranslatedTextFn = std::string (*)(const char* key);
void SetExceptionTextSource(TranslatedTextFn fn);

class Exception {
public:
    enum Kind : int32_t {
        kPlain = 0,    // a plain message
        kRuntime = 1,  // a C library call failed; value = errno at the throw
        kSystem = 2,   // a system call failed; value = the system error code
        kRegistered = 3,
        kCom = 4,     // a component call failed; value = its result code
        kDevice = 5,  // communication with the unit failed; value = core result code
    };
    struct ExternalText {};

    Exception(const std::string& text, int32_t kind);
    Exception(const std::string& text, int32_t kind, uint32_t value);
    // Keeps the caller's text without copying it; the text must outlive the object.
    Exception(const char* text, int32_t kind, uint32_t code, ExternalText);
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception();

    // The second line that explains the kind; empty when there is none.
    std::string GetKindText() const;
    // The text, then (when both exist) one line feed and the kind text; at
    // most 2047 bytes.
    std::string GetMessage() const;

    const char* text() const { return m_text; }
    bool isShared() const { return !m_notShared; }
    int32_t kind() const { return m_kind; }
    uint32_t systemCode() const { return m_systemCode; }
    ErrorId errorId() const { return m_errorId; }

    static constexpr int kSlotCount = 500;
    static constexpr size_t kFallbackChars = 99;
    static constexpr size_t kMaxMessage = 2047;
    // Number of table slots in use (for diagnostics and tests).
    static int SlotsInUse();

private:
    void store(const std::string& text);
    void addRef();
    void dropRef();

    const char* m_text = nullptr;
    bool m_notShared = true;
    int32_t m_kind = 0;
    uint32_t m_systemCode = 0;
    ErrorId m_errorId;
    // The object's own text when the table had no free slot.
    std::string m_ownCopy;
};

}  // namespace radurad
