// The unit's operating statistics with realistic values: port usage (report
// code 23), disk usage (24) and the e-mail notifications it sent (33). The
// builders make the bytes the unit sends, for tests that need other values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/unitsim/unit.h"

namespace unitsim {

constexpr uint32_t kPortUsageReport = 23;
constexpr uint32_t kDiskUsageReport = 24;
constexpr uint32_t kEmailReport = 33;

// The five bytes of a date stamp: year - 2000, month, day, hour, minute.
struct ReportStamp {
    uint8_t year = 8, month = 3, day = 1, hour = 0, minute = 0;
};

struct PortCounters {
    uint32_t deliveries = 0, notifications = 0, recordings = 0, connectTime = 0;
};
struct PortUsage {
    ReportStamp cleared;
    uint32_t fullLineTime = 0;  // seconds
    std::array<PortCounters, 24> ports{};
};
// 396 bytes: the header and the 24 ports' counters.
Bytes portUsageData(const PortUsage& usage);
PortUsage samplePortUsage();

constexpr uint32_t kNoDriveValue = 0xFFFFFFFFu;
struct DiskUsage {
    ReportStamp cleared;
    uint32_t totalNew = 0, totalCopied = 0, totalDeleted = 0, totalExpired = 0;
    std::array<uint32_t, 2> available{kNoDriveValue, kNoDriveValue};
    std::array<uint32_t, 2> used{kNoDriveValue, kNoDriveValue};
};
// 40 bytes.
Bytes diskUsageData(const DiskUsage& usage);
DiskUsage sampleDiskUsage();

struct EmailSent {
    uint32_t mailbox = 0;
    uint8_t status = 0;
    ReportStamp sent;
    std::string address;
};
// The 12-byte header (the stamp, the count at bytes 6-7) and 140-byte records.
Bytes emailData(const ReportStamp& stamp, const std::vector<EmailSent>& sent);
// One notification each for the first mailboxes of the list.
std::vector<EmailSent> sampleEmails(const std::vector<uint32_t>& mailboxes);

// Puts the sample data of the three reports into the unit's tables.
void installPortReportHandlers(Unit& unit, const std::vector<uint32_t>& mailboxes);

}  // namespace unitsim
