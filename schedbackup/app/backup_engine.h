// The program's engine: the schedule loop with its backup worker, the status
// files shared with a running console and the abort listener, driven by the
// hidden window's threads and reporting to its icon and result queue.
#pragma once

#include "schedbackup/app/quenbrook.h"
#include "schedbackup/engine/schedule_loop.h"

namespace tressavel {

// "NoActiveSchedules": while this file exists in the per-user runtime
// folder, the program ends at the next pass of its schedule loop. Any
// process may create it; the program removes one left over at its start.
std::string NoActiveSchedulesPath();

// The notice given when neither schedule file exists: that the program ends,
// and the files it looked for.
std::string NoScheduleFileText(Quenbrook& program, const std::vector<std::string>& paths);

// The texts of the program's notices about its schedule files.
inline constexpr const char* kTressavelSection = "INCODE.OR.TRESSAVEL";
inline constexpr const char* kNoScheduleFileNoticeKey = "IDS_Tressavel_NoScheduleFile";
inline constexpr const char* kNoScheduleFileLookedForKey = "IDS_Tressavel_NoScheduleFileLookedFor";
// A schedule file that is there but cannot be read: the message and the tip.
inline constexpr const char* kUnreadableScheduleFileKey = "IDS_Tressavel_UnreadableScheduleFile";
inline constexpr const char* kTipUnreadableScheduleFileKey = "IDS_Tressavel_TipUnreadableScheduleFile";
// The status lock shared with the console cannot be used: the program ends.
inline constexpr const char* kStatusLockUnusableKey = "IDS_Tressavel_StatusLockUnusable";

// The engine of the program; options as tests need them (the defaults are
// the program's).
Quenbrook::EngineFactory MakeBackupEngine(ScheduleLoopOptions options);
Quenbrook::EngineFactory MakeBackupEngine(bool startedAtLogon = false);

}  // namespace tressavel
