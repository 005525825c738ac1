// The Reports tab's schedule area: the list of report schedules with their
// period and output options. The page keeps it filled and hands its
// schedules back to the document at every validation, but never shows it.
#include "console/reports/page/report_page.h"

#include "console/document/raduraddoc.h"
#include "console/schema/validate_params.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/shell/port_usage.h"
#include "console/common/shell_text.h"
#include "console/text/text_lookup.h"

#include "platform/registry.h"
#include "console/common/registry_profile.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace reports {

using radurad::CReportSchedule;
namespace mb = radurad::mb;

namespace {

// Section name used two ways: GuiKey appends it to the application's registry key for the
// integers, while ReadText and WriteText hand it to the application profile for the strings.
constexpr const char* kGuiSection = "Settings\\GUI";
// The "ScheduleOptions" value is this base plus the period choice, so choice 2 is stored as 1602.
// Changing the base makes LoadProfile drop values already saved.
constexpr int kFirstPeriodRadio = 1600;
constexpr size_t kTextMax = 260;

// Texts of the schedule record.
enum ScheduleText { kPrinter = 0, kTemplate = 1, kReportName = 2, kExportFile = 3, kMailAddress = 4 };

// The key is opened afresh for each integer. When the open fails, ReadInt falls back to its
// default and WriteInt silently stores nothing.
bool GuiKey(platform::RegKey& key) {
    const std::string path =
        std::string("Software\\") + radurad::kAppRegistryRoot + "\\" + radurad::kAppName + "\\" + kGuiSection;
    return platform::RegKey::open(platform::RegRoot::CurrentUser, path, key, true) == platform::RegResult::Ok;
}

// The unsigned registry value is read back as signed, so a -1 written by WriteInt, stored as
// 0xFFFFFFFF, returns as -1.
int ReadInt(const char* name, int def) {
    platform::RegKey key;
    if (!GuiKey(key)) return def;
    uint32_t v = 0;
    return key.getDword(name, v) == platform::RegResult::Ok ? static_cast<int32_t>(v) : def;
}

void WriteInt(const char* name, int value) {
    platform::RegKey key;
    if (GuiKey(key)) key.setDword(name, static_cast<uint32_t>(value));
}

std::string ReadText(const char* name) {
    return radurad::AppProfile().GetProfileString(kGuiSection, name, std::string());
}

void WriteText(const char* name, const std::string& text) {
    radurad::AppProfile().WriteProfileString(kGuiSection, name, text.c_str());
}

// Limits a text to 260 bytes before it goes into a schedule record; a text of exactly 260 passes
// unchanged.
std::string Cut(const std::string& text) {
    return text.size() > kTextMax ? text.substr(0, kTextMax) : text;
}

// The folder of an export file as the profile keeps it: the full path of
// the text without its last part; false when it cannot be resolved.
bool ExportFolderOf(const std::string& text, std::string& folder) {
    // An empty path counts as a success with an empty folder, so WriteProfile overwrites the saved
    // "ExportDir" instead of keeping the old one.
    if (text.empty()) {
        folder.clear();
        return true;
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(text, ec);
    if (ec) return false;
    // canonical() needs the folder to exist. For a missing folder this returns false, and
    // WriteProfile then leaves the stored "ExportDir" as it was.
    const std::filesystem::path resolved = std::filesystem::canonical(full.parent_path(), ec);
    if (ec) return false;
    folder = resolved.string();
    // The closing slash lets a saved folder survive the next round: LoadProfile puts "/tmp/out/"
    // into exportPath, and its parent_path() is "/tmp/out" again. Without the slash, each save
    // would drop one more level. The root already ends in a slash and gets no second one.
    if (folder.empty() || folder.back() != '/') folder += '/';
    return true;
}

// Maps the criteria dialog's report number to a template stem. Number 1 has two templates, told
// apart by the group-by selection, with the by-port one used when there is no dialog or no
// group-by control. Unknown numbers, including the -1 passed for a missing dialog, share the stem
// of 13.
const char* TemplateStem(int32_t number, const CReportCriteriaDlg* dialog) {
    switch (number) {
        case 0:
            return "mbx_info";
        case 1:
            return dialog && dialog->HasControl(criteria_id::kGroupBy) && dialog->GroupBySelection() == 0
                       ? "call_account_mbx"
                       : "call_account_port";
        case 2:
            return "port_usage";
        case 3:
            return "hdd_usage";
        case 4:
            return "mbx_usage";
        case 5:
            return "fax_call";
        case 6:
            return "call_handling";
        case 7:
            return "custom_service";
        case 8:
            return "msg_status";
        case 9:
            return "subs_setup";
        case 10:
            return "security_info";
        case 11:
            return "h_statistics";
        case 12:
            return "email";
        case 13:
            return "mbx_assign";
        case 14:
            return "cos_assign";
        case 15:
            return "sys_service";
        default:
            return "mbx_assign";
    }
}

}  // namespace

// ---------------------------------------------------------------- profile

void CTabReportPage::LoadProfile() {
    const int stored = ReadInt("Report", 0);
    // A stored index outside the current kinds becomes -1, meaning no selection; the methods that
    // index m_items test for this before they do so.
    m_selection = stored >= 0 && stored < KindCount() ? stored : -1;
    m_shownKind = m_selection;
    // The default 0 lies outside 1600 to 1603, so a missing value gives choice -1, as a damaged
    // one does. GetSchedulePeriodKind later turns -1 into kind 1.
    const int options = ReadInt("ScheduleOptions", 0);
    m_area.periodChoice =
        options >= kFirstPeriodRadio && options <= kFirstPeriodRadio + 3 ? options - kFirstPeriodRadio : -1;
    const int day = ReadInt("WeekDay", -1);
    m_area.weekDay = day >= 0 && day < static_cast<int>(m_area.weekDays.size()) ? day : -1;
    m_area.print = ReadInt("Print", 0) != 0;
    m_area.exportFile = ReadInt("Export", 0) != 0;
    m_area.email = ReadInt("Email", 0) != 0;
    const std::string printer = ReadText("Printer");
    // An empty stored printer leaves the area's current one in place, whereas the export path and
    // mail address below are replaced even by empty texts.
    if (!printer.empty()) m_area.printer = printer;
    m_area.exportPath = ReadText("ExportDir");
    m_area.emailAddress = ReadText("EmailAddress");
}

void CTabReportPage::WriteProfile() {
    // Values of -1 mean nothing chosen and are not written for the report, the period and the
    // weekday, so the previously saved choice stays in the profile.
    if (m_selection != -1) WriteInt("Report", m_selection);
    if (m_area.periodChoice >= 0) WriteInt("ScheduleOptions", kFirstPeriodRadio + m_area.periodChoice);
    if (m_area.weekDay >= 0) WriteInt("WeekDay", m_area.weekDay);
    WriteInt("Print", m_area.print ? 1 : 0);
    WriteText("Printer", m_area.printer);
    WriteInt("Export", m_area.exportFile ? 1 : 0);
    std::string folder;
    // Only the folder of the export path is kept, not the file name, so the next LoadProfile
    // starts with a path ending in a slash.
    if (ExportFolderOf(m_area.exportPath, folder)) WriteText("ExportDir", folder);
    WriteInt("Email", m_area.email ? 1 : 0);
    WriteText("EmailAddress", m_area.emailAddress);
}

bool CTabReportPage::ApplyPageData() {
    // Storing fails only without a document. Returning here therefore keeps the profile unwritten
    // and also guards the use of m_doc below.
    if (!StoreSchedulesToDocument()) return false;
    WriteProfile();
    radurad::DumpPortUsageForDebug(m_doc->IsConnected(), [this](const std::string& text) { ShowFailure(text); });
    return true;
}

// ---------------------------------------------------------------- schedules and the document

void CTabReportPage::LoadSchedules() {
    if (!m_doc) return;
    CopySchedulesFromDocument();
    m_area.rows.clear();
    // Rows are made in list order, so row i shows m_schedules[i]. Adding, deleting, changing and
    // checking all address both lists by the same index and rely on this.
    for (const CReportSchedule& s : m_schedules) AppendRow(s);
}

// The list is emptied first, so without a document, or when the document hands over no list, the
// page ends up with no schedules rather than stale ones.
void CTabReportPage::CopySchedulesFromDocument() {
    m_schedules.clear();
    if (!m_doc) return;
    if (auto list = m_doc->Schedules().CopyReportSchedules()) m_schedules = std::move(*list);
}

bool CTabReportPage::StoreSchedulesToDocument() {
    if (!m_doc) return false;
    // The document's list is replaced only after an edit on the page. Since the flag is then
    // cleared, repeated validations without new edits leave the document's list alone.
    if (m_schedulesEdited) m_doc->Schedules().SetReportSchedules(m_schedules);
    m_schedulesEdited = false;
    // The schedule runner is started only when a document is created or
    // opened: a list that gains a schedule after the runner has ended
    // starts none.
    return true;
}

// Gives the one text shown in a row's destination column. Kinds with several outputs show just one
// of them: 13 (printer and file) and 14 (printer and mail) show the printer, 15 (file and mail)
// the address, 16 (all three) the file.
std::string CTabReportPage::DestinationOf(const CReportSchedule& s) {
    switch (s.reportKind) {
        case 10:
        case 13:
        case 14:
            return s.texts[kPrinter];
        case 11:
        case 16:
            return s.texts[kExportFile];
        case 12:
        case 15:
            return s.texts[kMailAddress];
        default:
            return {};
    }
}

// Refuses the names "Printers" and "Add Printer", which are not printers that can be stored in a
// schedule. The comparison is exact, including case.
bool CTabReportPage::IsSelectablePrinter(const std::string& displayName) {
    return !displayName.empty() && displayName != "Printers" && displayName != "Add Printer";
}

void CTabReportPage::OnBrowsePrinter() {
    if (!m_choosers.choosePrinter) return;
    const std::string name = m_choosers.choosePrinter();
    if (name.empty() || !IsSelectablePrinter(name)) return;
    std::vector<std::string>& printers = m_area.printers;
    // The "None" placeholder leaves the list as soon as a real printer is chosen;
    // FillScheduleFromPage refuses "None" as a destination.
    printers.erase(std::remove(printers.begin(), printers.end(), std::string("None")), printers.end());
    printers.push_back(name);
    m_area.printer = name;
}

void CTabReportPage::OnBrowseExportFile() {
    if (!m_choosers.chooseExportFile) return;
    const std::string path = m_choosers.chooseExportFile();
    if (!path.empty()) m_area.exportPath = path;
}

void CTabReportPage::OnEmailServerSettings() {
    if (m_choosers.emailServerSettings) m_choosers.emailServerSettings();
}

void CTabReportPage::OnReportScheduler() {
    if (!m_doc || !m_choosers.reportScheduler) return;
    // The scheduler works on a local tree. The document's options are replaced, and the document
    // marked modified, only when it returns true, so cancelling changes neither.
    CParametersTree tree = m_doc->ReportOptions().printOptions;
    if (!m_choosers.reportScheduler(tree, text::GetSectionText("REPORTS", "IDPrintScheduleTitle"))) return;
    m_doc->ReportOptions().printOptions = std::move(tree);
    m_doc->SetModifiedFlag(true);
}

void CTabReportPage::AppendRow(const CReportSchedule& s) {
    ScheduleAreaControls::Row row;
    row.report = s.texts[kReportName];
    row.description = s.GetDescription();
    row.destination = DestinationOf(s);
    // A nonzero firstWord is the row's check mark; OnScheduleItemChanged writes it back when the
    // user toggles the row.
    row.checked = s.firstWord != 0;
    m_area.rows.push_back(std::move(row));
}

// ---------------------------------------------------------------- the area's values

int CTabReportPage::GetScheduleAction() const {
    // Each output sets one bit: print 1, file 2, mail 4. Print with mail gives 5, and kActions[5]
    // is 14. The table is not in numeric order, since mail alone (index 4) is 12 while print with
    // file (index 3) is 13. Index 0 gives 1, which FillScheduleFromPage refuses as no output.
    const int bits = (m_area.print ? 1 : 0) | (m_area.exportFile ? 2 : 0) | (m_area.email ? 4 : 0);
    static constexpr int kActions[8] = {1, 10, 11, 13, 12, 14, 15, 16};
    return kActions[bits];
}

int CTabReportPage::GetSchedulePeriodKind() const {
    // Choices 0 to 3 become kinds 1 to 4. No choice (-1) is treated like the first one.
    return m_area.periodChoice >= 0 && m_area.periodChoice <= 3 ? m_area.periodChoice + 1 : 1;
}

void CTabReportPage::GetReportTemplateName(std::string& name) const {
    // Without a valid selection the name is left as the caller passed it, so callers must start
    // from a text they can accept unchanged.
    if (m_selection < 0 || m_selection >= KindCount()) return;
    const CReportCriteriaDlg* dialog = m_items[static_cast<size_t>(m_selection)].Criteria();
    name = std::string(TemplateStem(dialog ? dialog->ReportNumber() : -1, dialog)) + ".rpt";
}

std::string CTabReportPage::GetDefaultExportFile() const {
    std::string name;
    GetReportTemplateName(name);
    // Swaps the template's extension for a PDF one: "fax_call.rpt" becomes "fax_call.pdf" in the
    // Reports folder.
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.resize(dot);
    return radurad::GetProgramFilePath("Reports") + "/" + name + ".pdf";
}

// Accepts a path with a folder part, a file name and one of five extensions in lower case.
// "/tmp/out/" fails because nothing follows the slash, and "/tmp/a.PDF" because of its case.
bool CTabReportPage::IsValidExportFile(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 >= path.size()) return false;
    const std::string last = path.substr(slash + 1);
    const size_t dot = last.rfind('.');
    if (dot == std::string::npos) return false;
    const std::string ext = last.substr(dot + 1);
    if (ext != "pdf" && ext != "doc" && ext != "rtf" && ext != "xls" && ext != "rpt") return false;
    const std::string folder = path.substr(0, slash);
    // Only the folder has to exist, not the file. For "/a.pdf" the part before the slash is empty
    // and stands for the root.
    return access(folder.empty() ? "/" : folder.c_str(), F_OK) == 0;
}

