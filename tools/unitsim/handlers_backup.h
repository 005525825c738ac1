// The unit's backup and restore exchanges. Backup: the item's size (or a
// refusal with its code, 23 when the item holds no data), READY, the bytes
// in acknowledged data packets, and the cancel. Restore: READY (or a
// refusal), acknowledged data packets, a refusal at any packet, the restore
// password asked on the first packet of a mailbox item, and the cancel.
// What a restore delivered is kept by item, for tests to read back.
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

    unsigned backupRequests = 0;
    unsigned backupCancels = 0;
    unsigned restoreRequests = 0;
    unsigned restoreCancels = 0;
};

class BackupUnit : public Guarded<BackupUnitState> {};

// Item bytes of a given size and seed (the same every time).
Bytes backupPattern(size_t size, uint32_t seed);
// Fills the state with every item kind of a full unit at realistic sizes:
// programs, system parameters, the system prompts and installed prompts,
// and for each mailbox its prompts and messages.
void seedBackupItems(BackupUnitState& state, const std::vector<uint32_t>& mailboxes);
// The bytes of every seeded item together.
size_t seededBackupBytes(const BackupUnitState& state);

// Installs the handlers (over the maintenance handlers' backup answers) and
// seeds the items of a full unit with these mailboxes (none: no items).
std::shared_ptr<BackupUnit> installBackupHandlers(Unit& unit, const std::vector<uint32_t>& seedMailboxes = {});

}  // namespace unitsim
