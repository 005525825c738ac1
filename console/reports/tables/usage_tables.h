// The mailbox usage (report code 25), fax call (26) and call handling (27)
// data of the unit: their record layouts, decoded into rows, and the report
// database writers of their tables (TMbxUsageReport with TSubsAccessInfo,
// TFaxCallReport, TCallHandlingStatisticsReport). The fill hands the wrapper
// the fetched data (its mailbox usage, fax call and call handling slots)
// before it calls the writers.
//
// Data that is shorter than its counts say is refused as a whole: a reader
// or a writer never works on a partly decoded reply.
#pragma once

#include "console/reports/report_database.h"
#include "console/reports/report_fields.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace reports {

// A value of a report row as a data source serves it: none, a signed or
// unsigned number, a date value or a text.
using RowValue = std::variant<std::monostate, int64_t, DateValue, std::string>;

// A device time that is a real calendar time: month 1-12, a day the month
// has, hour below 24, minute below 60 (the year is 2000 + the byte).
std::optional<DeviceStamp> ValidDeviceStamp(Field field);

// ---------------------------------------------------------------- mailbox usage

constexpr size_t kMbxUsageRecordSize = 212;
constexpr size_t kMbxUsageRecordsAt = 4;
constexpr size_t kMaxMbxUsageRecords = 1024;
constexpr size_t kSubscriberAccessEntries = 10;
constexpr size_t kSubscriberAccessEntrySize = 10;
constexpr size_t kSubscriberAccessAt = 100;

// One of the ten last subscriber accesses of a mailbox.
struct SubscriberAccessEntry {
    uint8_t year = 0;  // since 2000
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint16_t outCallTime = 0;
    uint8_t port = 0;  // 0-based
    uint8_t exitStatus = 0;
    DeviceStamp Stamp() const { return {2000 + year, month, day, hour, minute}; }
    // The report shows an entry whose month and day are both neither 0 nor 0xFF.
    bool InUse() const { return month != 0 && month != 0xFF && day != 0 && day != 0xFF; }
};

// One mailbox's usage record.
struct MbxUsageRecord {
    std::string mailboxDigits;  // the packed digits of the mailbox number
    uint32_t mailbox = 0;
    std::string ownerFirstName;
    std::string ownerLastName;
    std::array<uint8_t, 5> clearDate{};  // device time: year - 2000, month, day, hour, minute
    uint32_t accessTotal = 0;
    std::array<uint16_t, 5> featureCounts{};  // EM, MN, IV, GM, AF
    std::array<uint16_t, 4> outCallCounts{};  // LD, LC, BP, EX
    std::array<uint32_t, 4> outCallTimes{};   // LD, LC, BP, EX
    uint16_t receivedMessages = 0;
    uint16_t deletedMessages = 0;
    uint16_t expiredMessages = 0;
    std::array<SubscriberAccessEntry, kSubscriberAccessEntries> accesses{};
    uint16_t newMessageCount = 0;
    uint16_t receivedMessageCount = 0;
    uint16_t externalDeliveryCount = 0;
    uint32_t useSeconds = 0;
    DeviceStamp ClearStamp() const {
        return {2000 + clearDate[0], clearDate[1], clearDate[2], clearDate[3], clearDate[4]};
    }
};

// One 212-byte record; empty when fewer bytes are given.
std::optional<MbxUsageRecord> DecodeMbxUsageRecord(std::span<const uint8_t> record);
// The data: a 16-bit count at byte 0, the records from byte 4. Empty when
// the count is above 1024 or the data is shorter than its records.
std::optional<std::vector<MbxUsageRecord>> DecodeMbxUsageData(std::span<const uint8_t> data);

// The number of access entries in use (month and day both neither 0 nor
// 0xFF) of each record; counts has one place per record (at most 1024).
uint32_t CountSubscriberAccesses(const std::vector<MbxUsageRecord>& records, std::vector<uint32_t>& counts);

// The maximum message capacity of a mailbox in seconds: 60 times the
// maximum message time of the mailbox's class of service, 0 for the
// "unlimited" choice; empty when the mailbox is not in the document. The
// program gives the source (the registered document); without one every
// mailbox is unknown.
using MailboxCapacitySource = std::function<std::optional<int32_t>(const std::string& mailboxDigits)>;
void SetMailboxCapacitySource(MailboxCapacitySource source);
std::optional<int32_t> MailboxCapacity(const std::string& mailboxDigits);
// The capacity of a class of service's maximum message time text: 0 for the
// "unlimited" choice's text, else the number of minutes times 60.
int32_t CapacityOfMessageTime(const std::string& maxMessageTime);

// The fields of the mailbox usage data source, in order.
extern const char* const kMbxUsageFields[];
// Field `field` of record `row`: empty for a row beyond the records or a
// field beyond the table; ClearDate throws ReportTimeRangeError when the
// clear date is no valid device time; MbxCapacity is empty for a mailbox
// the document does not hold.
RowValue GetMbxUsageValue(const std::vector<MbxUsageRecord>& records, size_t row, size_t field);

// ---------------------------------------------------------------- fax calls

constexpr size_t kFaxCallDataSize = 832;
constexpr size_t kFaxCallEntriesAt = 32;
constexpr size_t kFaxCallEntrySize = 8;
constexpr size_t kFaxCallCountAt = 24;
constexpr uint32_t kMaxFaxCallEntries = 100;

struct FaxCallEntry {
    uint8_t year = 0;  // since 2000
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t port = 0;  // 0-based
    uint8_t receiveStatus = 0;
    uint8_t notificationStatus = 0;
    DeviceStamp Stamp() const { return {2000 + year, month, day, hour, minute}; }
};

struct FaxCallData {
    std::array<uint8_t, 5> stamp{};  // when the unit made the data
    std::vector<FaxCallEntry> entries;
};

// The data: a 32-byte header (the date stamp at 0, the u32 entry count at
// 24) and the entries from byte 32. Empty when the count is above 100 or
// the data is shorter than its entries.
std::optional<FaxCallData> DecodeFaxCallData(std::span<const uint8_t> data);

// ---------------------------------------------------------------- call handling

constexpr size_t kCallHandlingDataSize = 112;

// The counters of the call handling block: a column name and the byte of
// its u32 counter, in the order the table's columns are set.
struct CallHandlingCounter {
    const char* column;
    size_t at;
};
extern const std::array<CallHandlingCounter, 24> kCallHandlingCounters;

// ---------------------------------------------------------------- writers

// The report database tables of this data (SQLite), for a database the
// program's data brings and for tests.
extern const char kUsageTablesSchema[];

// The writers read the data the wrapper was handed (its slots). The
// write-all operations give false without data or with more records than
// the table family takes (1024 usage records, 100 fax entries) and count
// the records that failed; the record writers give false when a record
// failed.
bool WriteMbxUsageRecords(CADODatabaseWrapper& db, int& failures);
bool WriteMbxUsageRecord(CADODatabaseWrapper& db, const MbxUsageRecord& record);
bool WriteSubsAccessInfo(CADODatabaseWrapper& db, uint32_t mailbox, std::span<const SubscriberAccessEntry> entries);
bool WriteFaxCallRecords(CADODatabaseWrapper& db, int& failures);
bool WriteFaxCallRecord(CADODatabaseWrapper& db, const FaxCallEntry& entry);
bool WriteCallHandlingStatistics(CADODatabaseWrapper& db);

}  // namespace reports
