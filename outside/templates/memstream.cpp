/*
 * Keeps a byte vector with a position behind IStream and builds typed reads and writes, plus
 * whole-file load and save, on top of it. CMemoryStream turns the result codes of the stream it
 * holds into byte counts, and the typed operations turn a count that is too small into a thrown
 * -1. Strings build on integers, and both go through Read and Write, so they share the one
 * position of the stream. File transfers pass through a separate byte buffer, so a failed file
 * read leaves the stream untouched.
 */
#include "outside/templates/memstream.h"

#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

namespace {

// The count is atomic, but the data and the position have no lock, so threads sharing one stream
// must take turns themselves.
class MemoryBlockStream final : public IStream {
public:
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override {
        // The new count is kept in a local because the object, m_refs included, may be gone by the
        // time it is returned.
        const uint32_t n = --m_refs;
        if (n == 0) delete this;
        return n;
    }

    int32_t Read(void* buffer, uint32_t count, uint32_t* read) override {
        if (read) *read = 0;
        if (!buffer && count) return kInvalidArgument;
        uint64_t n = 0;
        // A seek or a shrinking SetSize can leave the position past the end; without this test the
        // unsigned subtraction would wrap to a huge count. With 10 bytes and position 8, a request
        // for 5 gives 2; at position 12 it gives 0 and still kOk.
        if (m_pos < m_data.size()) n = std::min<uint64_t>(count, m_data.size() - m_pos);
        if (n) std::memcpy(buffer, m_data.data() + m_pos, static_cast<std::size_t>(n));
        m_pos += n;
        if (read) *read = static_cast<uint32_t>(n);
        return kOk;
    }

    int32_t Write(const void* buffer, uint32_t count, uint32_t* written) override {
        if (written) *written = 0;
        if (!buffer && count) return kInvalidArgument;
        // Returning here means an empty write past the end does not grow the stream up to the
        // position.
        if (count == 0) return kOk;
        // Computed in 64 bits: the position is at most kMaxStreamSize and count is below 4 GiB, so
        // the sum cannot wrap before the limit is tested.
        const uint64_t end = m_pos + count;
        if (end > kMaxStreamSize) return kStreamFull;
        try {
            // Growth fills with zeros, which is what makes a gap before the position read as
            // zeros. Writing 2 bytes at position 6 of a 4-byte stream gives size 8 with bytes 4
            // and 5 zero. A write inside the existing data leaves the size alone.
            if (end > m_data.size()) m_data.resize(static_cast<std::size_t>(end));
        } catch (const std::bad_alloc&) {
            return kStreamFull;
        }
        std::memcpy(m_data.data() + m_pos, buffer, count);
        m_pos = end;
        if (written) *written = count;
        return kOk;
    }

    int32_t Seek(int64_t offset, int origin, uint64_t* newPosition) override {
        int64_t base;
        switch (origin) {
            case kFromBegin:
                base = 0;
                break;
            case kFromCurrent:
                base = static_cast<int64_t>(m_pos);
                break;
            case kFromEnd:
                base = static_cast<int64_t>(m_data.size());
                break;
            default:
                return kInvalidArgument;
        }
        // The position changes only after both range tests, so a refused seek leaves it alone:
        // from position 10, an offset of -12 from the current place fails and the position is
        // still 10.
        if (offset < 0 && base + offset < 0) return kSeekBeforeStart;
        const int64_t target = base + offset;
        if (static_cast<uint64_t>(target) > kMaxStreamSize) return kInvalidArgument;
        m_pos = static_cast<uint64_t>(target);
        if (newPosition) *newPosition = m_pos;
        return kOk;
    }

    int32_t SetSize(uint64_t size) override {
        if (size > kMaxStreamSize) return kStreamFull;
        try {
            m_data.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            return kStreamFull;
        }
        return kOk;
    }

    uint64_t GetSize() const override { return m_data.size(); }

    int32_t CopyTo(IStream* target, uint64_t count, uint64_t* read, uint64_t* written) override {
        if (read) *read = 0;
        if (written) *written = 0;
        if (!target) return kInvalidArgument;
        uint64_t n = 0;
        if (m_pos < m_data.size()) n = std::min<uint64_t>(count, m_data.size() - m_pos);
        if (n > UINT32_MAX) n = UINT32_MAX;  // never reached: streams stay below 1 GiB
        uint32_t w = 0;
        int32_t rc = kOk;
        if (n) rc = target->Write(m_data.data() + m_pos, static_cast<uint32_t>(n), &w);
        // When the target refuses the data, this stream's position stays put, so the same bytes
        // can be copied again.
        if (rc != kOk) return rc;
        m_pos += n;
        if (read) *read = n;
        if (written) *written = w;
        return kOk;
    }

