// The saved connection comes from the registry, where anything may stand:
// parsing arbitrary bytes must never read past them or leak a block.
#include "core/transport/connectparams.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    _VMConnectParams record;
    if (vmconnect::ParseConnectParams(data, size, record)) {
        std::vector<uint8_t> again;
        vmconnect::SerializeConnectParams(record, again);
        vmconnect::FreeConnectBlock(record);
    }
    return 0;
}
