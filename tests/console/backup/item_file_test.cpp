// Backup item files: exact bytes, the temporary name, the restore's check.

#include <gtest/gtest.h>

#include "console/backup/item_file.h"
#include "platform/files.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

namespace radurad {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// Checks how backup item files are written and how the restore judges them. A BackupItemWriter
// goes through Begin, WriteSize, Append and Commit, and the target path stays as it was until
// Commit succeeds. CheckBackupFile then compares a file's magic, version, kind, item and length
// with what the restore asks for. The fixture builds its files byte by byte with File,
// independently of the writer, so the two sides cannot share a mistake about the format.
class BackupItemFile : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("backup_item_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The result of the read is dropped; a failure shows in the caller's comparison. The limit of
    // 1 MiB is far above the sizes used here.
    Bytes Read(const fs::path& p) {
        Bytes out;
        platform::readFile(p.string(), out, 1 << 20);
        return out;
    }
    // The temporary stream closes at the end of the statement, so the bytes are in the file when
    // Write returns. An existing file is truncated first.
    void Write(const fs::path& p, const Bytes& b) {
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    // Counts every entry of the directory whatever its name, so a forgotten temporary file raises
    // the number.
    size_t FilesIn() {
        return static_cast<size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }

    // The header is 24 bytes: the magic and five 32-bit words, with the announced size last. size
    // and data are separate so that a case can announce more than the file holds.
    static Bytes File(uint32_t version, uint32_t kind, uint32_t item, uint32_t mailbox, uint32_t size, size_t data) {
        Bytes b = {'V', 'M', 'B', 'K'};
        // Lowest byte first: version 101 becomes 65 00 00 00 in hexadecimal.
        for (uint32_t w : {version, kind, item, mailbox, size})
            for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(w >> (8 * i)));
        b.resize(b.size() + data, 0x5A);
        return b;
    }

    fs::path dir;
};

TEST_F(BackupItemFile, CommittedFileHoldsHeaderSizeAndData) {
    struct Case {
        uint32_t kind, item, mailbox;
        Bytes data;
    };
    // The second case has no data: the size is 0, Append gets a length of 0, and the result is the
    // bare 24-byte header.
    const std::vector<Case> cases = {{2, 0xFFFFFFFF, 0xFFFFFFFF, {1, 2, 3}}, {5, 0xFFFFFFFF, 123, {}}};
    for (const Case& c : cases) {
        const fs::path p = dir / ("item" + std::to_string(c.kind) + ".bkp");
        BackupItemWriter w;
        // The version is not set here, yet the file is expected to carry 101.
        BackupFileHeader h;
        h.kind = c.kind;
        h.item = c.item;
        h.mailbox = c.mailbox;
        ASSERT_TRUE(w.Begin(p.string(), h, true));
        EXPECT_FALSE(fs::exists(p)) << "nothing at the path before the item is complete";
        ASSERT_TRUE(w.WriteSize(static_cast<uint32_t>(c.data.size())));
        ASSERT_TRUE(w.Append(c.data.data(), c.data.size()));
        ASSERT_TRUE(w.Commit());
        Bytes expected = File(101, c.kind, c.item, c.mailbox, static_cast<uint32_t>(c.data.size()), 0);
        expected.insert(expected.end(), c.data.begin(), c.data.end());
        EXPECT_EQ(Read(p), expected);
        struct stat st {};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        // The mask leaves just the permission bits. 0600 means that only the owner can read or
        // write the backup.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    EXPECT_EQ(FilesIn(), 2u) << "no temporary file left";
}

TEST_F(BackupItemFile, AbortedFileLeavesTheGoodOneAlone) {
    const fs::path p = dir / "SystemParameters200_x.bkp";
    const Bytes good = File(101, 2, 0xFFFFFFFF, 0xFFFFFFFF, 2, 2);
    Write(p, good);
    {
        BackupItemWriter w;
        ASSERT_TRUE(w.Begin(p.string(), BackupFileHeader{}, true));
        // Announces 10 bytes and appends 3, so the item is plainly unfinished when the writer is
        // destroyed at the end of the block.
        w.WriteSize(10);
        w.Append("abc", 3);
        // destroyed without Commit: a cancelled or failed item
    }
    EXPECT_EQ(Read(p), good);
    EXPECT_EQ(FilesIn(), 1u);
}

TEST_F(BackupItemFile, ExistingFileIsKeptWithoutOverwrite) {
    const fs::path p = dir / "a.bkp";
    Write(p, {1, 2, 3});
    BackupItemWriter w;
    EXPECT_FALSE(w.Begin(p.string(), BackupFileHeader{}, false));
    // The writer that has just been refused is used again, so a failed Begin must leave it ready
    // for another.
    ASSERT_TRUE(w.Begin((dir / "b.bkp").string(), BackupFileHeader{}, false));
    Write(dir / "b.bkp", {9});  // appears meanwhile
    // Begin found the path free, so Commit has to look again; otherwise the file that came in
    // between would be lost.
    EXPECT_FALSE(w.Commit());
    EXPECT_EQ(Read(dir / "b.bkp"), Bytes{9});
    // Just a.bkp and b.bkp: the failed Commit has removed its temporary file although the writer
    // still exists.
    EXPECT_EQ(FilesIn(), 2u);
    // Overwriting is allowed here, so the missing folder alone is the reason for the refusal.
    EXPECT_FALSE(w.Begin((dir / "missing" / "c.bkp").string(), BackupFileHeader{}, true));
}

TEST_F(BackupItemFile, RestoreCheckOfKindItemVersionAndLength) {
    struct Case {
        const char* name;
        Bytes file;
        int32_t kind, item;
        BackupFileCheck expected;
    };
    // The wanted item -1 matches the stored 0xFFFFFFFF. An even version is refused for kind 1
    // (100) but accepted for kind 3 (102). For kind 1, wanted item 1 also takes 5 but not 2, while
    // wanted item 2 does not take 5. For kind 3, item 18 passes where 22 is wanted. A file is
    // short when its data ends early, as with 99 of 100 bytes, or when the header itself is
    // incomplete.
    const std::vector<Case> cases = {
        {"system parameters", File(101, 2, 0xFFFFFFFF, 0xFFFFFFFF, 4, 4), 2, -1, BackupFileCheck::kOk},
        {"even version of a program", File(100, 1, 1, 0xFFFFFFFF, 1, 1), 1, 1, BackupFileCheck::kMismatch},
        {"even version of a system prompt", File(102, 3, 4, 0xFFFFFFFF, 1, 1), 3, 4, BackupFileCheck::kOk},
        {"system program accepts item 5", File(101, 1, 5, 0xFFFFFFFF, 1, 1), 1, 1, BackupFileCheck::kOk},
        {"system program refuses the DSP", File(101, 1, 2, 0xFFFFFFFF, 1, 1), 1, 1, BackupFileCheck::kMismatch},
        {"DSP accepts only itself", File(101, 1, 5, 0xFFFFFFFF, 1, 1), 1, 2, BackupFileCheck::kMismatch},
        {"any installed prompt", File(101, 3, 18, 0xFFFFFFFF, 1, 1), 3, 22, BackupFileCheck::kOk},
        {"other kind", File(101, 4, 130, 5, 1, 1), 5, -1, BackupFileCheck::kMismatch},
        {"wrong magic",
         [] {
             Bytes b = File(101, 2, 0xFFFFFFFF, 0xFFFFFFFF, 1, 1);
             b[0] = 'X';
             return b;
         }(),
         2, -1, BackupFileCheck::kMismatch},
        {"data shorter than announced", File(101, 2, 0xFFFFFFFF, 0xFFFFFFFF, 100, 99), 2, -1, BackupFileCheck::kShort},
        {"header cut", Bytes{'V', 'M', 'B', 'K', 101, 0}, 2, -1, BackupFileCheck::kShort},
        {"version all ones", File(0xFFFFFFFF, 2, 0xFFFFFFFF, 0xFFFFFFFF, 4, 4), 2, -1, BackupFileCheck::kMismatch},
        {"version zero", File(0, 3, 4, 0xFFFFFFFF, 4, 4), 3, 4, BackupFileCheck::kMismatch},
        {"an empty item, as the backup of an empty selection writes it",
         File(101, 2, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0), 2, -1, BackupFileCheck::kOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir / "check.bkp";
        Write(p, c.file);
        EXPECT_EQ(CheckBackupFile(p.string(), c.kind, c.item), c.expected);
    }
    // A file that is not there is told apart from one that is cut short.
    EXPECT_EQ(CheckBackupFile((dir / "none.bkp").string(), 2, -1), BackupFileCheck::kCannotOpen);
}

TEST_F(BackupItemFile, OnlyRegularFilesAreOpenedAndNothingWaits) {
    // A named pipe with no writer would hold a blocking open forever; a
    // directory and a symbolic link loop cannot be read either.
    const fs::path pipe = dir / "pipe.bkp", folder = dir / "folder.bkp", loop = dir / "loop.bkp";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_directory(folder);
    // The link points to itself, so resolving it fails without reaching a file.
    fs::create_symlink(loop, loop);
    const fs::path good = dir / "good.bkp";
    Write(good, File(101, 2, 0xFFFFFFFF, 0xFFFFFFFF, 4, 4));
    for (const fs::path& p : {pipe, folder, loop}) {
        SCOPED_TRACE(p.filename().string());
        // Starts as true, so the check below proves that the call itself set it to false.
        bool opened = true;
        EXPECT_FALSE(ReadBackupFileInfo(p.string(), &opened).has_value());
        EXPECT_FALSE(opened);
        EXPECT_EQ(CheckBackupFile(p.string(), 2, -1), BackupFileCheck::kCannotOpen);
    }
    EXPECT_EQ(Read(good), File(101, 2, 0xFFFFFFFF, 0xFFFFFFFF, 4, 4)) << "the file beside them is unchanged";
    // The same check accepts a regular file in the same directory, so the refusals above come from
    // the kind of entry and not from the place.
    EXPECT_EQ(CheckBackupFile(good.string(), 2, -1), BackupFileCheck::kOk);
}

}  // namespace
}  // namespace radurad
