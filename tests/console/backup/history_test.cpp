// The backup history store: fixed records, reading back, trim, clear, export
// and the display texts of stored words.

#include <gtest/gtest.h>

#include "console/backup/history.h"
#include "console/backup/history_list_model.h"
#include "platform/files.h"
#include "platform/sync.h"

#include <csignal>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace radurad {
namespace {

namespace fs = std::filesystem;

// Exercises the backup history store through its file in a scratch directory. Records go in
// through AppendRecord or as FormatRecord bytes written straight to the file, and come back
// through ReadRecord between Open and Close, through the list model or through the export. A
// record is a fixed 175 bytes, so many checks are plain file-size arithmetic: four records make
// 700 bytes. HistoryKey serves as the translation and returns the key in brackets, which lets a
// test see which key was looked up without a language file.
std::string HistoryKey(const std::string& key) {
    return "[" + key + "]";
}

// Owns the scratch directory and the store on it. gtest builds a new fixture object per test, so
// no records carry over from one test to the next.
class BackupHistory : public ::testing::Test {
protected:
    // The process id in the name keeps two runs at the same time apart, and the removal first
    // clears what an earlier run with the same id may have left.
    void SetUp() override {
        dir = fs::temp_directory_path() / ("backup_history_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        db = std::make_unique<CHistoryDatabase>((dir / kHistoryFileName).string());
    }
    // The store goes before its directory, so it is destroyed while its file still exists.
    void TearDown() override {
        db.reset();
        fs::remove_all(dir);
    }
    // The result of the read is dropped, so a failed read is not reported here and shows only in
    // the caller's comparison. The limit is 64 MiB, well above the 8,750,000 bytes of 50,000
    // records.
    std::string Contents(const fs::path& p) {
        std::string out;
        platform::readTextFile(p.string(), out, 64 << 20);
        return out;
    }
    // Keep n to one digit: it completes both the day and the seconds. Rec(2) gives
    // ManualBackup_20240102 and 00 h 00 min 02 s, and the description reads back as
    // ManuallyBackup_20240102.
    static BackupHistoryRecord Rec(int n) {
        return {"ManualBackup_2024010" + std::to_string(n), "System Parameter", "Completed", "31 Jan 2024 09:04:07",
                "00 h 00 min 0" + std::to_string(n) + " s"};
    }
    // Takes the count first and then reads between its own Open and Close, so call it with the
    // store closed. Record numbers start at 1. A count that cannot be had becomes 0 and gives an
    // empty list, which the callers catch by checking the size.
    std::vector<BackupHistoryRecord> All() {
        std::vector<BackupHistoryRecord> out;
        const uint32_t count = db->GetRecordCount().value_or(0);
        EXPECT_TRUE(db->Open());
        for (uint32_t n = 1; n <= count; ++n) {
            BackupHistoryRecord r;
            EXPECT_TRUE(db->ReadRecord(n, count, r));
            out.push_back(r);
        }
        db->Close();
        return out;
    }

    fs::path dir;
    std::unique_ptr<CHistoryDatabase> db;
};

TEST_F(BackupHistory, RecordIsOneFixedLineWithCutFields) {
    // The first two values are longer than their fields (39 and 42 characters) and so is the
    // result (19), so this one record shows the cut in several places.
    BackupHistoryRecord r{"Weekly backup of everything we have_3", std::string(60, 'i'),
                          "Not Completed (Can not Offline)", "31 Jan 2024 09:04:07", "01 h 03 min 09 s"};
    const std::string line = CHistoryDatabase::FormatRecord(r);
    ASSERT_EQ(line.size(), CHistoryDatabase::kRecordSize);
    // The fields are 39, 42, 19, 30 and 39 characters wide with a tab between them: 39, then 40 +
    // 42 = 82, 83 + 19 = 102 and 103 + 30 = 133. The last field starts at 134 and ends before the
    // CR LF at 173, which makes 175 in all.
    for (size_t tab : {39u, 82u, 102u, 133u}) EXPECT_EQ(line[tab], '\t') << tab;
    EXPECT_EQ(line.substr(173), "\r\n");
    EXPECT_EQ(line.substr(0, 17), "ManuallyBackup_3 ");
    EXPECT_EQ(line.substr(40, 42), std::string(42, 'i'));
    // The cut form is what the file really holds for this result, so GetHistoryResultText has to
    // know it as well as the full text.
    EXPECT_EQ(line.substr(83, 19), "Not Completed (Can ");
    // Without an underscore the whole text follows the fixed prefix; with one, as in the record
    // above, only the part after it does.
    EXPECT_EQ(CHistoryDatabase::StoredDescription("NoUnderscore"), "ManuallyBackup_NoUnderscore");
    // The prefix ManuallyBackup_ has 15 characters, and 15 + 50 = 65.
    EXPECT_EQ(CHistoryDatabase::StoredDescription(std::string(50, 'x')).size(), 65u)
        << "the field cuts it, not the stored description";
    // A tab or line break inside a value must not change the length, or every later record would
    // start at the wrong offset.
    EXPECT_EQ(CHistoryDatabase::FormatRecord({"a\tb", "x\r\ny", "", "", ""}).size(), 175u);
}

TEST_F(BackupHistory, AppendedRecordsReadBack) {
    EXPECT_EQ(db->GetRecordCount(), 0u) << "a missing file counts as empty";
    for (int n = 1; n <= 3; ++n) ASSERT_TRUE(db->AppendRecord(Rec(n)));
    // Fields are padded with blanks and a double blank ends the value on reading, so "a  b" comes
    // back as "a". The empty last field comes back empty.
    ASSERT_TRUE(db->AppendRecord({"x_y", "Owner Name 05", "Error(0x00000009)", "a  b", ""}));
    EXPECT_EQ(fs::file_size(dir / kHistoryFileName), 4u * 175u);
    std::vector<BackupHistoryRecord> all = All();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[1].description, "ManuallyBackup_20240102");
    EXPECT_EQ(all[1].item, "System Parameter");
    EXPECT_EQ(all[1].elapsed, "00 h 00 min 02 s");
    EXPECT_EQ(all[3].start, "a") << "a double blank cuts the value";
    EXPECT_EQ(all[3].elapsed, "");
    EXPECT_TRUE(db->Open());
    BackupHistoryRecord r;
    // The second argument is the count that bounds the number: 5 of 4 is refused, and so is 1 of
    // 0, although the file does hold a first record.
    EXPECT_FALSE(db->ReadRecord(5, 4, r));
    EXPECT_FALSE(db->ReadRecord(1, 0, r));
    db->Close();
}

TEST_F(BackupHistory, PartialRecordIsNotCountedAndTheNextAppendStaysOnTheGrid) {
    ASSERT_TRUE(db->AppendRecord(Rec(1)));
    // The stream is a temporary and closes at the end of the statement, so the four bytes are in
    // the file before the count: 175 + 4 = 179 bytes hold one whole record.
    std::ofstream(dir / kHistoryFileName, std::ios::app | std::ios::binary) << "torn";
    EXPECT_EQ(db->GetRecordCount(), 1u);
    ASSERT_TRUE(db->AppendRecord(Rec(2)));
    std::vector<BackupHistoryRecord> all = All();
    // The torn bytes now take up a record of their own, number 2, and the new record is number 3
    // at offset 350. Appending straight after the torn bytes would have shifted it and all that
    // follow by four bytes.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2], (BackupHistoryRecord{"ManuallyBackup_20240102", "System Parameter", "Completed",
                                           "31 Jan 2024 09:04:07", "00 h 00 min 02 s"}));
}

