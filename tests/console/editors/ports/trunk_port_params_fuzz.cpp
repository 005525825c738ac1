// Loads the port and trunk call-service set from damaged stream bytes (a
// parameter file or a page's copy): no crash; a set that loads saves and
// loads again to the same bytes. The input either is the stream itself or
// edits a valid stream (the default set): three bytes an edit, a 16-bit
// position and the byte to put there; an odd first byte also cuts the
// stream at a position.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "console/editors/ports/trunk_port_params.h"

namespace {

std::vector<uint8_t> Saved(CTrunkPortParams& set) {
    CMemoryStream out(true);
    if (out.IsNull() || !set.Serialize(out.GetStream(), 1)) __builtin_trap();
    return out.GetContent();
}

const std::vector<uint8_t>& DefaultStream() {
    static const std::vector<uint8_t> bytes = [] {
        CTrunkPortParams set;
        set.SetDefaults();
        return Saved(set);
    }();
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    std::vector<uint8_t> stream;
    if (size > 0 && (data[0] & 2)) {
        stream = DefaultStream();
        std::size_t i = 1;
        if (data[0] & 1 && size >= 3) {
            stream.resize(static_cast<std::size_t>(data[1] | (data[2] << 8)) % (stream.size() + 1));
            i = 3;
        }
        for (; i + 3 <= size && !stream.empty(); i += 3)
            stream[static_cast<std::size_t>(data[i] | (data[i + 1] << 8)) % stream.size()] = data[i + 2];
    } else {
        stream.assign(data, data + size);
    }
    CMemoryStream in(true);
    if (in.IsNull()) return 0;
    in.Write(stream.data(), static_cast<uint32_t>(stream.size()));
    in.SeekToBegin();
    CTrunkPortParams set;
    if (!set.Serialize(in.GetStream(), 0)) return 0;
    const std::vector<uint8_t> first = Saved(set);
    CMemoryStream again(true);
    again.Write(first.data(), static_cast<uint32_t>(first.size()));
    again.SeekToBegin();
    CTrunkPortParams copy;
    if (!copy.Serialize(again.GetStream(), 0) || Saved(copy) != first) __builtin_trap();
    return 0;
}