// True means all mailboxes, with both texts empty. False covers a chosen range, returned in the
// texts, as well as a bad index, a hidden dialog and one without a range, which leave the texts
// empty. A caller must not take false alone as a usable range.
bool CTabReportPage::GetEntryMailboxRange(int index, std::string& first, std::string& last) const {
    first.clear();
    last.clear();
    if (index < 0 || index >= KindCount()) return false;
    const CReportCriteriaDlg* dialog = m_items[static_cast<size_t>(index)].Criteria();
    if (!dialog || !dialog->IsVisible() || !dialog->Layout().mailboxRange) return false;
    if (dialog->AllMailboxesChosen()) return true;
    if (dialog->RangeChosen()) {
        first = dialog->FirstText().substr(0, 16);
        last = dialog->LastText().substr(0, 16);
    }
    return false;
}

bool CTabReportPage::CheckMailboxRange(const std::string& first, const std::string& last) {
    CValidateParams& validator = GetValidateParams();
    for (const std::string* text : {&first, &last}) {
        // The result tests true when it holds an error. The first bad number shows its text and
        // ends the check, so the user sees one message at a time.
        if (schema::ValidateResult error = validator.CheckMailboxNumber(*text, nullptr, false, false)) {
            Box(error->text, mb::kOk);
            return false;
        }
    }
    // Compared as numbers, not as text: 99 to 100 is accepted although "99" sorts after "100".
    // Equal ends are allowed and give a range of one mailbox.
    if (std::atoll(last.c_str()) < std::atoll(first.c_str())) {
        Box(radurad::T("IDMsgTabReportPage_cpp33"), mb::kOk);
        return false;
    }
    return true;
}

