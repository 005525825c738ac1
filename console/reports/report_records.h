// Record layouts of the unit's report data, decoded through the field
// conversions. A reply that is shorter than its counts say is refused as a
// whole: a caller never sees a partly decoded reply.
#pragma once

#include "console/reports/report_fields.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace reports {

// Call account data (report code 22): a 12-byte header, then 32-byte records.
constexpr size_t kReportHeaderSize = 12;
constexpr size_t kCallAccountRecordSize = 32;
constexpr uint16_t kMaxCallAccountRecords = 2000;

struct CallAccountRecord {
    uint32_t mailbox = 0;
    DeviceStamp time;
    uint8_t kind = 0;
    // The dialled outside number; empty when its codes do not convert.
    std::optional<std::string> dialled;
    uint8_t port = 0;  // 0-based
    uint8_t exitStatus = 0;
    int32_t connectTime = 0;
};

struct CallAccountData {
    DeviceStamp stamp;  // when the unit made the data
    std::vector<CallAccountRecord> records;
};

// One 32-byte record; empty when fewer bytes are given.
std::optional<CallAccountRecord> DecodeCallAccountRecord(std::span<const uint8_t> record);
// A whole reply; empty when it is shorter than the header, counts more than
// 2000 records or is shorter than its records.
std::optional<CallAccountData> DecodeCallAccountData(std::span<const uint8_t> reply);

// The unit's mailbox list (table 53): 3-byte packed mailbox numbers one after
// the other; a partial entry at the end is not an entry.
constexpr size_t kMailboxListEntrySize = 3;
std::vector<uint32_t> DecodeMailboxList(std::span<const uint8_t> list);

}  // namespace reports
