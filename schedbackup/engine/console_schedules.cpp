/*
 * Turns console schedule entries into schedule-file records and replaces one model's file with
 * them. Entries are converted one by one, and an entry that yields no record is dropped while the
 * rest go on, so a successful write may hold fewer schedules than the list. Conversion finishes
 * before the named lock is taken, which keeps the lock to the write alone.
 */
#include "schedbackup/engine/console_schedules.h"

#include "platform/paths.h"
#include "platform/sync.h"

namespace tressavel {

namespace {

// Keeps a number when its decimal text is shorter than the mailbox field, leaving at least one
// byte spare, and while the list has a free place. A skipped number uses no place, so later ones
// move up.
std::vector<std::string> MailboxTexts(const std::vector<uint32_t>& numbers) {
    std::vector<std::string> out;
    for (uint32_t n : numbers) {
        std::string text = std::to_string(n);
        if (text.size() < ScheduleRecord::kMailboxField && out.size() < ScheduleRecord::kMailboxes)
            out.push_back(std::move(text));
    }
    return out;
}

}  // namespace

std::optional<ScheduleRecord> ScheduleRecordOf(const radurad::CBackupScheduleEntry& entry, const std::string& profile) {
    using radurad::BackupSchedule;
    const BackupSchedule& s = entry.Schedule();
    radurad::DateParts time, date;
    if (!radurad::SplitScheduleTime(s.timeOfDay, time)) return std::nullopt;
    // A failed date is not refused yet: daily and weekly schedules do without one, and the test
    // after the switch rejects the kinds that need it.
    const bool hasDate = radurad::SplitScheduleTime(s.date, date);
    ScheduleRecord r;
    r.name = entry.Description();
    r.profile = profile;
    r.enabled = 1;
    r.hour = static_cast<uint8_t>(time.hour);
    r.minute = static_cast<uint8_t>(time.minute);
    switch (s.kind) {
        case BackupSchedule::kDaily:
            r.repeat = ScheduleRecord::kDaily;
            break;
        case BackupSchedule::kWeekly:
            // The console counts 1 Sunday to 7 Saturday; the record 0 Monday to 6 Sunday.
            if (s.value < 1 || s.value > 7) return std::nullopt;
            r.repeat = ScheduleRecord::kWeekly;
            // Sunday 1 gives 6, Monday 2 gives 7 % 7 = 0 and Saturday 7 gives 12 % 7 = 5.
            r.weekday = static_cast<uint8_t>((s.value + 5) % 7);
            break;
        case BackupSchedule::kMonthly:
            r.repeat = ScheduleRecord::kMonthly;
            break;
        case BackupSchedule::kYearly:
            r.repeat = ScheduleRecord::kYearly;
            break;
        case BackupSchedule::kOnce:
            r.repeat = ScheduleRecord::kOnce;
            break;
        default:
            return std::nullopt;
    }
    if (s.kind == BackupSchedule::kMonthly || s.kind == BackupSchedule::kYearly || s.kind == BackupSchedule::kOnce) {
        if (!hasDate) return std::nullopt;
        r.day = static_cast<uint8_t>(date.day);
        r.month = static_cast<uint8_t>(date.month);
        r.year = date.year;
    }
    const radurad::CBackupSelection& sel = entry.Selection();
    r.folder = sel.folder;
    r.word1 = static_cast<int32_t>(sel.word1);
    r.word2 = static_cast<int32_t>(sel.word2);
    r.flags = sel.flags;
    r.listA = MailboxTexts(sel.mailboxes1);
    r.listB = MailboxTexts(sel.mailboxes2);
    return r;
}

bool WriteConsoleSchedules(const DataFolder& folder, int model, const std::vector<radurad::CBackupScheduleEntry>& list,
                           const std::string& profile) {
    std::vector<ScheduleRecord> records;
    for (const radurad::CBackupScheduleEntry& e : list)
        if (std::optional<ScheduleRecord> r = ScheduleRecordOf(e, profile)) records.push_back(std::move(*r));
    // Model 1 selects the 50 file; any other number falls to the 200 file.
    const std::string path = folder.Path(model == 1 ? kSchedule50File : kSchedule200File);
    platform::makeDirs(path.substr(0, path.rfind('/')), 0700);
    platform::NamedMutex lock(kScheduleMutexName);
    lock.lock();
    const bool written = WriteScheduleFile(path, records);
    lock.unlock();
    return written;
}

}  // namespace tressavel