// Writes the selected report's criteria into the schedule's block, touching only the fields the
// dialog's layout offers. False means no selection or a range that CheckMailboxRange has already
// reported to the user.
bool CTabReportPage::FillScheduleCriteria(radurad::ReportCriteria& block) {
    if (m_selection < 0 || m_selection >= KindCount()) return false;
    const CReportCriteriaDlg* dialog = m_items[static_cast<size_t>(m_selection)].Criteria();
    const int32_t number = dialog ? dialog->ReportNumber() : -1;
    // The report type byte names the report by its number, as the scheduled
    // run reads it.
    block.byte2 = static_cast<uint8_t>(number < 0 ? kTypeMailboxAssignment : number);
    if (!dialog) return true;
    if (dialog->Layout().mailboxRange) {
        std::string first, last;
        const bool all = GetEntryMailboxRange(m_selection, first, last);
        // With all mailboxes chosen, word4 and word5 keep what the block had and word6 is 1; with
        // a range, the two words hold its ends and word6 is 0.
        if (!all) {
            if (!CheckMailboxRange(first, last)) return false;
            block.word4 = static_cast<uint32_t>(std::atol(first.c_str()));
            block.word5 = static_cast<uint32_t>(std::atol(last.c_str()));
        }
        block.word6 = all ? 1 : 0;
    }
    if (dialog->Layout().viewComboId != 0) block.word1 = dialog->ViewSelection() == 1 ? 1 : 0;
    // This has to follow the range part, because it sets word6 to 1 whatever that part stored
    // there.
    if (dialog->Layout().rule == CriteriaRule::kAccountByPort) {
        block.word2 = 1;
        block.word6 = 1;
    }
    return true;
}

