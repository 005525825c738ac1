// Feeds arbitrary bytes, cut into arbitrary chunks, to the unit's side of a
// connection in-process: framing, dispatch, table transfers and faults.
#include <cstddef>
#include <cstdint>

#include "tools/unitsim/unit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    unitsim::Config cfg;
    cfg.layout = 10;
    cfg.requireLogin = (data[0] & 1) != 0;
    cfg.maxTableSize = 4096;
    unitsim::Unit unit(cfg);
    unitsim::Faults f;
    f.ngAtDataPacket = (data[0] >> 1) & 3;
    f.dropAtDataPacket = (data[0] >> 3) & 3;
    f.silent = (data[0] & 0x20) != 0;
    if (data[0] & 0x40) f.replies[unitsim::pa::Read] = {unitsim::ReplyFault::Kind::ShortLength, 0};
    unit.setFaults(f);
    size_t out = 0;
    bool closed = false;
    unitsim::Session s(
        unit, 1, [&](unitsim::Bytes&& b) { out += b.size(); }, [&] { closed = true; });
    size_t chunk = size_t(data[1] % 17) + 1;
    for (size_t off = 2; off < size && !closed; off += chunk) s.feed(data + off, std::min(chunk, size - off));
    return 0;
}
