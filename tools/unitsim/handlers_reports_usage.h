// The unit's usage and status report data with realistic records: mailbox
// usage (report code 25), fax calls (26), call handling (27), message status
// (29), subscriber status (30), security information (31) and hourly
// statistics (32). The per-mailbox reports have one table per mailbox
// (keyed by its mailbox word) and one for all mailboxes; the others one
// table. Tests build their own records with the same builders.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/unitsim/unit.h"

namespace unitsim {

constexpr uint32_t kMailboxUsageReport = 25;
constexpr uint32_t kFaxCallReport = 26;
constexpr uint32_t kCallHandlingReport = 27;
constexpr uint32_t kMessageStatusReport = 29;
constexpr uint32_t kSubscriberStatusReport = 30;
constexpr uint32_t kSecurityInfoReport = 31;
constexpr uint32_t kHourlyStatisticsReport = 32;

// Five bytes of a device time: year - 2000, month, day, hour, minute.
using Stamp = std::array<uint8_t, 5>;

struct UsageAccess {
    Stamp time{};
    uint16_t outCallTime = 0;
    uint8_t port = 0;  // 0-based
    uint8_t exitStatus = 0;
};

struct UsageMailbox {
    uint32_t mailbox = 0;
    std::string firstName, lastName;
    Stamp clearDate{};
    uint32_t accessTotal = 0;
    std::array<uint16_t, 5> features{};   // EM, MN, IV, GM, AF
    std::array<uint16_t, 4> outCounts{};  // LD, LC, BP, EX
    std::array<uint32_t, 4> outTimes{};
    uint16_t received = 0, deleted = 0, expired = 0;
    std::vector<UsageAccess> accesses;  // at most 10; the rest stay zero
    uint16_t newCount = 0, receivedCount = 0, externalCount = 0;
    uint32_t useSeconds = 0;
};

struct StatusMessage {
    uint8_t id = 0;
    std::array<uint8_t, 6> time{};  // year - 2000, month, day, hour, minute, second
    std::string caller;             // digits
    std::string callerName;
    uint16_t length = 0;
};

struct StatusMailbox {
    uint32_t mailbox = 0;
    std::string firstName, lastName;
    std::vector<StatusMessage> newMessages, savedMessages;
};

struct SubscriberStatus {
    uint32_t mailbox = 0;
    std::string firstName, lastName;
    std::array<uint8_t, 8> greetings{};
    uint8_t ownName = 0, passwordChanged = 0;
    Stamp lastAccess{};
};

struct SecurityInfo {
    uint32_t mailbox = 0;
    Stamp passwordChange{}, lastAccess{};
    uint16_t accessTotal = 0, noLogin = 0, passwordFailures = 0;
};

struct FaxCall {
    Stamp time{};
    uint8_t port = 0;  // 0-based
    uint8_t receiveStatus = 0, notificationStatus = 0;
};

// The records (name fields 0xFF-padded).
Bytes mbxUsageRecord(const UsageMailbox& m);
Bytes statusMailboxRecord(const StatusMailbox& m);  // header and its messages
Bytes subscriberStatusRecord(const SubscriberStatus& s);
Bytes securityInfoRecord(const SecurityInfo& s);
// Whole replies: a 16-bit count and the records from byte 4 (25, 29) or 2 (30, 31).
Bytes mbxUsageData(const std::vector<UsageMailbox>& mailboxes);
Bytes messageStatusData(const std::vector<StatusMailbox>& mailboxes);
Bytes subscriberStatusData(const std::vector<SubscriberStatus>& records);
Bytes securityInfoData(const std::vector<SecurityInfo>& records);
// The 832-byte fax call block: the stamp, the u32 count at 24, the entries from 32.
Bytes faxCallData(const Stamp& stamp, const std::vector<FaxCall>& calls);
// The 112-byte call handling block: the stamp, then counter i (0-24) at 8 + 4i.
Bytes callHandlingData(const Stamp& stamp, const std::array<uint32_t, 25>& counters);
// The hourly statistics: the 12-byte header (stamp, minute, count), then
// per record its five-byte date and 24 hours of four u32 counters.
struct HourlyRecord {
    Stamp date{};
    std::array<std::array<uint32_t, 4>, 24> hours{};
};
Bytes hourlyData(const Stamp& stamp, const std::vector<HourlyRecord>& records);

// The realistic unit's records of a mailbox (told apart by its number).
UsageMailbox sampleUsage(uint32_t mailbox);
StatusMailbox sampleStatus(uint32_t mailbox);
SubscriberStatus sampleSubscriber(uint32_t mailbox);
SecurityInfo sampleSecurity(uint32_t mailbox);
std::vector<FaxCall> sampleFaxCalls();
std::array<uint32_t, 25> sampleCallHandling();
std::vector<HourlyRecord> sampleHourly();

// Puts the sample records of the mailboxes (and the fax, call handling and
// hourly data) into the unit's report tables.
void installUsageReportHandlers(Unit& unit, const std::vector<uint32_t>& mailboxes);

}  // namespace unitsim