// Builds a schedule from the area's values. False can come after some fields are already filled,
// so callers pass a fresh record and drop it on failure. Refused outputs and ranges are reported
// in a box here or in CheckMailboxRange.
bool CTabReportPage::FillScheduleFromPage(CReportSchedule& s) {
    if (m_selection < 0 || m_selection >= KindCount()) return false;
    const std::string& name = m_items[static_cast<size_t>(m_selection)].name;
    s.texts[kReportName] = name.empty() ? text::GetSectionText("REPORTS.Schedule", "IDScheduleListReport") : name;
    const int action = GetScheduleAction();
    s.reportKind = static_cast<uint32_t>(action);
    if (action == 1) {
        Box(radurad::T("IDMsgTabReportPage_cpp5"), mb::kOk | mb::kIconWarning);
        return false;
    }
    // Splits the action back into its outputs. 16 belongs to all three groups, while 10, 11 and 12
    // belong to one each.
    const bool printer = action == 10 || action == 13 || action == 14 || action == 16;
    const bool exportFile = action == 11 || action == 13 || action == 15 || action == 16;
    const bool mail = action == 12 || action == 14 || action == 15 || action == 16;
    // Unused outputs must stay blank, because IsNewSchedule compares all texts and a leftover
    // address would make an equal schedule look new.
    s.texts[kPrinter].clear();
    s.texts[kExportFile].clear();
    s.texts[kMailAddress].clear();
    if (printer) {
        s.texts[kPrinter] = Cut(m_area.printer);
        // The placeholder is tested both as the fixed word and as its translated text, since
        // either can stand in the printer field.
        if (s.texts[kPrinter] == "None" || s.texts[kPrinter] == text::GetSectionText("PARAMETERS", "IDNone")) {
            Box(radurad::T("IDMsgTabReportPage_cpp6"), mb::kOk | mb::kIconWarning);
            return false;
        }
    }
    // A file as the only output must pass IsValidExportFile. Together with another output, an
    // empty path is replaced by the default file, which is also put back into the area.
    if (action == 11) {
        if (!IsValidExportFile(m_area.exportPath)) {
            Box(radurad::T("IDMsgTabReportPage_cpp7"), mb::kOk | mb::kIconWarning);
            return false;
        }
        s.texts[kExportFile] = Cut(m_area.exportPath);
    } else if (exportFile) {
        if (m_area.exportPath.empty()) m_area.exportPath = GetDefaultExportFile();
        s.texts[kExportFile] = Cut(m_area.exportPath);
    }
    if (mail) {
        s.texts[kMailAddress] = Cut(m_area.emailAddress);
        if (s.texts[kMailAddress].empty()) {
            Box(radurad::T("IDMsgTabReportPage_cpp8"), mb::kOk | mb::kIconWarning);
            return false;
        }
    }
    GetReportTemplateName(s.texts[kTemplate]);
    // This is the last step that can refuse the page, so a refused page uses up no id from the
    // document.
    if (!FillScheduleCriteria(s.criteria)) return false;
    s.SetPeriodKind(static_cast<uint16_t>(GetSchedulePeriodKind()));
    // The document's next id follows the ids of the schedules it loaded: the
    // schedule runner tells the list's schedules apart by their ids.
    s.id = radurad::CRaduradDoc::TakeNextReportScheduleId();
    // Only the time of the chosen period is copied. If the area's value is not valid, the record
    // keeps the time it was created with.
    switch (s.PeriodKind()) {
        case CReportSchedule::kDaily:
            if (m_area.dailyTime.IsValid()) s.dailyTime = m_area.dailyTime;
            break;
        case CReportSchedule::kWeekly:
            if (m_area.weeklyTime.IsValid()) s.weeklyTime = m_area.weeklyTime;
            // No weekday chosen (-1) is stored as day 0, which keeps the unsigned field from
            // wrapping to a huge number.
            s.weekday = m_area.weekDay >= 0 ? static_cast<uint32_t>(m_area.weekDay) : 0;
            break;
        case CReportSchedule::kMonthly:
            // The whole part comes from the date and the fraction from the time: a date of 45000.5
            // and a time of 2.25 give 45000.25. Both must be valid, or the monthly time stays
            // untouched.
            if (m_area.monthlyDate.IsValid() && m_area.monthlyTime.IsValid())
                s.monthlyTime = {radurad::ScheduleTime::kValid,
                                 static_cast<double>(static_cast<int64_t>(m_area.monthlyDate.value)) +
                                     (m_area.monthlyTime.value - static_cast<int64_t>(m_area.monthlyTime.value))};
            break;
        case CReportSchedule::kNextDay:
            // Date and time are joined as for the monthly period, but into onceTime.
            if (m_area.nextDayDate.IsValid() && m_area.nextDayTime.IsValid())
                s.onceTime = {radurad::ScheduleTime::kValid,
                              static_cast<double>(static_cast<int64_t>(m_area.nextDayDate.value)) +
                                  (m_area.nextDayTime.value - static_cast<int64_t>(m_area.nextDayTime.value))};
            break;
    }
    return true;
}

