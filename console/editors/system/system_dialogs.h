// The values of the system dialogs without their widgets: the maintenance
// record (administration table key 27), the initialise record and the
// unit's clock record, each read into a value holder, checked and written
// back.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace syspages {

// ---- maintenance (4 bytes at offset 6778 of the administration table)
inline constexpr std::size_t kMaintenanceOffset = 6778;
using MaintenanceBytes = std::array<uint8_t, 4>;

struct MaintenanceValues {
    bool maintenance = false;  // flag bit 0
    bool standby = false;      // flag bit 1
    // The start time; not set when the record's hour or minute is out of range.
    bool timeSet = true;
    int hour = 0, minute = 0;
    int delay = 0;  // standby delay as the record holds it; valid: 0-21, 30 or 60
};
MaintenanceValues MaintenanceFromRecord(const MaintenanceBytes& record);
bool IsValidStandbyDelay(int delay);

// What the dialog puts into the record: both modes, and the start time and
// the delay only when the administrator changed them. A value not given
// keeps its bytes as the unit sent them, whatever they hold.
struct MaintenanceChanges {
    bool maintenance = false;
    bool standby = false;
    std::optional<std::pair<int, int>> start;  // hour, minute
    std::optional<int> delay;
};
// The record with the changes; the flag bits other than 0 and 1 stay. Only
// the values given are checked: false (record untouched) when one of them is
// out of range.
bool MaintenanceToRecord(const MaintenanceChanges& changes, MaintenanceBytes& record);

// ---- initialise (8 bytes: number length, message manager and system
// manager mailbox in 3 BCD bytes each, one byte handed on)
inline constexpr std::size_t kManagerRecordOffset = 6770;  // the unit's manager record, same layout
using InitialiseBytes = std::array<uint8_t, 8>;

struct InitialiseValues {
    int length = 3;
    std::string systemManager;  // digits as typed: "098" stays "098"
    std::string messageManager;
};
InitialiseValues InitialiseFromRecord(const InitialiseBytes& record);
// Which field a check refused: 0 the length, 1 the system manager, 2 the
// message manager.
struct InitialiseRefusal {
    int field = -1;
    std::string text;  // translated; empty when the values pass
};
InitialiseRefusal CheckInitialise(const InitialiseValues& values);
// The record with the values (byte 7 stays); false when they do not pass.
bool InitialiseToRecord(const InitialiseValues& values, InitialiseBytes& record);

// ---- the unit's clock (year - 2000, month, day, hour, minute, one byte
// handed on)
using ClockBytes = std::array<uint8_t, 6>;
struct ClockValues {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
};
ClockValues ClockFromRecord(const ClockBytes& record);
// The record with the values (byte 5 stays); false for a date outside
// 2000-01-01 to 2036-12-31 or a time that does not exist.
bool ClockToRecord(const ClockValues& values, ClockBytes& record);

}  // namespace syspages
