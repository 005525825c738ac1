// Backup item files (".bkp"): a 20-byte header naming the item ("VMBK",
// version 101, kind, item, mailbox), the size the unit announced (u32) and
// the item's bytes as the unit sent them; all words little-endian.
//
// A file is built under a temporary name beside its final path and renamed
// into place only once the item is complete, so a failed or cancelled backup
// leaves no partial file and never replaces a good one. Item files may hold
// mailbox data: they are created for the owner only.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace radurad {

constexpr char kBackupMagic[4] = {'V', 'M', 'B', 'K'};
constexpr uint32_t kBackupFileVersion = 101;
// The largest version word a reader takes for a real one.
constexpr uint32_t kMaxBackupFileVersion = 0xFFFF;
constexpr uint32_t kBackupHeaderSize = 20;
// The first data byte: after the header and the size word.
constexpr uint32_t kBackupDataOffset = 24;

struct BackupFileHeader {
    char magic[4] = {'V', 'M', 'B', 'K'};
    uint32_t version = kBackupFileVersion;
    uint32_t kind = 0;
    uint32_t item = 0xFFFFFFFF;
    uint32_t mailbox = 0xFFFFFFFF;
};

class BackupItemWriter {
public:
    BackupItemWriter() = default;
    ~BackupItemWriter() { Abort(); }
    BackupItemWriter(const BackupItemWriter&) = delete;
    BackupItemWriter& operator=(const BackupItemWriter&) = delete;

    // Starts the file for path: false (nothing made) when a file is there
    // and overwrite is false, or the temporary file cannot be made.
    bool Begin(const std::string& path, const BackupFileHeader& header, bool overwrite);
    // The announced size, then the data as it comes; false on a write error.
    bool WriteSize(uint32_t size);
    bool Append(const void* bytes, size_t count);
    // Flushes and renames the file into place; false (and no file) on failure
    // or when a file appeared at the path meanwhile and overwrite is false.
    bool Commit();
    // Drops the temporary file; nothing at the path changes.
    void Abort();
    bool Active() const { return m_file != nullptr; }
    const std::string& TempPath() const { return m_temp; }
    // The system's error number of the last failure (0: none or no system
    // error, as for a file that is there and may not be replaced).
    int LastError() const { return m_error; }

private:
    std::FILE* m_file = nullptr;
    int m_error = 0;
    std::string m_path, m_temp;
    bool m_overwrite = false;
};

// Whether the folder takes new files: a file is made there and removed
// again. 0 when it does, else the system's error number (no such folder,
// no rights, a read-only file system, a full disk...).
int BackupFolderWriteError(const std::string& folder);

// What a reader finds at the start of an item file.
struct BackupFileInfo {
    BackupFileHeader header;
    uint32_t size = 0;       // the announced size
    uint64_t fileBytes = 0;  // the file's length
};

enum class BackupFileCheck {
    kOk,
    kCannotOpen,  // no such file, no rights
    kMismatch,    // not an item file of the chosen kind and item
    kShort,       // shorter than its header and size say
};

// Reads header and size; nothing when the file cannot be opened, is not a
// regular file (never waits on a pipe) or holds fewer than 24 bytes.
std::optional<BackupFileInfo> ReadBackupFileInfo(const std::string& path, bool* opened = nullptr);
// A version word the unit writes (1 to kMaxBackupFileVersion) and a size of
// at least one byte.
bool PlausibleBackupFile(const BackupFileInfo& info);

// The restore's test of a file against the item chosen (kind 1 to 5; item
// -1 for kinds 2 and 5): magic, an odd version for programs and system
// parameters, the kind, and the item by the kind's rule (the system program
// accepts program items 1 and 3 to 7; an installed prompt accepts any of
// the ten). A file that holds fewer data bytes than it announces is refused.
BackupFileCheck CheckBackupFile(const std::string& path, int32_t kind, int32_t item);

}  // namespace radurad
