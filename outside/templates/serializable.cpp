/*
 * Moves the 32-bit version that heads a serialised object between the object and a stream.
 * CSerializableObject's Load and Save run the virtual Serialize inside one guard, so an int or
 * failed allocation thrown by a derived override is handled there as well. CParameterSet transfers
 * its version itself and reports a short transfer as 0.
 */
#include "outside/templates/serializable.h"

#include <new>

#include "outside/templates/paramset.h"

CSerializableObject::CSerializableObject(int32_t version) : m_version(version) {}

bool CSerializableObject::Serialize(IStream* stream, bool store) {
    if (!stream) return false;
    CMemoryStream ms(stream);
    if (store) {
        ms.WriteInt(m_version);
    } else {
        int32_t version = 0;
        ms.ReadInt(version);
        // Stored only once ReadInt has returned, so a throw leaves the earlier loaded version in
        // force.
        m_loadedVersion = version;
        m_loaded = true;
    }
    return true;
}

namespace {
// Runs one Serialize, turning the stream's thrown int and a failed allocation
// into FALSE.
template <typename F>
bool Guarded(F&& body) {
    try {
        return body();
    } catch (int) {
        return false;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
}  // namespace

bool CSerializableObject::Load(IStream* stream) {
    m_loading = true;
    const bool ok = Guarded([&] { return Serialize(stream, false); });
    m_loading = false;
    return ok;
}

bool CSerializableObject::Save(IStream* stream) {
    return Guarded([&] { return Serialize(stream, true); });
}

int CParameterSet::Serialize(IStream* stream, int save) {
    // Clear runs even when the stream turns out null or short.
    if (!save) Clear();
    if (!stream) return 0;
    CMemoryStream ms(stream);
    if (save) {
        const int32_t v = m_version;
        // Least significant byte first whatever the host's order: 0x01020304 goes out as 04 03 02
        // 01.
        const uint8_t bytes[4] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                                  static_cast<uint8_t>(v >> 24)};
        return ms.Write(bytes, 4) == 4 ? 1 : 0;
    }
    uint8_t b[4];
    if (ms.Read(b, 4) != 4) return 0;
    m_version = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                     static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return 1;
}