TEST_F(BackupHistory, TrimKeepsTheNewestRecords) {
    // 50,000 records stay as they are; one more and the oldest goes.
    std::string bytes;
    // The bound is inclusive, so this builds one record more than the limit, r_0 to r_50000, in a
    // single string; appending them one by one would be slow.
    for (uint32_t n = 0; n <= CHistoryDatabase::kKeepRecords; ++n)
        bytes += CHistoryDatabase::FormatRecord({"r_" + std::to_string(n), "", "", "", ""});
    // Leaving out the first 175 bytes drops r_0 and leaves exactly the limit.
    ASSERT_TRUE(platform::writeFileAtomic(db->Path(), std::string_view(bytes).substr(175)));
    // False also means that there was nothing to trim, not just that the trim failed.
    EXPECT_FALSE(db->Trim());
    EXPECT_EQ(db->GetRecordCount(), CHistoryDatabase::kKeepRecords);
    ASSERT_TRUE(platform::writeFileAtomic(db->Path(), std::string_view(bytes)));
    EXPECT_TRUE(db->Trim());
    EXPECT_EQ(db->GetRecordCount(), CHistoryDatabase::kKeepRecords);
    ASSERT_TRUE(db->Open());
    BackupHistoryRecord first;
    ASSERT_TRUE(db->ReadRecord(1, CHistoryDatabase::kKeepRecords, first));
    db->Close();
    // r_0 was the oldest and is gone, so the file now begins with r_1. This shows that the trim
    // cuts at the front and on a record boundary.
    EXPECT_EQ(first.description, "ManuallyBackup_1");
    EXPECT_FALSE(fs::exists(db->TempPath()));
}

