// Loads the port and trunk call-service set from arbitrary stream bytes (a
// parameter file or a page's copy): no crash; a set that loads saves and
// loads again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/editors/ports/trunk_port_params.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    CMemoryStream in(true);
    if (in.IsNull()) return 0;
    in.Write(data, static_cast<uint32_t>(size));
    in.SeekToBegin();
    CTrunkPortParams set;
    if (!set.Serialize(in.GetStream(), 0)) return 0;
    CMemoryStream out(true);
    if (!set.Serialize(out.GetStream(), 1)) __builtin_trap();
    const std::vector<uint8_t> first = out.GetContent();
    out.SeekToBegin();
    CTrunkPortParams again;
    if (!again.Serialize(out.GetStream(), 0)) __builtin_trap();
    CMemoryStream check(true);
    if (!again.Serialize(check.GetStream(), 1) || check.GetContent() != first) __builtin_trap();
    return 0;
}