    bool Reserve(uint32_t bytes) {
        try {
            m_data.reserve(bytes);
        } catch (const std::bad_alloc&) {
            return false;
        } catch (const std::length_error&) {
            return false;
        }
        return true;
    }

private:
    // Private, so that the object can end only through Release and cannot be put on the stack or
    // deleted directly.
    ~MemoryBlockStream() override = default;

    std::atomic<uint32_t> m_refs{1};
    std::vector<uint8_t> m_data;
    uint64_t m_pos = 0;
};

}  // namespace

IStream* CreateMemoryStreamBuffer(uint32_t reserve) {
    auto* s = new (std::nothrow) MemoryBlockStream();
    if (!s) return nullptr;
    // The limit is tested first, so an oversized request does not reach the allocator. Release
    // takes the count from 1 to 0 and thereby deletes the stream.
    if (reserve > kMaxStreamSize || !s->Reserve(reserve)) {
        s->Release();
        return nullptr;
    }
    return s;
}

CMemoryStream::CMemoryStream(bool create, uint32_t initialSize) {
    if (create) Create(initialSize);
}

// No reference is added, so the lender has to keep the stream alive for as long as this wrapper
// uses it.
CMemoryStream::CMemoryStream(IStream* borrowed) : m_stream(borrowed), m_owned(false) {}

CMemoryStream::~CMemoryStream() {
    Close();
}

bool CMemoryStream::Create(uint32_t initialSize) {
    Close();
    // Set before the allocation; if that fails the wrapper simply holds no stream, and reads and
    // writes then move 0 bytes.
    m_owned = true;
    m_stream = CreateMemoryStreamBuffer(initialSize);
    return m_stream != nullptr;
}

bool CMemoryStream::Close() {
    if (!m_stream) return false;
    if (m_owned) m_stream->Release();
    m_stream = nullptr;
    // Back to the default, so that the borrowed state does not outlive the stream it belonged to.
    m_owned = true;
    return true;
}

uint32_t CMemoryStream::Read(void* buffer, uint32_t count) {
    if (!m_stream) return 0;
    uint32_t n = 0;
    if (m_stream->Read(buffer, count, &n) != IStream::kOk) return 0;
    return n;
}

uint32_t CMemoryStream::Write(const void* buffer, uint32_t count) {
    if (!m_stream) return 0;
    uint32_t n = 0;
    if (m_stream->Write(buffer, count, &n) != IStream::kOk) return 0;
    return n;
}

uint32_t CMemoryStream::GetPosition() const {
    if (!m_stream) return 0;
    uint64_t pos = 0;
    // A seek by 0 from the current place moves nothing and is used just to ask for the position.
    if (m_stream->Seek(0, IStream::kFromCurrent, &pos) != IStream::kOk) return 0;
    return static_cast<uint32_t>(pos);
}

void CMemoryStream::SeekToBegin() {
    if (m_stream) m_stream->Seek(0, IStream::kFromBegin, nullptr);
}

int32_t CMemoryStream::Seek(int32_t offset, int origin) {
    if (!m_stream) return IStream::kInvalidArgument;
    return m_stream->Seek(offset, origin, nullptr);
}

uint32_t CMemoryStream::GetSize() const {
    return m_stream ? static_cast<uint32_t>(m_stream->GetSize()) : 0;
}

CMemoryStream& CMemoryStream::WriteInt(int32_t value) {
    const uint32_t u = static_cast<uint32_t>(value);
    // Split by shifts, so the stored order does not depend on the processor: 0x12345678 is written
    // as 78 56 34 12.
    const uint8_t bytes[4] = {static_cast<uint8_t>(u), static_cast<uint8_t>(u >> 8), static_cast<uint8_t>(u >> 16),
                              static_cast<uint8_t>(u >> 24)};
    if (Write(bytes, 4) != 4) throw -1;
    return *this;
}

CMemoryStream& CMemoryStream::ReadInt(int32_t& value) {
    uint8_t b[4];
    // A short read throws before value is assigned, but the bytes that were there have been
    // consumed.
    if (Read(b, 4) != 4) throw -1;
    value = static_cast<int32_t>(static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24);
    return *this;
}

CMemoryStream& CMemoryStream::WriteString(const std::string& text) {
    if (text.size() > kMaxStreamSize) throw -1;
    const uint32_t n = static_cast<uint32_t>(text.size());
    WriteInt(static_cast<int32_t>(n));
    if (n && Write(text.data(), n) != n) throw -1;
    return *this;
}

CMemoryStream& CMemoryStream::WriteString(const char* text) {
    return WriteString(std::string(text ? text : ""));
}