// Compares the candidate with each schedule in the page's list, including edits not yet stored in
// the document. The check mark does not count either, so a schedule that differs only in being
// switched off is still a duplicate.
bool CTabReportPage::IsNewSchedule(const CReportSchedule& schedule) const {
    // The same report, outputs, criteria and period at the same time: the
    // id and the times of the periods not in use do not count.
    auto same = [](const CReportSchedule& a, const CReportSchedule& b) {
        if (a.reportKind != b.reportKind || a.texts != b.texts || a.PeriodKind() != b.PeriodKind() ||
            !(a.criteria == b.criteria))
            return false;
        switch (a.PeriodKind()) {
            case CReportSchedule::kDaily:
                return a.dailyTime == b.dailyTime;
            case CReportSchedule::kWeekly:
                return a.weeklyTime == b.weeklyTime && a.weekday == b.weekday;
            case CReportSchedule::kMonthly:
                return a.monthlyTime == b.monthlyTime;
            case CReportSchedule::kNextDay:
                return a.onceTime == b.onceTime;
            default:
                return true;
        }
    };
    for (const CReportSchedule& s : m_schedules)
        if (same(s, schedule)) return false;
    return true;
}

void CTabReportPage::OnAddSchedule() {
    CReportSchedule schedule;
    if (!FillScheduleFromPage(schedule)) return;
    if (!IsNewSchedule(schedule)) {
        Box(radurad::T("IDMsgTabReportPage_cpp4"), mb::kOk | mb::kIconWarning);
        return;
    }
    // The list and the rows grow together at the end, which keeps their indexes equal. The
    // document receives the new schedule at the next StoreSchedulesToDocument.
    m_schedules.push_back(schedule);
    m_schedulesEdited = true;
    AppendRow(schedule);
}

