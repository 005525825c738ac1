// Shared inner helpers of the parameter-tree library (not for callers).
#pragma once

#include <cstdint>
#include <string>

#include "outside/templates/memstream.h"

namespace templates_detail {

// Bytes left behind the stream's position.
inline uint64_t Remaining(const CMemoryStream& ms) {
    const IStream* s = ms.GetStream();
    if (!s) return 0;
    const uint64_t size = s->GetSize();
    const uint64_t pos = ms.GetPosition();
    return pos < size ? size - pos : 0;
}

inline uint32_t ReadU32(CMemoryStream& ms) {
    int32_t v = 0;
    ms.ReadInt(v);
    return static_cast<uint32_t>(v);
}

// Texts through the engine handed to the library; false when there is no engine
// or no text.
bool EngineTextByNumber(int32_t number, std::string& out);
bool EngineEnumText(int32_t number, std::string& out);
bool EngineTextById(const std::string& name, std::string& out);

}  // namespace templates_detail
