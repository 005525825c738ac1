// The rows of the mailbox information report: the unit's mailbox
// information records (1562 bytes a mailbox, report code 21) shown as
// thirteen tables, numbered 0 to 12, that the report's template reads.
// Six of them walk row sets derived once per opening (scheduled
// notification days, notification entries, e-mail days, list members,
// distribution lists, personal custom service keys); six read the records
// directly; one is the fixed table of the seven week days.
//
// Every table gives its row count, its fields (ordinal, declared type,
// name) and the value of one field of one row. The values are built here,
// without the report renderer, so the whole data side can be checked on its
// own.
#pragma once

#include "console/reports/report_database.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace reports {

// ---------------------------------------------------------------- values

// A field that a table does not fill for a row: "empty" for the week days,
// the schedule days and the notification entries, "null" for the others.
struct NullValue {
    bool operator==(const NullValue&) const = default;
};
// One value of a table cell, typed as the renderer receives it.
using CellValue = std::variant<std::monostate, NullValue, bool, int16_t, int32_t, uint8_t, uint16_t, uint32_t,
                               DateValue, std::string>;

// The type a table declares for a field.
enum class SourceFieldType : uint16_t { kInt = 3, kDate = 7, kText = 8, kBool = 11 };

struct SourceField {
    int32_t ordinal;
    SourceFieldType type;
    const char* name;
};

// A time of day as a date value on the zero date; the hour is taken as it
// stands (an hour of 24 is the next day's midnight).
DateValue TimeOfDay(int hour, int minute);

// ---------------------------------------------------------------- records

constexpr size_t kMbxInfoRecordSize = 1562;
constexpr size_t kMbxInfoRecordsAt = 4;
constexpr uint16_t kMaxMbxInfoRecords = 1024;
// The largest reply: the count word, two unused bytes and 1024 records.
constexpr size_t kMaxMbxInfoDataSize = kMbxInfoRecordsAt + kMaxMbxInfoRecords * kMbxInfoRecordSize;

// The records of a fetched buffer. The count is the buffer's first word,
// bounded by the whole records the buffer holds: a short buffer never gives
// a record beyond its end.
class MbxInfoRecords {
public:
    explicit MbxInfoRecords(std::span<const uint8_t> data);
    uint32_t Count() const { return m_count; }
    std::span<const uint8_t, kMbxInfoRecordSize> Record(uint32_t i) const {
        return std::span<const uint8_t, kMbxInfoRecordSize>(m_data.data() + kMbxInfoRecordsAt + i * kMbxInfoRecordSize,
                                                            kMbxInfoRecordSize);
    }

private:
    std::span<const uint8_t> m_data;
    uint32_t m_count = 0;
};

// Fields of one record.
namespace mbxinfo {
constexpr size_t kNotificationEntriesAt = 131;
constexpr size_t kNotificationEntrySize = 94;
constexpr size_t kListsAt = 828;
constexpr size_t kListSize = 154;
constexpr int kLists = 4;
constexpr int kMaxListMembers = 40;
constexpr size_t kEmailFramesAt = 785;

using Record = std::span<const uint8_t, kMbxInfoRecordSize>;
uint32_t MailboxNumber(Record r);
// The notification entry e (0-2).
std::span<const uint8_t> NotificationEntry(Record r, int e);
bool IsScheduled(Record r, int e);
// A record always holds four lists (the word before them is the total of
// their members, not a count of lists). A list is empty when it has no
// members and no name: its name's first byte is 0xFF (an empty text field)
// or 0 (a list never written).
bool IsEmptyList(Record r, int list);
// A list's name; empty for a list never written.
std::string ListName(Record r, int list);
// The lists up to the last non-empty one; empty lists before it count.
int CountUsedDistributionLists(Record r);
// A list's member count, bounded by the room the list has (40).
int ListMemberCount(Record r, int list);
std::span<const uint8_t> ListMember(Record r, int list, int member);
}  // namespace mbxinfo

// ---------------------------------------------------------------- texts

