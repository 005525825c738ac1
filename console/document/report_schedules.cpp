// The document's report schedules: their texts and comparison, their file
// ("Reports/ReportSchedules.bin" in the data folder), and the hand-over of a
// due schedule to the shared work queue, where the report area's runner
// prints, exports and mails it. Also the report jobs of the Reports tab on
// that queue.

#include "console/document/raduraddoc.h"

#include "console/document/main_loop.h"
#include "console/document/shared_work.h"
#include "console/document/paths.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace radurad {

namespace {

constexpr char kSection[] = "REPORTS.Schedule";

std::atomic<uint32_t> g_nextReportScheduleId{0};

std::mutex g_runnerLock;
CRaduradDoc::ReportScheduleRunner& Runner() {
    static CRaduradDoc::ReportScheduleRunner runner;
    return runner;
}

// A schedule file is small; anything larger is not one.
constexpr size_t kMaxScheduleFile = 16u << 20;
// The fewest bytes a stored entry takes: the check mark, five empty texts,
// the action, four 16-bit words, the id, the creation time, the weekday,
// four more times and the criteria block (42 bytes).
constexpr size_t kMinReportEntrySize = 4 + 5 * 1 + 4 + 4 * 2 + 4 + 12 + 4 + 4 * 12 + 42;

std::string TimeText(const ScheduleTime& t) {
    DateParts p;
    if (!SplitScheduleTime(t, p)) return std::string();
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", p.hour, p.minute, p.second);
    return text;
}

std::string Word(const char* key, int index) {
    return text::GetSectionWordItem(kSection, key, index);
}

bool SameClock(const ScheduleTime& a, const ScheduleTime& b) {
    DateParts pa, pb;
    const bool va = SplitScheduleTime(a, pa), vb = SplitScheduleTime(b, pb);
    if (va != vb) return false;
    return !va || (pa.hour == pb.hour && pa.minute == pb.minute && pa.second == pb.second);
}

// The description is held to 255 characters, the action text to 128.
std::string Cut(std::string s, size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- the schedule's texts

std::string CReportSchedule::GetActionText() const {
    static constexpr const char* kKeys[] = {"IDReportPrint",       "IDReportExport",    "IDReportSend",
                                            "IDReportPrintExport", "IDReportPrintSend", "IDReportExportSend",
                                            "IDReportExportFull"};
    const uint32_t a = Action();
    const char* key = a >= kPrint && a <= kPrintExportMail ? kKeys[a - kPrint] : "IDReportPrint";
    return Cut(text::GetSectionText(kSection, key), 127);
}

std::string CReportSchedule::GetWeekdayName(uint32_t weekday) {
    if (weekday > 6) return std::string();
    // The list runs from Monday to Sunday.
    return text::GetSectionListItem("REPORTS.CustomServiceReport", "IDWeekDay",
                                    weekday == 0 ? 6 : static_cast<int>(weekday) - 1);
}

std::string CReportSchedule::GetMonthName(uint32_t month) {
    if (month > 11) return std::string();
    return text::GetTranslatedText("IDMessageCTraceUtilityCpp" + std::to_string(23 + month));
}

std::string CReportSchedule::GetDescription() const {
    std::string period;
    switch (PeriodKind()) {
        case kDaily:
            period = text::GetSectionTextWithoutLastWord(kSection, "IDDaily") + " " + TimeText(dailyTime) + " ";
            break;
        case kWeekly:
            // text section: REPORTS.Schedule
            period = Word("IDWeekly", 0) + " " + GetWeekdayName(weekday) + " " + Word("IDWeekly", 2) + " " +
                     TimeText(weeklyTime);
            break;
        case kMonthly: {
            DateParts p;
            const std::string day = SplitScheduleTime(monthlyTime, p) ? std::to_string(p.day) : std::string();
            // text section: REPORTS.Schedule
            period = Word("IDMonthly", 0) + " " + Word("IDMonthly", 1) + " " + day + ". " + Word("IDMonthly", 3) + " " +
                     TimeText(monthlyTime);
            break;
        }
        case kNextDay: {
            DateParts p;
            std::string date;
            if (SplitScheduleTime(onceTime, p)) {
                const std::string month = GetMonthName(static_cast<uint32_t>(p.month - 1));
                if (!month.empty()) date = month + " " + std::to_string(p.day) + ",";
            }
            period = Word("IDNextDay", 0) + " " + Word("IDNextDay", 1) + " " + date + " " + Word("IDNextDay", 3) + " " +
                     TimeText(onceTime);
            break;
        }
        default:
            return GetActionText();
    }
    std::string action = GetActionText();
    // The action and the period are two phrases: one blank between them.
    if (!action.empty() && action.back() != ' ') action += ' ';
    return action + Cut(period, 255);
}

bool CReportSchedule::IsSameSchedule(const CReportSchedule& o) const {
    const ReportCriteria &a = criteria, &b = o.criteria;
    if (Action() != o.Action() || texts != o.texts || PeriodKind() != o.PeriodKind()) return false;
    if (a.ReportType() != b.ReportType() || a.SpareByte() != b.SpareByte() || a.word4 != b.word4 ||
        a.word5 != b.word5 || a.word6 != b.word6 || a.word3 != b.word3 || a.word1 != b.word1 || a.word2 != b.word2)
        return false;
    switch (PeriodKind()) {
        case kDaily:
            return SameClock(dailyTime, o.dailyTime);
        case kWeekly:
            return weekday == o.weekday && SameClock(weeklyTime, o.weeklyTime);
        case kMonthly:
            return SameClock(monthlyTime, o.monthlyTime);
        case kNextDay:
            return SameClock(onceTime, o.onceTime);
        default:
            return true;
    }
}

// ---------------------------------------------------------------- the schedule file

std::string CRaduradDoc::ReportSchedulesPath() {
    return GetDataFilePath("Reports/ReportSchedules.bin");
}

uint32_t CRaduradDoc::NextReportScheduleId() {
    return g_nextReportScheduleId.load();
}

uint32_t CRaduradDoc::TakeNextReportScheduleId() {
    return g_nextReportScheduleId.fetch_add(1);
}

bool CRaduradDoc::LoadReportSchedules() {
    m_reportSchedulesStarted = true;
    g_nextReportScheduleId.store(0);
    const std::string path = ReportSchedulesPath();
    // What a save killed in an earlier session left beside the file goes.
    platform::removeStaleTemporaries(path);
    std::vector<uint8_t> bytes;
    if (!platform::pathTaken(path)) return false;
    if (!platform::readFile(path, bytes, kMaxScheduleFile)) {
        // A file that cannot be read (too large, no permission, not a file)
        // is never written over: it is set aside, or, when even that fails,
        // left in place and the schedules are not saved this session.
        const std::string reason = ::platform::readFailureText(errno);
        const std::string aside = platform::setAside(path);
        if (aside.empty()) {
            m_reportSchedulesStarted = false;
            ShowBox(text::FormatTranslatedText("IDMsgReportSchedulesKept", {" (" + reason + ")", path}));
        } else {
            ShowBox(text::FormatTranslatedText("IDMsgReportSchedulesUnreadable", {reason, aside}));
        }
        return false;
    }
    ScheduleArchiveReader ar(bytes);
    std::vector<CReportSchedule> list;
    try {
        // The count is the next id, even when the entries then fail.
        const uint32_t count = ar.U32();
        g_nextReportScheduleId.store(count);
        if (count > ar.Left() / kMinReportEntrySize) throw ScheduleFileError("a count larger than the file");
        for (uint32_t i = 0; i < count; ++i) {
            CReportSchedule s;
            SerializeReportSchedule(ar, s);
            list.push_back(s);
        }
        m_schedules->SetReportSchedules(std::move(list));
        return true;
    } catch (const ScheduleFileError&) {
        // The entries read before the damage stay in the list. The file is
        // set aside rather than deleted, so the next save cannot destroy
        // what it still holds.
        m_schedules->SetReportSchedules(std::move(list));
        const std::string aside = platform::setAside(path);
        if (aside.empty()) {
            m_reportSchedulesStarted = false;
            ShowBox(text::FormatTranslatedText("IDMsgReportSchedulesKept", {"", path}));
        } else {
            ShowBox(text::GetTranslatedText("IDMsgReportSchedulesDamaged") + "\n" + aside);
        }
        return false;
    }
}

bool CRaduradDoc::SaveReportSchedules() {
    const std::string path = ReportSchedulesPath();
    const std::string folder = path.substr(0, path.rfind('/'));
    // The ids are renumbered to the list positions, in the document's list too.
    const std::vector<CReportSchedule> list = m_schedules->RenumberReportSchedules();
    ScheduleArchiveWriter ar;
    ar.U32(static_cast<uint32_t>(list.size()));
    for (const CReportSchedule& s : list) SerializeReportSchedule(ar, s);
    if (!platform::makeDirs(folder)) return false;
    return platform::writeFileAtomic(path, std::span<const uint8_t>(ar.Bytes()), 0600);
}

// ---------------------------------------------------------------- running a due schedule

void CRaduradDoc::SetReportScheduleRunner(ReportScheduleRunner runner) {
    std::lock_guard<std::mutex> lock(g_runnerLock);
    Runner() = std::move(runner);
}

void CRaduradDoc::PostScheduledReport(uintptr_t scheduleCopy) {
    std::shared_ptr<CReportSchedule> copy(reinterpret_cast<CReportSchedule*>(scheduleCopy));
    if (!copy) return;
    const std::weak_ptr<int> alive = m_alive;
    const auto hand = [this, copy] { QueueScheduledReport(reinterpret_cast<uintptr_t>(new CReportSchedule(*copy))); };
    if (QueueMainLoopJob([alive, hand] {
            if (alive.lock()) hand();
        }))
        return;
    hand();
}

void CRaduradDoc::QueueScheduledReport(uintptr_t scheduleCopy) {
    auto* copy = reinterpret_cast<CReportSchedule*>(scheduleCopy);
    if (!copy) return;
    // The job owns the copy from here on, whatever becomes of it.
    PostSharedWork(
        [](CRaduradDoc* doc, uintptr_t parameter) {
            std::unique_ptr<CReportSchedule> owned(reinterpret_cast<CReportSchedule*>(parameter));
            ReportScheduleRunner runner;
            {
                std::lock_guard<std::mutex> lock(g_runnerLock);
                runner = Runner();
            }
            // Its calls to the user-interface thread wait for the main loop.
            ScheduledJobScope scheduled;
            if (runner && doc) runner(*doc, std::move(owned));
        },
        scheduleCopy);
}

void RunReportJob(CRaduradDoc* doc, std::unique_ptr<ReportJob> job) {
    if (!doc || !job) return;
    if (!CRaduradDoc::WaitForWindow(false)) return;
    CDocOperationScope scope(*doc, false);
    const std::string failure = FailureTextOf([&] {
        if (job->run) job->run(job->argument);
    });
    if (failure.empty()) {
        scope.Dismiss();
        return;
    }
    doc->ShowWorkerMessage(failure, mb::kIconError);
}

}  // namespace radurad
