// The unit's side of the console's document operations that the maintenance
// handlers do not cover: the self-diagnostics, importing a wave file as a
// prompt and its cancel, cancelling a prompt-list transfer; and a refusal
// switch for every command those operations send (the table reads and
// writes of the trace, maintenance, clock and LAN records included), so a
// test can make each of them fail.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>
#include <vector>

#include "tools/unitsim/guarded.h"
#include "tools/unitsim/unit.h"

namespace unitsim {

// One prompt import as the unit received it.
struct ImportRecord {
    uint32_t kind = 0;
    uint32_t number = 0;
    uint32_t mailbox = 0;  // the mailbox word as sent (BCD, or 0xFFFFFFFF)
    uint32_t size = 0;
    Bytes data;
    std::vector<size_t> packetSizes;
    bool cancelled = false;
};

struct UnitOpsState {
    // Command codes answered with RETURN_NG {refusalError} (prompt commands:
    // PRS_RETURN_NG {1, refusalError}).
    std::set<uint32_t> refused;
    // Quick set-up kinds answered with RETURN_NG {refusalError}.
    std::set<uint32_t> refusedQuickSetup;
    // (table, key) of READ and WRITE answered with RETURN_NG {refusalError};
    // kNoKey stands for a READ or WRITE without a key word.
    std::set<std::pair<uint32_t, uint32_t>> refusedTables;
    uint32_t refusalError = 9;
    // Data word of the RETURN_OK that ends a diagnostic, per kind (0 when unset).
    std::map<uint32_t, uint32_t> diagnosticResults;
    std::vector<uint32_t> diagnostics;  // kinds received, in order
    std::vector<ImportRecord> imports;
    unsigned listCancels = 0;
    // Called (outside the lock) with each import whose data arrived whole.
    std::function<void(const ImportRecord&)> imported;
};

class UnitOps : public Guarded<UnitOpsState> {};

// Installs the handlers; call after installMaintenanceHandlers, whose
// handlers it wraps with the refusal switches.
std::shared_ptr<UnitOps> installUnitOpsHandlers(Unit& unit);

}  // namespace unitsim
