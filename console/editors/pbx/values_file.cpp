#include "console/editors/pbx/values_file.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "console/document/paths.h"
#include "platform/files.h"

namespace radurad {

CValuesFile g_ValuesFile;

std::string CValuesFile::Path() const {
    return m_path.empty() ? GetDataFilePath("PBXDefaults/ORVValues.esq") : m_path;
}

bool CValuesFile::Load() {
    const std::string path = Path();
    // A pipe or a folder in the file's place is refused without waiting.
    const int fd = path.empty() ? -1 : platform::openReplaceable(path);
    if (fd < 0) {
        m_slots.fill(0);
        return false;
    }
    // Only the first 28 bytes count. A shorter file replaces the leading
    // bytes of the slots, in slot order; the bytes past its end keep what
    // the slots held.
    std::vector<uint8_t> bytes(kFileSize);
    for (int i = 0; i < kSlots; ++i)
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(static_cast<uint32_t>(m_slots[i]) >> (8 * b));
    size_t done = 0;
    bool failed = false;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        failed = n < 0;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (failed) {
        m_slots.fill(0);
        return false;
    }
    for (int i = 0; i < kSlots; ++i) {
        uint32_t v = 0;
        for (int b = 0; b < 4; ++b) v |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
        m_slots[i] = static_cast<int32_t>(v);
    }
    return true;
}

bool CValuesFile::Save() const {
    const std::string path = Path();
    if (path.empty()) return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(kFileSize);
    for (int32_t slot : m_slots)
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(slot) >> (8 * b)));
    return platform::writeFileAtomic(path, bytes);
}

int32_t CValuesFile::Get(int slot) const {
    return slot >= 0 && slot < kSlots ? m_slots[slot] : 0;
}

void CValuesFile::Set(int slot, int32_t value) {
    if (slot >= 0 && slot < kSlots) m_slots[slot] = value;
}

}  // namespace radurad
