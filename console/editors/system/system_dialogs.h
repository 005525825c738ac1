// The values of the system dialogs without their widgets: the maintenance
// record (administration table key 27), the initialise record and the
// unit's clock record, each read into a value holder, checked and written
// back.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace syspages {

// ---- maintenance (4 bytes at offset 6778 of the administration table)
inline constexpr std::size_t kMaintenanceOffset = 6778;
using MaintenanceBytes = std::array<uint8_t, 4>;

struct MaintenanceValues {
    bool maintenance = false;  // flag bit 0
    bool standby = false;      // flag bit 1
    int hour = 0, minute = 0;
    int delay = 0;  // standby delay: 0-21, 30 or 60
};
MaintenanceValues MaintenanceFromRecord(const MaintenanceBytes& record);
bool IsValidStandbyDelay(int delay);
// The record with the values; the flag bits other than 0 and 1 stay. False
// (record untouched) when a value is out of range.
bool MaintenanceToRecord(const MaintenanceValues& values, MaintenanceBytes& record);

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
