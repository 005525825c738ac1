// The unit's backup and restore exchanges. Backup: the item prepared (at
// once, or after a set time in which a cancel ends it), the item's size (or
// a refusal with its code, 23 when the item holds no data), READY, the
// bytes in acknowledged data packets, and the cancel. Restore: READY (or a
// refusal), acknowledged data packets, a refusal at any packet, the restore
// password asked on the first packet of a mailbox item, and the cancel.
// What a restore delivered is kept by item, for tests to read back.
//
// The system parameters item (kind 2) is the unit's own administration
// tables unless a test put other bytes in its place: a backup reads them,
// and a restore of such an item puts them back, so that what a restore
// brings back can be read from the unit.
#pragma once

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

// (kind of data, item, mailbox number); kNoKey where the kind has none.
using BackupKey = std::tuple<uint32_t, uint32_t, uint32_t>;

struct BackupUnitState {
    std::map<BackupKey, Bytes> items;
    // Refusal codes by item (in place of the size answer).
    std::map<BackupKey, uint32_t> refusals;
    // The refusal of an item the unit does not hold ("no data").
    uint32_t missingItemRefusal = 23;

    // Restore: the refusal of the command itself, and of data packet n
    // (from 1) with a code.
    std::optional<uint32_t> restoreCommandRefusal;
    uint32_t restoreRefuseAtPacket = 0;
    uint32_t restoreRefusal = 7;
    // A mailbox item's first packet asks for this password (digits) when set.
    std::optional<std::string> restorePassword;
    // What restores delivered, complete, by item; the last one's bytes.
    std::map<BackupKey, Bytes> restored;
    // The password data packets received (8 BCD bytes each), in order.
    std::vector<Bytes> passwordPackets;

    // While set, an item's transfer stops before its second data packet
    // until the flag is cleared (at most a minute): a test then knows that
    // the transfer is under way, its first packet taken, before it acts.
    bool holdBackupData = false;
    unsigned heldBackupTransfers = 0;

    // The unit prepares an item this long before it answers the backup
    // request (a large one takes half a minute). A cancel meanwhile ends the
    // preparation: the request gets no answer, the cancel RETURN_OK.
    unsigned prepareMs = 0;
    // The preparation ends just as the cancel comes: the size answer goes
    // out first (it crossed the cancel on the link), then the cancel's.
    bool finishOnCancel = false;
    bool preparing = false;  // a preparation is under way
    BackupKey preparingKey{};
    unsigned cancelledPreparations = 0;

    unsigned backupRequests = 0;
    unsigned backupCancels = 0;
    unsigned restoreRequests = 0;
    unsigned restoreCancels = 0;
    // Restores that put an image's tables in place of the unit's.
    unsigned tableRestores = 0;
};

class BackupUnit : public Guarded<BackupUnitState> {};

// The administration tables are the ids below this one (reports and the
// unit's settings start here); they make the system parameters item.
constexpr uint32_t kFirstNonParameterTable = 20;
// The system parameters item of a unit: "UTBL", the count of tables, then
// for each table (in id and key order) its id, key and size words and its
// bytes; words little-endian.
Bytes systemParameterImage(const Unit& unit);
// Replaces the unit's administration tables by those of an image; false
// (nothing changed) when the bytes are no image.
bool restoreSystemParameterImage(Unit& unit, const Bytes& image);

// Item bytes of a given size and seed (the same every time).
Bytes backupPattern(size_t size, uint32_t seed);
// Fills the state with every item kind of a full unit at realistic sizes:
// programs, the system prompts and installed prompts, and for each mailbox
// its prompts and messages (the system parameters are the unit's tables).
void seedBackupItems(BackupUnitState& state, const std::vector<uint32_t>& mailboxes);
// The bytes of every seeded item together.
size_t seededBackupBytes(const BackupUnitState& state);

// Installs the handlers (over the maintenance handlers' backup answers) and
// seeds the items of a full unit with these mailboxes (none: no items).
std::shared_ptr<BackupUnit> installBackupHandlers(Unit& unit, const std::vector<uint32_t>& seedMailboxes = {});

}  // namespace unitsim