TEST_F(BackupHistory, ClearEmptiesAndExportWritesTranslatedLines) {
    const fs::path out = dir / "export.txt";
    // No record has been appended yet, so the history file does not exist; the export still
    // succeeds and creates its output.
    ASSERT_TRUE(db->ExportText(out.string(), HistoryKey));
    EXPECT_EQ(Contents(out), "") << "an empty history exports an empty file";
    ASSERT_TRUE(db->AppendRecord({"Backup_20240131", "Mailbox Messages 12", "Completed", "31 Jan 2024", "x"}));
    ASSERT_TRUE(db->ExportText(out.string(), HistoryKey));
    const std::string line = Contents(out);
    // The stored prefix ManuallyBackup_ is replaced by the translated text, and the date after it
    // stays.
    EXPECT_EQ(line.rfind("[IDMessageManuallyBackupDlg_01]20240131", 0), 0u) << line;
    // Only the words are looked up; the number 12 is carried over behind the translation.
    EXPECT_NE(line.find("\t[IDS_RaduradDoc_cpp_Bckp45] 12"), std::string::npos) << line;
    EXPECT_NE(line.find("\t[IDMessageBackupCommonCpp00]"), std::string::npos) << line;
    EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
    ASSERT_TRUE(db->Clear());
    EXPECT_EQ(db->GetRecordCount(), 0u);
}

TEST_F(BackupHistory, TheListReadsOnlyTheRowsItShows) {
    // 50,000 records (the trim's limit), written as the store writes them.
    std::string bytes;
    // n % 10 keeps the seconds to one digit and makes the expected row easy to work out: row 49999
    // holds Rec(9), row 0 holds Rec(0).
    for (int n = 0; n < 50000; ++n) bytes += CHistoryDatabase::FormatRecord(Rec(n % 10));
    ASSERT_TRUE(platform::writeFileAtomic(db->Path(), std::string_view(bytes)));
    CHistoryListModel model(*db);
    EXPECT_EQ(model.Load(), CHistoryListModel::State::kOk);
    EXPECT_EQ(model.rowCount(), 50000);
    EXPECT_EQ(model.RecordsRead(), 0u) << "opening reads no record";
    // Rows count from 0 and records from 1, so row 49999 is record 50000. Column 4 is the elapsed
    // time and column 3 the start.
    EXPECT_EQ(model.data(model.index(49999, 4)).toString().toStdString(), Rec(9).elapsed);
    EXPECT_EQ(model.data(model.index(49999, 3)).toString().toStdString(), Rec(9).start);
    EXPECT_EQ(model.RecordsRead(), 1u) << "one record for the cells of one row";
    EXPECT_EQ(model.data(model.index(0, 3)).toString().toStdString(), Rec(0).start);
    // Moving to another row costs one more read.
    EXPECT_EQ(model.RecordsRead(), 2u);
    for (int c = 0; c < 5; ++c)
        EXPECT_FALSE(model.headerData(c, Qt::Horizontal).toString().isEmpty()) << c;
}

