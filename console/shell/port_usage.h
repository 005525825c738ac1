// A developer's switch for testing the reports: while the profile value
// "ReportsGenerator" (section "Settings") is not 0 and a unit is connected,
// every store of the report settings also writes "port_usage.db", a 396-byte
// record in the layout of the unit's port-usage data with pseudo-random
// values, or the values that "port_usage.txt" in the same folder gives.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace radurad {

constexpr size_t kPortUsageRecordSize = 396;
using PortUsageRecord = std::array<uint8_t, kPortUsageRecordSize>;
// A generator of values from 0 to RAND_MAX (the C library's rand by default).
using PortUsageRandom = std::function<int()>;

// The fixed folder of both files (in the per-user data folder).
std::string PortUsageFolder();

// The record filled with pseudo-random values.
PortUsageRecord MakeRandomPortUsageRecord(const PortUsageRandom& rnd);
// Builds the record, applies "port_usage.txt" of the folder when there is
// one, then writes "port_usage.db". Throws the console's Exception with the
// translated text of the failing step; the record file is written only
// after the text file was read whole.
void WritePortUsageTestFile(const std::string& folder, const PortUsageRandom& rnd);

// The switch: with "ReportsGenerator" set and a connection, creates the
// folder and writes the file; failures are shown through showError.
void DumpPortUsageForDebug(bool connected, const std::function<void(const std::string&)>& showError,
                           const std::string& folder = PortUsageFolder());

}  // namespace radurad
