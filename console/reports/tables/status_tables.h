// The message status (report code 29), subscriber status (30) and security
// information (31) data of the unit: their record layouts, decoded into
// rows, and the report database writers of their tables
// (TMessageStatusReport with TMsgStatusInfo, TSubscriberStatusReport,
// TSecurityInfoReport).
//
// Data that is shorter than its counts say is refused as a whole.
#pragma once

#include "console/reports/report_database.h"
#include "console/reports/report_fields.h"
#include "console/reports/tables/usage_tables.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace radurad {
class MessageBoxService;
}

namespace reports {

// ---------------------------------------------------------------- message status

constexpr size_t kMessageStatusMailboxSize = 48;
constexpr size_t kMessageStatusMessageSize = 40;
constexpr size_t kMessageStatusRecordsAt = 4;

struct MessageStatusMessage {
    uint8_t messageId = 0;
    std::array<uint8_t, 6> time{};          // year - 2000, month, day, hour, minute, second
    std::string callerDigits;               // the packed digits of the caller's number or mailbox
    std::optional<std::string> callerDial;  // the same bytes as a dial sequence
    std::string callerName;
    uint16_t length = 0;  // seconds
    DeviceStamp Stamp() const { return {2000 + time[0], time[1], time[2], time[3], time[4]}; }
};

struct MessageStatusMailbox {
    uint32_t mailbox = 0;
    std::string ownerFirstName;
    std::string ownerLastName;
    uint16_t newMessages = 0;
    uint16_t savedMessages = 0;
    std::vector<MessageStatusMessage> messages;  // the new ones, then the saved ones
};

struct MessageStatusData {
    std::vector<MessageStatusMailbox> mailboxes;
    size_t consumed = 0;  // bytes the mailboxes took, the 4-byte head included
};

// The data: a 16-bit mailbox count at byte 0, from byte 4 each mailbox's
// 48-byte header followed by its (new + saved) 40-byte messages. Empty when
// the data is shorter than its counts say.
std::optional<MessageStatusData> LoadMessageStatusData(std::span<const uint8_t> data);

// ---------------------------------------------------------------- subscriber status

constexpr size_t kSubscriberStatusRecordSize = 60;
constexpr size_t kSecurityInfoRecordSize = 22;
constexpr size_t kStatusRecordsAt = 2;
constexpr size_t kMaxStatusRecords = 1024;

struct SubscriberStatusRecord {
    uint32_t mailbox = 0;
    std::string ownerFirstName;
    std::string ownerLastName;
    // Personal greetings: no answer, busy, after hours, caller ID 1-4, temporary.
    std::array<uint8_t, 8> greetings{};
    uint8_t ownNameRecorded = 0;
    uint8_t passwordChanged = 0;
    std::array<uint8_t, 5> lastAccess{};  // year - 2000, month, day, hour, minute
};

struct SecurityInfoRecord {
    uint32_t mailbox = 0;
    std::array<uint8_t, 5> lastPasswordChange{};
    std::array<uint8_t, 5> lastAccess{};
    uint16_t accessTotal = 0;
    uint16_t noLogin = 0;
    uint16_t passwordFailures = 0;
};

// The data of both: a 16-bit count, then the records back to back from byte
// 2. Empty when the data is shorter than its count says.
std::optional<std::vector<SubscriberStatusRecord>> DecodeSubscriberStatusData(std::span<const uint8_t> data);
std::optional<std::vector<SecurityInfoRecord>> DecodeSecurityInfoData(std::span<const uint8_t> data);

// The date value and date text of a stamp in the tables: both only when the
// month and day are both non-zero (else NULL).
ColumnValue StampDateValue(const std::array<uint8_t, 5>& stamp);
std::string StampDateText(const std::array<uint8_t, 5>& stamp);

// The data source fields and values of the subscriber setup and security
// information reports. A row beyond the records or a field beyond the table
// is empty; a last-access stamp that is no valid device time gives empty
// last-access fields (subscriber setup); a stamp whose month and day are set
// but that is no valid device time throws ReportTimeRangeError (security).
extern const char* const kSubscriberStatusFields[];
extern const char* const kSecurityInfoFields[];
RowValue GetSubscriberStatusValue(const std::vector<SubscriberStatusRecord>& records, size_t row, size_t field);
RowValue GetSecurityInfoValue(const std::vector<SecurityInfoRecord>& records, size_t row, size_t field);

// ---------------------------------------------------------------- writers

extern const char kStatusTablesSchema[];

// Writes the mailboxes of the data, each with its messages under the key
// the database gives its row; failed counts the mailboxes that failed, and
// when any did, boxes (when given) shows the message once. False without data.
bool WriteMessageStatusRecords(CADODatabaseWrapper& db, const std::optional<MessageStatusData>& data, int& failed,
                               radurad::MessageBoxService* boxes = nullptr);
bool WriteMessageStatusRecord(CADODatabaseWrapper& db, const MessageStatusMailbox& mailbox);
// newMessages: how many of the messages, the first ones, are new (MsgSaved 0);
// the others are saved (MsgSaved 1).
bool WriteMessageRows(CADODatabaseWrapper& db, const std::vector<MessageStatusMessage>& messages, int64_t parentId,
                      size_t newMessages);

// Read the data the wrapper was handed (its subscriber status and security
// slots). False without data or with more than 1024 records; failed counts
// the records that failed.
bool WriteSubscriberStatusRecords(CADODatabaseWrapper& db, int& failed);
bool WriteSubscriberStatusRecord(CADODatabaseWrapper& db, const SubscriberStatusRecord& record);
bool WriteSecurityInfoRecords(CADODatabaseWrapper& db, int& failed);
bool WriteSecurityInfoRecord(CADODatabaseWrapper& db, const SecurityInfoRecord& record);

}  // namespace reports
