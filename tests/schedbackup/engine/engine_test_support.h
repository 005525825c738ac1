// Shared pieces of the unattended backup engine's tests: a private data
// root, local times, records and the texts of a fake language.
#pragma once

#include "schedbackup/engine/backup_run.h"
#include "schedbackup/engine/schedule_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace enginetest {

// A fresh folder of the running test alone (cases of one suite may run at once).
inline std::string TestRoot(const std::string& name) {
    const char* base = std::getenv("XDG_DATA_HOME");
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::filesystem::path dir = std::filesystem::path(base ? base : std::filesystem::temp_directory_path().string()) /
                                (name + "_" + (info ? info->name() : "") + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir.string();
}

inline std::time_t Local(int year, int month, int day, int hour, int minute, int second = 0) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

inline tressavel::ScheduleRecord Daily(int hour, int minute, const std::string& name = "Nightly") {
    tressavel::ScheduleRecord r;
    r.name = name;
    r.profile = "Office";
    r.enabled = 1;
    r.repeat = tressavel::ScheduleRecord::kDaily;
    r.hour = static_cast<uint8_t>(hour);
    r.minute = static_cast<uint8_t>(minute);
    return r;
}

// A short text of every key, so that every text fits its history field:
// the key without its common prefix ("H22" for the history name of item 22,
// "F1" for the file name of item 1, "R04" for a result text, "Error4").
inline std::string FakeText(const std::string& section, const std::string& key) {
    (void)section;
    const std::pair<const char*, const char*> prefixes[] = {
        {"ID_QuenbrookDlg_Bckup_History_Param_Name", "H"},
        {"ID_QuenbrookDlg_Bckup_File_Name", "F"},
        {"IDMessageBackupCommonCpp", "R"},
        {"ID_QuenbrookDlg_", ""},
        {"IDS_Quenbrook_h_", ""},
    };
    for (const auto& [prefix, shortName] : prefixes)
        if (key.rfind(prefix, 0) == 0) return shortName + key.substr(std::string(prefix).size());
    return key;
}

}  // namespace enginetest
