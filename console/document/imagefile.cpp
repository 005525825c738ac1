/*
 * Reads and writes a file made of fixed-size sections laid end to end, so the size table alone
 * decides where every byte lies. The section and mailbox-record methods check their index, turn it
 * into a file offset and go through Transfer, which moves the full byte count or fails. Opening or
 * attaching a descriptor does not look at the content; ValidateSystemDataHeader does that as a
 * separate step. Helpers build the header bytes and give untouched memory pages back to the
 * system.
 */
#include "console/document/imagefile.h"

#include "console/document/core_raise.h"
#include "console/text/text_lookup.h"
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace radurad {

namespace imagefile {
namespace {
// The order is the file layout: changing one size moves every section after it. Section 3, for
// example, starts at 24 + 6 + 8192 = 8222.
constexpr uint32_t kSizes[kSectionCount] = {24,    6,     8192,   1572864, 4096,   6722, 8742, 18800, 13602, 13602,
                                            13602, 12002, 954368, 524288,  327680, 1280, 2048, 6802,  512};
}  // namespace

uint32_t SectionSize(int id) {
    return id >= 0 && id < kSectionCount ? kSizes[id] : 0;
}

// The size test comes first because an empty range has no first byte and size - 1 would wrap.
bool AllZero(const uint8_t* data, size_t size) {
    // The first byte zero and every byte equal to the one before it: one
    // pass of the C library's compare, which runs a word at a time.
    return size == 0 || (data[0] == 0 && std::memcmp(data, data + 1, size - 1) == 0);
}

// The range must be private anonymous memory, where a released page reads back as zeros; in a file
// mapping the file's bytes would return.
void ReleaseZeroPages(uint8_t* data, size_t size) {
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (!data || pageSize <= 0) return;
    const auto page = static_cast<uintptr_t>(pageSize);
    // The start rounds up and the end down, so bytes sharing a page with neighbouring data are
    // left alone. With 4096-byte pages, 0x3000 bytes at 0x1010 give 0x2000 to 0x4000, two pages.
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + page - 1) & ~(page - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(page - 1);
    auto zero = [page](uintptr_t at) { return AllZero(reinterpret_cast<const uint8_t*>(at), page); };
    // Runs of zero pages are released with one call each.
    uintptr_t run = begin;
    for (uintptr_t at = begin; at < end; at += page) {
        if (zero(at)) continue;
        if (run < at) ::madvise(reinterpret_cast<void*>(run), at - run, MADV_DONTNEED);
        run = at + page;
    }
    if (run < end) ::madvise(reinterpret_cast<void*>(run), end - run, MADV_DONTNEED);
}

// An unknown id yields 0, which is also the offset of section 0, so callers check the id
// themselves.
uint32_t SectionOffset(int id) {
    if (id < 0 || id >= kSectionCount) return 0;
    uint32_t offset = 0;
    for (int i = 0; i < id; ++i) offset += kSizes[i];
    return offset;
}

void MakeHeader(uint8_t out[kHeaderSize], uint32_t version) {
    std::memset(out, 0, kHeaderSize);
    std::memcpy(out, "VMBK", 4);
    // Both numbers are stored low byte first whatever the host's byte order, matching how
    // ValidateSystemDataHeader reassembles them.
    for (int i = 0; i < 4; ++i) {
        out[4 + i] = static_cast<uint8_t>(version >> (8 * i));
        out[8 + i] = static_cast<uint8_t>(kHeaderKind >> (8 * i));
    }
}
}  // namespace imagefile

CSystemDataFile::~CSystemDataFile() {
    if (m_closeOnDestroy) Close();
}

bool CSystemDataFile::Open(const std::string& path) {
    Close();
    // A pipe, a device or a folder in the file's place is refused at once.
    m_fd = platform::openReplaceable(path, O_RDWR);
    // A file that may not be written is still opened for reading; Open then returns true and later
    // writes fail in Transfer.
    if (m_fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM))
        m_fd = platform::openReplaceable(path, O_RDONLY);
    if (m_fd < 0) return false;
    m_name = path;
    return true;
}

bool CSystemDataFile::Create(const std::string& path) {
    Close();
    // O_TRUNC empties an existing file at once, and O_NOFOLLOW refuses a symbolic link as the last
    // path component.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (m_fd < 0) return false;
    // An existing file keeps its mode through O_CREAT: narrow it as well.
    ::fchmod(m_fd, 0600);
    m_name = path;
    return true;
}

