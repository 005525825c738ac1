// The unit's maintenance commands: line status and on/off-line, reset and
// reboot, software versions, quick setup (date and time), console commands,
// prompt switches, report clearing and backup items. LAN settings (table 51)
// and report data (a table per report code, keyed by the BCD mailbox word or
// kNoKey for all mailboxes) go through the unit's own READ and WRITE.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "tools/unitsim/guarded.h"
#include "tools/unitsim/unit.h"

namespace unitsim {

struct MaintenanceState {
    std::array<uint8_t, 24> lineStatus{};  // status code per port while on line
    std::array<bool, 24> offline{};        // off line: the line report says 6 (off line)
    std::optional<uint32_t> lineRefusal;  // set: on/off-line answered RETURN_NG {error}
    // A port in a call: an off-line of mode 0 over it is refused with
    // RETURN_NG {PortsInUse} and takes no port; mode 1 takes it at once.
    std::array<bool, 24> inUse{};
    // Size the line monitor announces in place of the true one (0: true size).
    uint32_t lineStatusSizeOverride = 0;
    // The line monitor answers this long after the request (a slow unit).
    uint32_t lineStatusDelayMs = 0;
    // Data word the line monitor, the date-and-time read and the prompts
    // customization list put in their RETURN_OK in place of the size they
    // send (unset: the true size).
    std::optional<uint32_t> announcedSize;

    Bytes dateTime{8, 3, 15, 10, 30, 0};  // 2008-03-15 10:30
    Bytes versions;                       // the 48-byte version block
    Bytes promptCustomization;            // the LIST block

    // Console: command text -> answer text; an unknown command is refused.
    std::map<std::string, std::string> consoleAnswers;
    uint32_t consoleRefusal = 7;

    // Backup items by (kind of data, kind of item, mailbox word).
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, Bytes> backupItems;

    // Answers of the prompt commands: PRS_RETURN_OK when true, else PRS_RETURN_NG {1, code}.
    bool promptOk = true;

    unsigned resets = 0;
    unsigned reboots = 0;
    unsigned rebootCancels = 0;
};

// A handle shared by the handlers and the test; lock it while reading or changing.
class Maintenance : public Guarded<MaintenanceState> {};

// Size of table 51 (LAN settings) in a layout: 14 (10), 24 (11), 28 (20).
size_t lanSettingsSize(int layout);
// A version block: three (version, YYYYMMDD) items and the product id, 0xFF filled.
Bytes versionBlock(const std::array<std::pair<std::string, std::string>, 3>& items, const std::string& productId);

// The READ/REPORT_CLEAR key word of a mailbox: its digits packed two to a
// byte (high nibble first, 0xF after an odd count, 0xFF bytes after), read
// as a little-endian word.
uint32_t mailboxWord(const std::string& digits);

// Size of a report's data as the unit sends it: `mailboxes` records (or the
// report's fixed block for the reports without a mailbox range); 0 for an
// unknown report code.
size_t reportDataSize(uint32_t report, size_t mailboxes);
// Seeds the report tables (codes 20 to 33) with data of those sizes: one
// table per mailbox (keyed by its word) and one for all of them (kNoKey) for
// the per-mailbox reports, one table (kNoKey) for the others.
void seedReportData(Unit& unit, const std::vector<std::string>& mailboxes);

// Installs the handlers on the unit and seeds table 51 for its layout.
std::shared_ptr<Maintenance> installMaintenanceHandlers(Unit& unit);

}  // namespace unitsim
