// Reads arbitrary bytes as the stream of a system-parameter set and of a
// system-security set: every input must be refused or read, never crash or
// write past a field.
#include <cstddef>
#include <cstdint>

#include "console/schema/security_trees.h"
#include "console/schema/system_parameters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CSystemParameters parameters;
    static CSystemSecurity security;
    CMemoryStream stream(true, 0);
    if (size) stream.Write(data, static_cast<uint32_t>(size));
    stream.SeekToBegin();
    parameters.Serialize(stream.GetStream(), 0);
    stream.SeekToBegin();
    security.Serialize(stream.GetStream(), 0);
    return 0;
}
