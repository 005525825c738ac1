/*
 * Lets keyed writes reach records inside the administration table and has one chosen write
 * refused: installGroupHandlers maps the keys, then wraps the Write and WriteChanged handlers so
 * that both count into one GroupWrites before the earlier handler runs.
 */
#include "tools/unitsim/handlers_groups.h"

#include <utility>

namespace unitsim {

void GroupWrites::refuseAtRecord(unsigned k, uint32_t error) {
    std::lock_guard<std::mutex> lock(m_mu);
    m_refuseAt = k;
    m_seen = 0;
    m_error = error;
}

unsigned GroupWrites::writesSeen() const {
    std::lock_guard<std::mutex> lock(m_mu);
    return m_seen;
}

bool GroupWrites::countWrite(uint32_t& error) {
    std::lock_guard<std::mutex> lock(m_mu);
    ++m_seen;
    // Equality makes the refusal a single one: with k = 2, write 1 passes, write 2 is refused and
    // write 3 passes again.
    if (m_refuseAt == 0 || m_seen != m_refuseAt) return false;
    error = m_error;
    return true;
}

std::shared_ptr<GroupWrites> installGroupHandlers(Unit& unit) {
    const int layout = unit.config().layout;
    if (layout == 10 || layout == 11) {
        // Key: offset in the 1.x administration table.
        static constexpr std::pair<uint32_t, size_t> kRecords[] = {
            {7, 1939}, {8, 1959}, {9, 1964}, {10, 3324}, {19, 4928}, {28, 6782},
        };
        for (const auto& [key, offset] : kRecords) unit.mapKeyedRecord(0, key, offset);
    }
    auto writes = std::make_shared<GroupWrites>();
    for (uint32_t code : {pa::Write, pa::WriteChanged}) {
        // Taken before setHandler replaces it, so the wrapper passes writes on to the earlier
        // handler.
        Handler next = unit.handler(code);
        unit.setHandler(code, [writes, next](Session& s, const Packet& p) {
            uint32_t error = 0;
            if (writes->countWrite(error)) {
                s.reply(ap::ReturnNg, {error});
                return;
            }
            if (next) next(s, p);
        });
    }
    return writes;
}

}  // namespace unitsim