CMemoryStream& CMemoryStream::ReadString(std::string& text) {
    int32_t raw = 0;
    // This throws when there is no stream, so m_stream is not null in the code below.
    ReadInt(raw);
    const uint32_t n = static_cast<uint32_t>(raw);
    if (n == 0) {
        text.clear();
        return *this;
    }
    // A length beyond what is left is a short read: refuse before allocating.
    const uint64_t size = m_stream->GetSize();
    const uint64_t pos = GetPosition();
    if (pos > size || n > size - pos) throw -1;
    // Filled apart from the target and swapped in at the end, which keeps the caller's text intact
    // if the read falls short.
    std::string buffer;
    try {
        buffer.resize(n);
    } catch (const std::bad_alloc&) {
        throw -1;
    }
    if (Read(buffer.data(), n) != n) throw -1;
    text.swap(buffer);
    return *this;
}

bool CMemoryStream::ReadAll(std::vector<uint8_t>& out) const {
    if (!m_stream) return false;
    uint64_t saved = 0;
    // Remembers the position, which is put back below whether or not the read works. The
    // allocation comes before the stream is moved, so its early return has nothing to restore.
    if (m_stream->Seek(0, IStream::kFromCurrent, &saved) != IStream::kOk) return false;
    const uint64_t size = m_stream->GetSize();
    bool ok = true;
    try {
        out.resize(static_cast<std::size_t>(size));
    } catch (const std::bad_alloc&) {
        return false;
    }
    uint32_t n = 0;
    if (m_stream->Seek(0, IStream::kFromBegin, nullptr) != IStream::kOk ||
        (size && (m_stream->Read(out.data(), static_cast<uint32_t>(size), &n) != IStream::kOk || n != size)))
        ok = false;
    m_stream->Seek(static_cast<int64_t>(saved), IStream::kFromBegin, nullptr);
    return ok;
}

std::vector<uint8_t> CMemoryStream::GetContent() const {
    std::vector<uint8_t> out;
    if (!ReadAll(out)) out.clear();
    return out;
}

bool CMemoryStream::SaveToFile(const std::string& path) {
    if (!m_stream || m_stream->GetSize() == 0 || path.empty()) return false;
    std::vector<uint8_t> bytes;
    if (!ReadAll(bytes)) return false;

    // Keep the mode of a file that is replaced; a new file is private to the user.
    mode_t mode = S_IRUSR | S_IWUSR;
    // The permission bits, including set-id and sticky, are taken over from an existing target;
    // when stat fails the default mode above stays.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) mode = st.st_mode & 07777;

    platform::removeStaleTemporaries(path);
    std::string temp;
    const int fd = platform::makeTemporaryBeside(path, temp);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < bytes.size()) {
        const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that interrupts the write before any byte is moved is no error; the loop tries
        // again from the same offset.
        if (w < 0 && errno == EINTR) continue;
        // Zero counts as a failure too, since a write that makes no progress would otherwise loop
        // for ever.
        if (w <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(w);
    }
    // The data must be on disk before the rename, or a crash could leave the final name pointing
    // at incomplete content.
    if (ok && ::fsync(fd) != 0) ok = false;
    if (::close(fd) != 0) ok = false;
    // The rename comes last and only after each earlier step worked, so until then the old file
    // stays in place under its name.
    if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

bool CMemoryStream::SaveToFile(std::FILE* file) {
    if (!m_stream || !file || m_stream->GetSize() == 0) return false;
    std::vector<uint8_t> bytes;
    if (!ReadAll(bytes)) return false;
    // Writes at the file's current position, and a failure can leave part of the data there; there
    // is no temporary file in this variant.
    if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) return false;
    return std::fflush(file) == 0;
}

bool CMemoryStream::LoadFromFile(const std::string& path, bool resize) {
    if (!m_stream) return false;
    std::FILE* f = platform::openReplaceableStream(path, "rb");
    if (!f) return false;
    std::vector<uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    long size = ok ? std::ftell(f) : -1;
    // Also catches a failed fseek or ftell, both of which give -1 here.
    if (size < 0 || static_cast<uint64_t>(size) > kMaxStreamSize) ok = false;
    if (ok && std::fseek(f, 0, SEEK_SET) != 0) ok = false;
    if (ok) {
        try {
            bytes.resize(static_cast<std::size_t>(size));
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    if (ok && size > 0 && std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size()) ok = false;
    std::fclose(f);
    if (!ok) return false;

    // The file has been read in full by now, so the stream changes only once its new content is at
    // hand.
    m_stream->Seek(0, IStream::kFromBegin, nullptr);
    // An empty file empties the stream even when resize is not set.
    if (bytes.empty()) return m_stream->SetSize(0) == IStream::kOk;
    // Without resize a longer old content keeps its tail: a 4-byte file loaded into a 10-byte
    // stream leaves size 10, with bytes 4 to 9 as before.
    if (resize && m_stream->SetSize(bytes.size()) != IStream::kOk) return false;
    uint32_t n = 0;
    return m_stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()), &n) == IStream::kOk && n == bytes.size();
}
