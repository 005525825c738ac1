#include "console/backup/item_file.h"
#include "platform/files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace radurad {

namespace {

void PutU32(uint8_t* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* in) {
    return uint32_t(in[0]) | uint32_t(in[1]) << 8 | uint32_t(in[2]) << 16 | uint32_t(in[3]) << 24;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

bool BackupItemWriter::Begin(const std::string& path, const BackupFileHeader& header, bool overwrite) {
    Abort();
    m_error = 0;
    if (path.empty() || (!overwrite && Exists(path))) return false;
    // What a backup killed while it wrote left goes first.
    platform::removeStaleTemporaries(path);
    std::string temp;
    int fd = platform::makeTemporaryBeside(path, temp);
    if (fd < 0) {
        m_error = errno;
        return false;
    }
    ::fchmod(fd, 0600);
    m_file = ::fdopen(fd, "wb");
    if (!m_file) {
        m_error = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    }
    m_path = path;
    m_temp = temp;
    m_overwrite = overwrite;
    uint8_t bytes[kBackupHeaderSize];
    std::memcpy(bytes, header.magic, 4);
    PutU32(bytes + 4, header.version);
    PutU32(bytes + 8, header.kind);
    PutU32(bytes + 12, header.item);
    PutU32(bytes + 16, header.mailbox);
    if (!Append(bytes, sizeof bytes)) {
        Abort();
        return false;
    }
    return true;
}

bool BackupItemWriter::WriteSize(uint32_t size) {
    uint8_t bytes[4];
    PutU32(bytes, size);
    return Append(bytes, 4);
}

bool BackupItemWriter::Append(const void* bytes, size_t count) {
    if (!m_file) return false;
    if (count == 0 || std::fwrite(bytes, 1, count, m_file) == count) return true;
    m_error = errno;
    return false;
}

bool BackupItemWriter::Commit() {
    if (!m_file) return false;
    bool ok = std::fflush(m_file) == 0 && ::fsync(::fileno(m_file)) == 0;
    if (!ok) m_error = errno;
    if (std::fclose(m_file) != 0 && ok) {
        m_error = errno;
        ok = false;
    }
    m_file = nullptr;
    if (ok) {
        if (m_overwrite) {
            ok = ::rename(m_temp.c_str(), m_path.c_str()) == 0;
        } else {
            // link() refuses a path that exists: a file made meanwhile stays.
            ok = ::link(m_temp.c_str(), m_path.c_str()) == 0;
        }
        if (!ok) m_error = errno;
    }
    ::unlink(m_temp.c_str());  // after a rename there is nothing left to remove
    m_temp.clear();
    return ok;
}

void BackupItemWriter::Abort() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
    }
}

int BackupFolderWriteError(const std::string& folder) {
    if (folder.empty()) return ENOENT;
    std::string probe;
    const int fd = platform::makeTemporaryBeside(folder + "/backup-probe", probe);
    if (fd < 0) return errno ? errno : EACCES;
    ::close(fd);
    ::unlink(probe.c_str());
    return 0;
}

std::optional<BackupFileInfo> ReadBackupFileInfo(const std::string& path, bool* opened) {
    if (opened) *opened = false;
    // Only a regular file is read: a named pipe or a device given as an item
    // file would hold the reader until someone writes to it. The open does
    // not wait either (a pipe that appears between the test and the open).
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    if (opened) *opened = true;
    uint8_t bytes[kBackupDataOffset];
    size_t n = 0;
    while (n < sizeof bytes) {
        const ssize_t got = ::read(fd, bytes + n, sizeof bytes - n);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        n += static_cast<size_t>(got);
    }
    ::close(fd);
    if (n != sizeof bytes) return std::nullopt;
    BackupFileInfo info;
    std::memcpy(info.header.magic, bytes, 4);
    info.header.version = GetU32(bytes + 4);
    info.header.kind = GetU32(bytes + 8);
    info.header.item = GetU32(bytes + 12);
    info.header.mailbox = GetU32(bytes + 16);
    info.size = GetU32(bytes + 20);
    info.fileBytes = static_cast<uint64_t>(st.st_size);
    return info;
}

bool PlausibleBackupFile(const BackupFileInfo& info) {
    // The unit writes small version numbers; all bits set is a damaged word.
    // An item of no bytes is a whole file: the backup of an empty selection
    // writes one, and its restore sends it back as it is.
    return info.header.version != 0 && info.header.version <= kMaxBackupFileVersion && info.size <= 0x7FFFFFFFu;
}

BackupFileCheck CheckBackupFile(const std::string& path, int32_t kind, int32_t item) {
    bool opened = false;
    std::optional<BackupFileInfo> info = ReadBackupFileInfo(path, &opened);
    if (!opened) return BackupFileCheck::kCannotOpen;
    if (!info) return BackupFileCheck::kShort;
    const BackupFileHeader& h = info->header;
    const int32_t fileKind = static_cast<int32_t>(h.kind);
    const int32_t fileItem = static_cast<int32_t>(h.item);
    if ((fileKind == 1 || fileKind == 2) && h.version % 2 == 0) return BackupFileCheck::kMismatch;
    if (std::memcmp(h.magic, kBackupMagic, 4) != 0) return BackupFileCheck::kMismatch;
    if (!PlausibleBackupFile(*info)) return BackupFileCheck::kMismatch;
    if (fileKind != kind) return BackupFileCheck::kMismatch;
    bool itemOk;
    if (kind == 1 && item == 1)
        itemOk = fileItem == 1 || (fileItem >= 3 && fileItem <= 7);
    else if (kind == 3 && item >= 16 && item <= 25)
        itemOk = fileItem >= 16 && fileItem <= 25;
    else
        itemOk = fileItem == item;
    if (!itemOk) return BackupFileCheck::kMismatch;
    if (info->fileBytes < uint64_t{kBackupDataOffset} + info->size) return BackupFileCheck::kShort;
    return BackupFileCheck::kOk;
}

}  // namespace radurad