TEST_F(BackupHistory, AFileBeyondTheBoundOrNotAFileIsRefusedAndLeftAlone) {
    // One record more than a history holds, as a sparse file: refused without
    // a read; the export refuses it too and leaves an earlier export as it was.
    const uint64_t tooMany = uint64_t{CHistoryDatabase::kMaxRecords + 1} * CHistoryDatabase::kRecordSize;
    {
        // resize_file needs an existing file, and the inner block closes the stream before the
        // size is changed.
        std::ofstream(db->Path(), std::ios::binary).put('x');
    }
    fs::resize_file(db->Path(), tooMany);
    // The same model is loaded again below for the folder and the pipe, so each Load has to
    // replace the state left by the one before.
    CHistoryListModel model(*db);
    EXPECT_EQ(model.Load(), CHistoryListModel::State::kTooLarge);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.RecordsRead(), 0u);
    const fs::path out = dir / "export.txt";
    ASSERT_TRUE(platform::writeFileAtomic(out.string(), std::string_view("earlier")));
    EXPECT_FALSE(db->ExportText(out.string(), HistoryKey));
    EXPECT_EQ(Contents(out), "earlier");
    EXPECT_EQ(fs::file_size(db->Path()), tooMany) << "the history is not touched";

    // A folder and a named pipe in its place: unreadable, and nothing waits.
    for (const char* kind : {"folder", "pipe"}) {
        SCOPED_TRACE(kind);
        // Clears the sparse file on the first pass and the folder on the second, since neither
        // mkdir nor mkfifo replaces what is there.
        fs::remove_all(db->Path());
        if (std::string(kind) == "folder")
            fs::create_directory(db->Path());
        else
            ASSERT_EQ(::mkfifo(db->Path().c_str(), 0600), 0);
        EXPECT_EQ(model.Load(), CHistoryListModel::State::kUnreadable);
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_FALSE(db->ExportText(out.string(), HistoryKey));
        EXPECT_EQ(Contents(out), "earlier");
        // A backup's record and a trim fail at once and leave it in place.
        EXPECT_FALSE(db->AppendRecord(Rec(1)));
        // Trim returns false for a short history too; the limit of 0 is passed so that the default
        // limit plays no part in the result.
        EXPECT_FALSE(db->Trim(0));
        EXPECT_EQ(fs::is_directory(db->Path()), std::string(kind) == "folder");
        EXPECT_EQ(fs::is_fifo(db->Path()), std::string(kind) == "pipe");
    }
}

TEST_F(BackupHistory, TheExportIsWrittenAsAWholeOrNotAtAll) {
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(db->AppendRecord(Rec(n)));
    // A folder that cannot be written: nothing is left behind.
    const fs::path locked = dir / "locked";
    fs::create_directory(locked);
    // Read and execute still let is_empty list the folder, while creating a file in it is refused.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
    // Root may write whatever the mode says, so the refusal can be tested only when access reports
    // that writing is not possible.
    const bool rootWrites = ::access(locked.c_str(), W_OK) == 0;
    if (!rootWrites) {
        EXPECT_FALSE(db->ExportText((locked / "out.txt").string(), HistoryKey));
        EXPECT_TRUE(fs::is_empty(locked));
    }
    // Write permission comes back so that TearDown can delete whatever might be inside.
    fs::permissions(locked, fs::perms::owner_all);
    const fs::path out = dir / "export.txt";
    ASSERT_TRUE(db->ExportText(out.string(), HistoryKey));
    const std::string text = Contents(out);
    // One line break per record, so the three records give three.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_FALSE(platform::isTemporaryName(e.path().filename().string())) << e.path();
}

TEST(BackupHistoryTexts, StoredWordsMapToDisplayTexts) {
    struct Case {
        const char* stored;
        const char* shown;
    };
    // A trailing number stays behind the translated words as it was stored, leading zero included.
    // An empty item gives just "Error", and an unknown one gets "Error" added to it.
    for (const Case& c : std::vector<Case>{{"System Parameter", "[IDS_RaduradDoc_cpp_Bckp26]"},
                                           {"Installed Prompt 3", "[IDS_RaduradDoc_cpp_Bckp47] 3"},
                                           {"Owner Name 07", "[IDS_RaduradDoc_cpp_Bckp38] 07"},
                                           {"", "Error"},
                                           {"Something", "SomethingError"}}) {
        EXPECT_EQ(GetHistoryItemText(c.stored, HistoryKey), c.shown) << c.stored;
    }
    // An error keeps its stored code behind the translation. The "Not Completed (Can " entry is
    // the full text cut to its 19-character field, and both map to the same key. An unknown result
    // is shown unchanged.
    for (const Case& c : std::vector<Case>{{"Completed", "[IDMessageBackupCommonCpp00]"},
                                           {"Error(0x00000009)", "[IDMessageBackupCommonCpp01]Error(0x00000009)"},
                                           {"Abandoned", "[IDMessageBackupCommonCpp02]"},
                                           {"No Data", "[IDMessageBackupCommonCpp04]"},
                                           {"Not Completed (Can not Offline)", "[IDMessageBackupCommonCpp05]"},
                                           {"Not Completed (Can ", "[IDMessageBackupCommonCpp05]"},
                                           {"File Error", "[IDMessageBackupCommonCpp07]"},
                                           {"Cancel Error", "[IDMessageBackupCommonCpp08]"},
                                           {"Other", "Other"}}) {
        EXPECT_EQ(GetHistoryResultText(c.stored, HistoryKey), c.shown) << c.stored;
    }
}