// The translated texts the tables show, read once per opening.
struct MbxInfoTexts {
    std::array<std::string, 7> weekDays;  // Monday first
    // The names of the key operations without an operand (index: code).
    std::array<std::string, 20> keyOperations;
    std::string transferMailbox, transferExtension, transferCustomService, transferOutside;  // without last word
    std::string yes, no;                                                                     // "PARAMETERS.ENUM"
    std::array<std::string, 3> noDtmf;
    std::string tollSaverDisable, tollSaverDid, tollSaverCallerId, tollSaverTrunk;
    std::string enable, disable;
    std::string allDay, notUsed, deleteAfter;
    std::string recorded, notRecorded;

    // The texts of the current language.
    static MbxInfoTexts Load();
};

// The weekday names (Monday first) and key operation names kept from
// start-up; Load takes them from here once they are set.
void SetMbxInfoStartupTexts(const std::array<std::string, 7>& weekDays,
                            const std::array<std::string, 20>& keyOperations);

// The first and last name of a mailbox the document holds, by its digit
// text; two empty names when it holds none. The program installs the
// document's lookup; without one every name is empty.
using MailboxNameLookup = std::function<std::pair<std::string, std::string>(const std::string& digits)>;
void SetMailboxNameLookup(MailboxNameLookup lookup);
std::pair<std::string, std::string> LookUpMailboxNames(const std::string& digits);

// ---------------------------------------------------------------- row sets

// The rows of the tables that do not follow the records one to one.
struct MbxInfoRowSets {
    struct ScheduleDay {
        uint32_t record;
        uint8_t entry;
        uint8_t day;
    };
    struct Member {
        uint32_t record;
        uint8_t list;
        uint8_t member;
        uint32_t listCounter;  // the list's row in the list table
    };
    struct List {
        uint32_t record;
        uint8_t list;
    };
    std::vector<ScheduleDay> scheduleDays;  // table 1
    std::vector<Member> members;            // table 5
    std::vector<List> lists;                // table 6
    uint32_t notificationRows = 0;          // table 2: 3 a record
    uint32_t emailRows = 0;                 // table 4: 7 a record
    uint32_t keyRows = 0;                   // table 8: 8 a record
};
MbxInfoRowSets BuildMailboxInfoRowSets(const MbxInfoRecords& records);

// ---------------------------------------------------------------- tables

constexpr int kMbxInfoSources = 13;

class MbxInfoSource {
public:
    MbxInfoSource(int id, std::span<const uint8_t> data, std::shared_ptr<const MbxInfoRowSets> rows,
                  std::shared_ptr<const MbxInfoTexts> texts);
    int Id() const { return m_id; }
    std::span<const SourceField> Fields() const;
    // Rows 2, 4 and 8 and the record tables follow the buffer's count.
    uint32_t RowCount() const;
    // The value of field `index` (position in Fields()) of `row`; a row at or
    // beyond the count, or a field the table does not fill, gives the
    // table's unfilled value. Throws when a value cannot be converted.
    CellValue Value(uint32_t row, size_t index) const;

private:
    CellValue Unfilled() const;
    CellValue RecordValue(uint32_t row, int32_t ordinal) const;
    CellValue MailboxValue(mbxinfo::Record r, int32_t ordinal) const;
    int m_id;
    MbxInfoRecords m_records;
    std::shared_ptr<const MbxInfoRowSets> m_rows;
    std::shared_ptr<const MbxInfoTexts> m_texts;
    // The list members' names (first, last), looked up when the source is
    // made: the pages are made on a thread of their own, which must not ask
    // the user-interface thread (that thread may be waiting for it to end).
    std::vector<std::pair<std::string, std::string>> m_memberNames;
};

// The thirteen tables over one buffer, numbered by their index.
std::vector<std::unique_ptr<MbxInfoSource>> BuildMailboxInfoSources(std::span<const uint8_t> data);

// The table ids bound to each table of each report of the template, in the
// order of the template's tables (1, 2, ...).
struct MbxInfoBinding {
    const char* subReport;  // empty: the main report
    std::vector<int> sources;
};
const std::vector<MbxInfoBinding>& MailboxInfoBindings();

}  // namespace reports