// The mark only decides whether the user is asked at all; what gets deleted are the given rows.
// Without a mark a hint appears, unless the list is empty.
void CTabReportPage::OnDeleteSchedule(const std::vector<int>& rows, int mark) {
    if (mark < 0 || mark >= static_cast<int>(m_area.rows.size())) {
        if (!m_area.rows.empty()) Box(radurad::T("IDMsgTabReportPage_cpp15"), mb::kOk | mb::kIconWarning);
        return;
    }
    if (Box(radurad::T("IDMsgTabReportPage_cpp16"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) return;
    std::vector<int> ids = rows;
    // Deleting from the highest index down keeps the remaining ones valid: for rows 1 and 3, row 3
    // goes first and row 1 has not moved. In rising order, removing 1 would shift the old row 4
    // into place 3.
    std::sort(ids.rbegin(), ids.rend());
    // A row given twice would otherwise delete its neighbour too, since the next row moves into
    // the freed place.
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    for (int id : ids) {
        if (id < 0 || id >= static_cast<int>(m_area.rows.size())) continue;
        m_area.rows.erase(m_area.rows.begin() + id);
        if (id < static_cast<int>(m_schedules.size())) m_schedules.erase(m_schedules.begin() + id);
    }
    // Renumbers words[0] from 0 after the removal, so that it matches each schedule's new position
    // without gaps.
    for (size_t i = 0; i < m_schedules.size(); ++i) m_schedules[i].words[0] = static_cast<uint16_t>(i);
    m_schedulesEdited = true;
}

void CTabReportPage::OnApplyScheduleChange(const std::vector<int>& rows, int mark) {
    if (mark < 0 || mark >= static_cast<int>(m_area.rows.size())) {
        if (!m_area.rows.empty()) Box(radurad::T("IDMsgTabReportPage_cpp17"), mb::kOk | mb::kIconWarning);
        return;
    }
    if (Box(radurad::T("IDMsgTabReportPage_cpp18"), mb::kYesNo | mb::kIconQuestion) != mb::kIdYes) return;
    if (rows.empty()) return;
    // Only the first of the given rows is changed, even when several are selected. It must exist
    // in both lists, as both are written below.
    const int row = rows.front();
    if (row < 0 || row >= static_cast<int>(m_schedules.size()) || row >= static_cast<int>(m_area.rows.size())) return;
    CReportSchedule schedule;
    if (!FillScheduleFromPage(schedule)) return;
    // The old version of the row is still in the list during this check, so applying values
    // identical to it is answered as a duplicate.
    if (!IsNewSchedule(schedule)) {
        Box(radurad::T("IDMsgTabReportPage_cpp4"), mb::kOk | mb::kIconWarning);
        return;
    }
    ScheduleAreaControls::Row& shown = m_area.rows[static_cast<size_t>(row)];
    shown.report = schedule.texts[kReportName];
    shown.description = schedule.GetDescription();
    shown.destination = DestinationOf(schedule);
    if (schedule.firstWord != 0) shown.checked = true;
    m_schedules[static_cast<size_t>(row)] = schedule;
    m_schedulesEdited = true;
}

void CTabReportPage::OnScheduleItemChanged(int row, bool checked) {
    // Each list is checked against its own size, so a row number outside either one is ignored
    // there.
    if (row >= 0 && row < static_cast<int>(m_schedules.size())) {
        m_schedules[static_cast<size_t>(row)].firstWord = checked;
        m_schedulesEdited = true;
    }
    if (row >= 0 && row < static_cast<int>(m_area.rows.size())) m_area.rows[static_cast<size_t>(row)].checked = checked;
}

void CTabReportPage::OnEmailReportCheck() {
    // Ticking mail also ticks the file output, which turns the action from 12 into 15. Unticking
    // mail leaves the file output on.
    if (m_area.email) m_area.exportFile = true;
}

}  // namespace reports