// Every change that fails says which file and why, and the history keeps
// whole records: an append cut short by a file-size limit is taken back, a
// history or a lock file that cannot be used is named, an export that cannot
// be written names its file. What the history held is unchanged.
TEST_F(BackupHistory, AFailedChangeNamesTheFileAndTheReasonAndKeepsWholeRecords) {
    for (int n = 0; n < 3; ++n) ASSERT_TRUE(db->AppendRecord(Rec(n)));
    const std::string before = Contents(db->Path());
    // The lock is a file of its own, apart from the history, so a failure there has to name this
    // path.
    const std::string lockPath = platform::NamedMutex(kHistoryLockName).filePath();
    // make sets up the obstacle, change runs the operation against it and undo removes it; file
    // and reason are what the failure text must contain.
    struct Case {
        const char* name;
        std::function<void()> make, undo;
        std::function<bool(std::string*)> change;
        std::string file, reason;
    };
    ::signal(SIGXFSZ, SIG_IGN);
    // Past this limit a write raises SIGXFSZ, which would end the process by default. With the
    // signal ignored, the write fails with EFBIG instead.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Only the soft limit is lowered. The hard limit stays, so unlimit can raise the soft one
    // again without special rights.
    const auto limitTo = [&](rlim_t bytes) {
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    };
    const auto unlimit = [&] { ::setrlimit(RLIMIT_FSIZE, &saved); };
    // Opening a directory for writing fails with EISDIR, so the lock cannot be taken while the
    // folder is there.
    const auto lockAFolder = [&] {
        fs::remove_all(lockPath);
        fs::create_directories(lockPath);
    };
    const auto lockBack = [&] { fs::remove_all(lockPath); };
    const fs::path out = dir / "export.txt";
    // The history is 3 * 175 = 525 bytes, so the first limit is 525 + 87 = 612 and the append
    // stops 87 bytes into its record. For the export 100 bytes are too few: the translated
    // description alone takes 39 characters a line, 117 for three.
    const Case cases[] = {
        // Room for half a record more: the append writes part of it.
        {"append under a size limit", [&] { limitTo(before.size() + CHistoryDatabase::kRecordSize / 2); }, unlimit,
         [&](std::string* f) { return db->AppendRecord(Rec(4), f); }, db->Path(), platform::readFailureText(EFBIG)},
        {"append, lock a folder", lockAFolder, lockBack, [&](std::string* f) { return db->AppendRecord(Rec(4), f); },
         lockPath, platform::readFailureText(EISDIR)},
        {"clear, lock a folder", lockAFolder, lockBack, [&](std::string* f) { return db->Clear(f); }, lockPath,
         platform::readFailureText(EISDIR)},
        {"export into a missing folder", [] {}, [] {},
         [&](std::string* f) { return db->ExportText((dir / "missing" / "out.txt").string(), HistoryKey, f); },
         (dir / "missing" / "out.txt").string(), platform::readFailureText(ENOENT)},
        {"export over a folder", [&] { fs::create_directories(out / "inside"); }, [&] { fs::remove_all(out); },
         [&](std::string* f) { return db->ExportText(out.string(), HistoryKey, f); }, out.string(),
         platform::readFailureText(EISDIR)},
        {"export under a size limit", [&] { limitTo(100); }, unlimit,
         [&](std::string* f) { return db->ExportText(out.string(), HistoryKey, f); }, out.string(),
         platform::readFailureText(EFBIG)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        std::string failure;
        const bool changed = c.change(&failure);
        // Runs before the checks, because they read the files and All opens the store, and the
        // limit or the folder must not get in their way.
        c.undo();
        EXPECT_FALSE(changed);
        EXPECT_NE(failure.find(c.file + ": "), std::string::npos) << failure;
        EXPECT_NE(failure.find(c.reason), std::string::npos) << failure;
        // Compared inside EXPECT_TRUE, so a mismatch prints the short message and not both file
        // contents.
        EXPECT_TRUE(Contents(db->Path()) == before) << "the history changed";
        EXPECT_EQ(All().size(), 3u);
        for (const auto& e : fs::directory_iterator(dir))
            EXPECT_FALSE(platform::isTemporaryName(e.path().filename().string())) << e.path();
    }
    // The next append, with room again, is a whole record after the others.
    ASSERT_TRUE(db->AppendRecord(Rec(5)));
    const std::vector<BackupHistoryRecord> all = All();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[3].elapsed, Rec(5).elapsed);
    // Exactly 700 bytes: no part of the append that was cut short is left between the records.
    EXPECT_EQ(fs::file_size(db->Path()), 4u * CHistoryDatabase::kRecordSize);
}

}  // namespace
}  // namespace radurad
