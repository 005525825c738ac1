// Default settings of the simulated unit. They are settings: every one can be
// replaced through unitsim::Config or the program's command line.
#pragma once

#include <cstddef>
#include <cstdint>

namespace unitsim {

// The 8-character login code the PC sends in the connect record (the same for
// the LAN, USB and modem kinds).
inline constexpr const char* kDefaultLoginCode = "kbe_worn";
// The unit password; empty means the PC sends sixteen 0xFF bytes.
inline constexpr const char* kDefaultPassword = "";
// TCP port of a unit on the LAN when nothing else is configured.
inline constexpr uint16_t kDefaultUnitPort = 10000;
// Country code the unit reports when its administration table (table 0)
// names none (2 would be a country the PC refuses).
inline constexpr uint8_t kDefaultCountryCode = 1;
// The country value that stands for "the country word of table 0": the unit
// then reports the country its own administration table holds.
inline constexpr uint8_t kCountryOfTable = 0xFF;
// The same value in the three further places stands for "the table's own
// bytes 3760 to 3762" (its PBX environment): a unit whose table is the one a
// new document starts from then reports the version the shipped defaults hold.
inline constexpr uint8_t kVersionOfTable = 0xFF;
inline constexpr std::size_t kVersionBytesAt = 3760;
// Largest table the unit accepts in one write.
inline constexpr uint32_t kDefaultMaxTableSize = 1u << 20;

}  // namespace unitsim
