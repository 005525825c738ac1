// The unit's table groups as the console writes them: the keyed records of
// the administration table that a write must patch into the whole table, and
// a write that the unit refuses at the k-th record (the k-th WRITE or
// WRITE_CHANGED command since the switch was set). A refusal at the k-th data
// packet of a transfer is Faults::ngAtDataPacket.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "tools/unitsim/unit.h"

namespace unitsim {

class GroupWrites {
public:
    // The k-th write command from now on (counted from 1) is answered
    // RETURN_NG {error}; 0 refuses none. Every later write is taken again.
    void refuseAtRecord(unsigned k, uint32_t error = err::Refused);
    // Write commands received since refuseAtRecord (or since installation).
    unsigned writesSeen() const;
    // Counts one write; true when it is the one to refuse (error set).
    bool countWrite(uint32_t& error);

private:
    mutable std::mutex m_mu;
    unsigned m_refuseAt = 0;
    unsigned m_seen = 0;
    uint32_t m_error = err::Refused;
};

// Maps the administration table's keyed records of layouts 1.0 and 1.1 that
// a full unit lacks (keys 7, 8, 9, 28, and keys 10 and 19 at their own
// records), and puts the refusal switch in front of the write handlers
// installed so far (install it after LoadRealisticUnit).
std::shared_ptr<GroupWrites> installGroupHandlers(Unit& unit);

}  // namespace unitsim
