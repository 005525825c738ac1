// The console's backup schedules in the form the unattended backup program
// reads: one schedule-file record per schedule, written as a model's
// schedule file under the schedule-file lock. The console's wizard may hand
// its list here when the program, rather than the console, is to run it.
#pragma once

#include "console/document/schedules.h"
#include "schedbackup/engine/data_paths.h"
#include "schedbackup/engine/schedule_file.h"

#include <optional>
#include <string>
#include <vector>

namespace tressavel {

// The record of a console schedule that runs with the named connection
// profile; nothing when the schedule names no time of day (or no date where
// its kind needs one). Mailboxes whose number does not fit a list entry
// (more than seven digits) are left out.
std::optional<ScheduleRecord> ScheduleRecordOf(const radurad::CBackupScheduleEntry& entry, const std::string& profile);

// Replaces the schedule file of the model (1: the 50 model, 2: the 200
// model) with the console's list; false when it could not be written.
bool WriteConsoleSchedules(const DataFolder& folder, int model, const std::vector<radurad::CBackupScheduleEntry>& list,
                           const std::string& profile);

}  // namespace tressavel
