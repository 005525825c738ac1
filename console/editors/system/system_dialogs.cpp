/*
 * Converts three small byte records of the unit to plain values and back, for the system dialogs.
 * Reading takes the bytes as they are, even out of range, while writing checks the values first
 * and leaves the record untouched when it returns false. Bytes and flag bits that have no field in
 * the value holder pass through, so the caller must hand in the record it read and not an empty
 * one.
 */
#include "console/editors/system/system_dialogs.h"

#include "console/schema/schema_text.h"
#include "core/foundation/bcd.h"

#include <cctype>

namespace syspages {
namespace {

constexpr int kBcdWidth = 3;

std::string FromBcd(const uint8_t* bcd) {
    // Two digits for each BCD byte and the terminator: 3 bytes need 7 characters.
    char text[2 * kBcdWidth + 1] = {};
    BCDToString(text, bcd, kBcdWidth);
    return text;
}

bool AllDigits(const std::string& text) {
    if (text.empty()) return false;
    // The characters are taken as unsigned because isdigit is undefined for negative values other
    // than EOF.
    for (unsigned char c : text)
        if (!std::isdigit(c)) return false;
    return true;
}

bool IsLeapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysIn(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be 1 to 12, since it indexes the table; ClockToRecord tests it before
    // calling.
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

MaintenanceValues MaintenanceFromRecord(const MaintenanceBytes& record) {
    MaintenanceValues v;
    v.maintenance = (record[0] & 0x01) != 0;
    v.standby = (record[0] & 0x02) != 0;
    v.hour = record[1];
    v.minute = record[2];
    // Hour and minute keep the raw bytes even when they are no time: an hour byte of 255 gives
    // hour 255 and timeSet false.
    v.timeSet = v.hour <= 23 && v.minute <= 59;
    v.delay = record[3];
    return v;
}

bool IsValidStandbyDelay(int delay) {
    return (delay >= 0 && delay <= 21) || delay == 30 || delay == 60;
}

bool MaintenanceToRecord(const MaintenanceChanges& c, MaintenanceBytes& record) {
    // Both checks come before the first write, so a refused change cannot leave the record half
    // updated.
    if (c.delay && !IsValidStandbyDelay(*c.delay)) return false;
    if (c.start && (c.start->first < 0 || c.start->first > 23 || c.start->second < 0 || c.start->second > 59))
        return false;
    // Clears bits 0 and 1 alone: 0x87 becomes 0x84, and with standby chosen 0x86.
    uint8_t flags = static_cast<uint8_t>(record[0] & ~0x03);
    if (c.maintenance) flags |= 0x01;
    if (c.standby) flags |= 0x02;
    record[0] = flags;
    if (c.start) {
        record[1] = static_cast<uint8_t>(c.start->first);
        record[2] = static_cast<uint8_t>(c.start->second);
    }
    if (c.delay) record[3] = static_cast<uint8_t>(*c.delay);
    return true;
}

InitialiseValues InitialiseFromRecord(const InitialiseBytes& record) {
    InitialiseValues v;
    v.length = record[0];
    v.messageManager = FromBcd(record.data() + 1);
    v.systemManager = FromBcd(record.data() + 4);
    return v;
}

InitialiseRefusal CheckInitialise(const InitialiseValues& v) {
    // The length comes first because the later checks compare against it: with length 3, "098"
    // passes and "98" is refused.
    if (v.length < 2 || v.length > 5) return {0, schema::GetTranslatedText("IDMsgInitialiseLengthRange")};
    const auto sized = [&](const std::string& number) {
        return AllDigits(number) && static_cast<int>(number.size()) == v.length;
    };
    auto refuse = [&](int field, const char* key) {
        return InitialiseRefusal{field, schema::FormatTranslatedText(key, {v.length})};
    };
    if (!sized(v.systemManager)) return refuse(1, "IDMessageSystemInitializeParametersPageCpp00");
    if (!sized(v.messageManager)) return refuse(2, "IDMessageSystemInitializeParametersPageCpp01");
    if (v.systemManager == v.messageManager) return refuse(1, "IDMessageSystemInitializeParametersPageCpp02");
    return {};
}

bool InitialiseToRecord(const InitialiseValues& v, InitialiseBytes& record) {
    if (!CheckInitialise(v).text.empty()) return false;
    record[0] = static_cast<uint8_t>(v.length);
    // The numbers go as typed: with a three-digit plan "098" is mailbox 098,
    // not mailbox 98.
    StringToBCD(record.data() + 1, v.messageManager.c_str(), kBcdWidth);
    // The message manager fills bytes 1 to 3 and the system manager bytes 4 to 6, the offsets
    // InitialiseFromRecord reads.
    StringToBCD(record.data() + 4, v.systemManager.c_str(), kBcdWidth);
    return true;
}

ClockValues ClockFromRecord(const ClockBytes& record) {
    ClockValues v;
    v.year = 2000 + record[0];
    v.month = record[1];
    v.day = record[2];
    v.hour = record[3];
    v.minute = record[4];
    return v;
}

bool ClockToRecord(const ClockValues& v, ClockBytes& record) {
    // The day is compared after year and month have passed, so DaysIn gets a valid month: 29
    // February passes for 2024 and fails for 2023.
    if (v.year < 2000 || v.year > 2036 || v.month < 1 || v.month > 12 || v.day < 1 || v.day > DaysIn(v.year, v.month) ||
        v.hour < 0 || v.hour > 23 || v.minute < 0 || v.minute > 59)
        return false;
    record[0] = static_cast<uint8_t>(v.year - 2000);
    record[1] = static_cast<uint8_t>(v.month);
    record[2] = static_cast<uint8_t>(v.day);
    record[3] = static_cast<uint8_t>(v.hour);
    record[4] = static_cast<uint8_t>(v.minute);
    return true;
}

}  // namespace syspages
