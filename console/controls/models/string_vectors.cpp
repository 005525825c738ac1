/*
 * Moves the first strings of a pair list through a memory stream. The reader takes the fields in
 * the order the writer puts them, so a change on one side needs the same change on the other.
 */
#include "console/controls/models/string_vectors.h"

namespace controls {

CMemoryStream& ReadStringVector(CMemoryStream& stream, radurad::CStringPairList& list) {
    list.DeleteAll();
    int32_t count = 0;
    stream.ReadInt(count);
    const uint32_t size = stream.GetSize();
    const uint32_t position = stream.GetPosition();
    // Held at 0 because the unsigned subtraction would wrap to a huge number if the position lay
    // past the size.
    const uint32_t left = size > position ? size - position : 0;
    // Every string takes at least its 4-byte length.
    if (count < 0 || static_cast<uint32_t>(count) > left / 4) throw -1;
    for (int32_t i = 0; i < count; ++i) {
        std::string text;
        stream.ReadString(text);
        list.Add(std::move(text), std::string());
    }
    return stream;
}

CMemoryStream& WriteStringVector(CMemoryStream& stream, const radurad::CStringPairList& list) {
    stream.WriteInt(static_cast<int32_t>(list.GetCount()));
    for (size_t i = 0; i < list.GetCount(); ++i) stream.WriteString(list.GetAt(i).first);
    return stream;
}

}  // namespace controls
