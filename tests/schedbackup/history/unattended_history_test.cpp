// The unattended backup program's history: its records in the console's
// store, and both programs appending and trimming one file at once.

#include "schedbackup/history/unattended_history.h"

#include "platform/files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using radurad::CHistoryDatabase;

std::string TestFolder(const char* name) {
    const char* base = std::getenv("XDG_DATA_HOME");
    fs::path dir = fs::path(base ? base : fs::temp_directory_path().string()) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// The fields of every record of the file; fails on a record off the grid.
std::vector<std::vector<std::string>> ReadRecords(const std::string& path) {
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(platform::readFile(path, bytes, 64u << 20));
    EXPECT_EQ(bytes.size() % CHistoryDatabase::kRecordSize, 0u) << "a torn record";
    std::vector<std::vector<std::string>> out;
    for (size_t at = 0; at + CHistoryDatabase::kRecordSize <= bytes.size(); at += CHistoryDatabase::kRecordSize) {
        const std::string line(bytes.begin() + static_cast<long>(at),
                               bytes.begin() + static_cast<long>(at + CHistoryDatabase::kRecordSize));
        EXPECT_EQ(line.substr(line.size() - 2), "\r\n");
        std::vector<std::string> fields;
        size_t from = 0;
        for (uint32_t width : CHistoryDatabase::kWidths) {
            fields.push_back(Trimmed(line.substr(from, width)));
            from += width + 1;
        }
        out.push_back(fields);
    }
    return out;
}

TEST(tressavel_history, ModelPathsAndProfileErrorRecords) {
    struct Case {
        int model;
        std::optional<std::string> path;
    };
    const Case cases[] = {{1, "/d/QMORV50/HistoryBackupDB.txt"},
                          {31, "/d/QMORV50/HistoryBackupDB.txt"},
                          {2, "/d/QMORV200/HistoryBackupDB.txt"},
                          {32, "/d/QMORV200/HistoryBackupDB.txt"},
                          {3, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(tressavel::HistoryPath("/d", c.model), c.path) << c.model;

    const std::string path = TestFolder("history_records") + "/HistoryBackupDB.txt";
    tressavel::UnattendedHistory history(path);
    const tressavel::HistoryEntry entry{"Schedule_Nightly", "Owner Name 101", "Completed", "05/03/2007 14:07:09",
                                        "00 h 00 min 03 s"};
    ASSERT_TRUE(history.Append(entry, tressavel::kModel50));
    // A schedule whose profile was missing: its run name, the error, now.
    std::tm tm{};
    tm.tm_year = 107, tm.tm_mon = 2, tm.tm_mday = 5, tm.tm_hour = 14, tm.tm_min = 7, tm.tm_sec = 9, tm.tm_isdst = -1;
    ASSERT_TRUE(history.Append(entry, tressavel::kModel50 + tressavel::kProfileMissing, std::mktime(&tm)));
    // A value longer than its field is cut: the grid holds.
    tressavel::HistoryEntry longItem = entry;
    longItem.item = std::string(100, 'x');
    ASSERT_TRUE(history.Append(longItem, tressavel::kModel50));

    const auto records = ReadRecords(path);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0], (std::vector<std::string>{"ManuallyBackup_Nightly", "Owner Name 101", "Completed",
                                                    "05/03/2007 14:07:09", "00 h 00 min 03 s"}));
    EXPECT_EQ(records[1], (std::vector<std::string>{"ManuallyBackup_Nightly", "Owner Name 101", "Profile Error",
                                                    "05/03/2007 14:07:09", "00 h 00 min 00s"}));
    EXPECT_EQ(records[2][1], std::string(CHistoryDatabase::kWidths[1], 'x'));
    EXPECT_EQ(history.Count(), 3u);
}

TEST(tressavel_history, TrimKeepsTheNewestRecords) {
    const std::string path = TestFolder("history_trim") + "/HistoryBackupDB.txt";
    tressavel::UnattendedHistory history(path, 10, 6);
    for (int i = 0; i < 11; ++i)
        ASSERT_TRUE(history.Append({"Run_A", "Item " + std::to_string(i), "Completed", "", ""}, tressavel::kModel200));
    // Eleven records are more than ten: the newest six stay.
    const auto records = ReadRecords(path);
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records.front()[1], "Item 5");
    EXPECT_EQ(records.back()[1], "Item 10");
}

// The unattended program (a child process) and the console append to one
// history and both trim it. Every change is made under the shared lock, so
// each writer's records that are left form an unbroken run that ends with
// its last record: a trim never drops a record appended while it copied,
// and no record is torn.
TEST(tressavel_history, BothProgramsAppendingAtOnceKeepEveryRecord) {
    const std::string path = TestFolder("history_both") + "/HistoryBackupDB.txt";
    constexpr int kRecords = 1200;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        tressavel::UnattendedHistory history(path, 300, 200);
        bool ok = true;
        for (int i = 0; i < kRecords; ++i)
            ok = history.Append({"Run_U", "U " + std::to_string(i), "Completed", "", ""}, tressavel::kModel50) && ok;
        ::_exit(ok ? 0 : 1);
    }
    CHistoryDatabase console(path);
    bool ok = true;
    for (int i = 0; i < kRecords; ++i) {
        ok = console.AppendRecord({"Run_C", "C " + std::to_string(i), "Completed", "", ""}) && ok;
        if (i % 7 == 0) console.Trim(250);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the unattended program's appends";
    EXPECT_TRUE(ok) << "the console's appends";

    std::map<char, std::vector<int>> seen;
    for (const auto& r : ReadRecords(path)) {
        ASSERT_GE(r[1].size(), 3u) << r[1];
        seen[r[1][0]].push_back(std::stoi(r[1].substr(2)));
    }
    ASSERT_FALSE(seen.empty());
    for (char writer : {'U', 'C'}) {
        // A writer's records can all have been trimmed away by the other's
        // later trims; those that are left end with its last one.
        const std::vector<int>& numbers = seen[writer];
        if (numbers.empty()) continue;
        EXPECT_EQ(numbers.back(), kRecords - 1) << writer;
        for (size_t i = 1; i < numbers.size(); ++i)
            ASSERT_EQ(numbers[i], numbers[i - 1] + 1) << writer << ": a record was lost after " << numbers[i - 1];
    }
}

}  // namespace
