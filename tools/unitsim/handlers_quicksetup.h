// The unit's side of the quick setup: the automatic configuration (quick-setup
// kind 4 sends the PBX's extensions with their last names, kind 5 the
// extension numbers of the 24 VPS ports) and a refusal switch for each step
// the quick setup sends: a quick-setup kind, a table write by (table, key),
// the lines going back on line.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tools/unitsim/unit.h"

namespace unitsim {

struct QuickSetupState {
    // The answer to kind 4: 14-byte records {4-byte BCD extension, 10-byte name}.
    Bytes extensions;
    // The answer to kind 5: 24 extension numbers of 4 BCD bytes each.
    Bytes vpsPorts;
    // Quick-setup kinds answered RETURN_NG {refusal}.
    std::set<uint32_t> refusedKinds;
    // Writes refused by (table, key word); kNoKey as key refuses every key of the table.
    std::set<std::pair<uint32_t, uint32_t>> refusedWrites;
    // The lines' going back on line is refused.
    bool refuseOnLine = false;
    uint32_t refusal = 7;
    // How long the unit takes to collect the PBX's extensions before it
    // answers kind 4 (ms).
    uint32_t extensionListDelayMs = 0;
    // Counts of the automatic-configuration requests answered.
    int extensionRequests = 0;
    int vpsPortRequests = 0;
};

class QuickSetup {
public:
    template <class F>
    auto with(F&& f) {
        std::lock_guard lk(m_mu);
        return f(m_state);
    }

private:
    std::mutex m_mu;
    QuickSetupState m_state;
};

// One record of the kind-4 answer.
Bytes autoConfigRecord(const std::string& extension, const std::string& name);
// The kind-5 answer from up to 24 extension numbers (missing ports empty).
Bytes vpsPortBlock(const std::vector<std::string>& extensions);

// Installs the handlers over the ones already there (the maintenance
// handlers answer the other quick-setup kinds and the lines).
std::shared_ptr<QuickSetup> installQuickSetupHandlers(Unit& unit);

}  // namespace unitsim
