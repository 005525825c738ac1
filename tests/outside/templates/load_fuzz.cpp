// Loads arbitrary bytes as a serialised parameter tree. A tree that loads must
// save and load again to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "outside/templates/templates.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxStreamSize) return 0;
    CMemoryStream in(true);
    if (size) in.Write(data, static_cast<uint32_t>(size));
    in.SeekToBegin();
    CParametersTree tree;
    if (!tree.Load(in.GetStream())) return 0;

    CMemoryStream out(true);
    if (!tree.Save(out.GetStream())) std::abort();
    const std::vector<uint8_t> first = out.GetContent();
    out.SeekToBegin();
    CParametersTree again;
    if (!again.Load(out.GetStream())) std::abort();
    CMemoryStream out2(true);
    if (!again.Save(out2.GetStream()) || out2.GetContent() != first) std::abort();
    return 0;
}