bool CSystemDataFile::Close() {
    m_name.clear();
    if (m_fd < 0) return true;
    // close() releases the descriptor even when it reports an error: keeping
    // the number would close whatever file reuses it on the next Close.
    const int fd = m_fd;
    m_fd = -1;
    return ::close(fd) == 0 || errno == EINTR;
}

// When closing the previous file reports an error, the new descriptor is not taken over and stays
// with the caller.
bool CSystemDataFile::Attach(int fd) {
    if (!Close()) return false;
    m_fd = fd;
    return true;
}

// Positioned calls leave the file offset unused, and short transfers continue where they stopped.
// End of file counts as failure, by which time the buffer may be partly filled.
bool CSystemDataFile::Transfer(bool write, uint64_t offset, void* buffer, size_t size) {
    if (m_fd < 0 || !buffer) return false;
    auto* p = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = write ? ::pwrite(m_fd, p + done, size - done, static_cast<off_t>(offset + done))
                                : ::pread(m_fd, p + done, size - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

bool CSystemDataFile::ReadSection(int id, void* buffer) {
    if (id < 0 || id >= imagefile::kSectionCount) return false;
    return Transfer(false, imagefile::SectionOffset(id), buffer, imagefile::SectionSize(id));
}

// Testing the offset first keeps the subtraction from wrapping. In the 6-byte section 1, offset 4
// allows size 2 but not 3.
bool CSystemDataFile::ReadSectionPart(int id, uint32_t offset, void* buffer, uint32_t size) {
    if (id < 0 || id >= imagefile::kSectionCount || offset > imagefile::SectionSize(id) ||
        size > imagefile::SectionSize(id) - offset)
        return false;
    return Transfer(false, uint64_t(imagefile::SectionOffset(id)) + offset, buffer, size);
}

bool CSystemDataFile::WriteSection(int id, const void* buffer) {
    if (id < 0 || id >= imagefile::kSectionCount) return false;
    return Transfer(true, imagefile::SectionOffset(id), const_cast<void*>(buffer), imagefile::SectionSize(id));
}

bool CSystemDataFile::ReadMailboxRecord(void* buffer, int index) {
    if (index < 0 || index >= imagefile::kMailboxRecords) return false;
    return Transfer(false,
                    imagefile::SectionOffset(imagefile::kMailboxes) + uint64_t(index) * imagefile::kMailboxRecordSize,
                    buffer, imagefile::kMailboxRecordSize);
}

bool CSystemDataFile::ReadMailboxRecords(void* buffer, int first, int count) {
    // Subtracting from the limit avoids the overflow that first + count could cause.
    if (first < 0 || count < 0 || count > imagefile::kMailboxRecords - first) return false;
    return Transfer(false,
                    imagefile::SectionOffset(imagefile::kMailboxes) + uint64_t(first) * imagefile::kMailboxRecordSize,
                    buffer, size_t(count) * imagefile::kMailboxRecordSize);
}

bool CSystemDataFile::WriteMailboxRecord(const void* buffer, int index) {
    if (index < 0 || index >= imagefile::kMailboxRecords) return false;
    return Transfer(true,
                    imagefile::SectionOffset(imagefile::kMailboxes) + uint64_t(index) * imagefile::kMailboxRecordSize,
                    const_cast<void*>(buffer), imagefile::kMailboxRecordSize);
}

// Writes may still sit in the system's cache until this succeeds.
bool CSystemDataFile::Flush() {
    return m_fd >= 0 && ::fsync(m_fd) == 0;
}

void ValidateSystemDataHeader(CSystemDataFile& file, uint8_t header[imagefile::kHeaderSize]) {
    auto word = [&](int at) {
        return uint32_t(header[at]) | uint32_t(header[at + 1]) << 8 | uint32_t(header[at + 2]) << 16 |
               uint32_t(header[at + 3]) << 24;
    };
    if (!file.ReadSection(imagefile::kHeader, header))
        ThrowVMUserException(text::GetTranslatedText("IDExceptRadurad_cpp1").c_str());
    if (std::memcmp(header, "VMBK", 4) != 0)
        ThrowVMUserException(text::GetTranslatedText("IDExceptRadurad_cpp2").c_str());
    // An even version gets its own message, so this test must precede the exact comparison, which
    // would otherwise catch it.
    if (word(4) % 2 == 0) ThrowVMUserException(text::GetTranslatedText("IDExceptRadurad_cpp3").c_str());
    if (word(4) != imagefile::kHeaderVersion)
        ThrowVMUserException(text::GetTranslatedText("IDExceptRadurad_cpp4").c_str());
    if (word(8) != imagefile::kHeaderKind)
        ThrowVMUserException(text::GetTranslatedText("IDExceptRadurad_cpp7").c_str());
}

}  // namespace radurad
