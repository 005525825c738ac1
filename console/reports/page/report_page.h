// The Reports tab page without its widgets: the list of registered report
// kinds with each kind's criteria dialog, the one dialog shown for the
// selected kind, report generation (the interactive show command and the
// windowless run of a scheduled job) and the schedule area
// (report_schedule_area.cpp), which the page keeps filled but never shows.
#pragma once

#include "console/reports/page/criteria_dialogs.h"
#include "console/reports/report_kinds.h"
#include "console/document/report_request.h"
#include "console/shell/view_logic.h"
#include "console/document/schedules.h"
#include "outside/templates/paramtree.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace radurad {
class CRaduradDoc;
class MessageBoxService;
}  // namespace radurad

namespace reports {

// One entry of the kind list: the kind's position in the global kind list
// and its criteria dialog (null when the kind registered none).
struct ReportKindItem {
    int32_t kindIndex = -1;
    std::unique_ptr<CriteriaDialog> dialog;
    std::string name;
    // The dialog as a criteria dialog of ours (null otherwise).
    CReportCriteriaDlg* Criteria() const { return dynamic_cast<CReportCriteriaDlg*>(dialog.get()); }
};

// One entry of the criteria table: a report number, its name and dialog, and
// the kind that makes its report.
struct CCriteriaDialogEntry {
    CReportCriteriaDlg* dialog = nullptr;
    int32_t reportNumber = -1;
    std::string name;
    int32_t kindIndex = -1;
};

// What the schedule area's controls hold (they are never shown).
struct ScheduleAreaControls {
    int periodChoice = -1;  // 0 to 3: daily, weekly, monthly, next day; -1 none
    std::vector<std::string> weekDays;
    int weekDay = -1;
    std::vector<std::string> printers;
    std::string printer;
    bool print = false;
    bool exportFile = false;
    std::string exportPath;
    bool email = false;
    std::string emailAddress;
    radurad::ScheduleTime dailyTime, weeklyTime, monthlyDate, monthlyTime, nextDayDate, nextDayTime;
    // The list rows: report name, description, destination, checked.
    struct Row {
        std::string report, description, destination;
        bool checked = false;
    };
    std::vector<Row> rows;
};

// The windows the schedule area's buttons open, given by the window layer:
// the printer chooser (the chosen printer's name, empty when none), the
// export file chooser (the path, empty when none), the mail server
// settings, and the report scheduler dialog (edits the tree under the
// caption suffix; true after OK, the tree then holding the edited values).
struct ScheduleAreaChoosers {
    std::function<std::string()> choosePrinter;
    std::function<std::string()> chooseExportFile;
    std::function<void()> emailServerSettings;
    std::function<bool(CParametersTree& tree, const std::string& captionSuffix)> reportScheduler;
};

class CTabReportPage : public radurad::ITabPage {
public:
    // doc: the active document (null: none; the page then shows
    // "IDMsgTabReportPage_cpp1" once and stays usable). connectionState: the
    // main frame's state (1: off line with a parameter file); empty: the
    // document's own.
    CTabReportPage(radurad::CRaduradDoc* doc, radurad::MessageBoxService* boxes,
                   std::function<int32_t()> connectionState = {});
    ~CTabReportPage() override;
    CTabReportPage(const CTabReportPage&) = delete;
    CTabReportPage& operator=(const CTabReportPage&) = delete;

    radurad::CRaduradDoc* Document() const { return m_doc; }

    // Builds the kind list with each kind's criteria dialog, takes the stored
    // selection and schedule-area values and shows the selected kind's dialog.
    void OnInitDialog();
    bool IsInitialised() const { return m_initialised; }

    // ---- the kind list
    int KindCount() const { return static_cast<int>(m_items.size()); }
    const ReportKindItem& KindItem(int index) const { return m_items.at(static_cast<size_t>(index)); }
    int Selection() const { return m_selection; }
    // The user's choice in the kind list, then its selection-change handling.
    void SelectKind(int index);
    void OnSelchangeReport();
    int ShownKind() const { return m_shownKind; }
    // The criteria dialog shown now (null: none).
    CReportCriteriaDlg* ShownDialog() const;

    // ---- the criteria table
    // Appends an entry when the dialog is set (the table owns it) and hides it.
    bool AddCriteriaDialog(int32_t reportNumber, std::string name, std::unique_ptr<CReportCriteriaDlg> dialog,
                           int32_t kindIndex = -1);
    // Shows the first entry with the number (hiding the one shown before); 1
    // when there is one, else 0 with nothing changed.
    int ShowCriteriaEntry(int32_t reportNumber);
    const std::vector<CCriteriaDialogEntry>& CriteriaTable() const { return m_table; }
    // Fills the criteria table from the registered kinds (one entry per kind,
    // in list order, with a dialog of its own) when it is empty, so a
    // scheduled job can name a kind by its index.
    void EnsureCriteriaTable();

    // ---- report generation
    // False off line with a parameter file (the show button is disabled).
    bool ShowButtonEnabled() const { return m_showEnabled; }
    // The show command: the selected kind's report, fetched, loaded on the
    // shared work thread under the information progress window and shown.
    void OnShowReport();
    // The scheduled job's run: the report of the criteria-table entry,
    // fetched and loaded on the calling thread and shown. Nothing for an
    // index outside the table or a number without a report; errors pass to
    // the caller. The criteria stay the caller's until the call returns.
    void GenerateReport(int entryIndex, const CReportOutputOptions* criteria, int output);
    // The scheduled run's generation into a file (scheduled_generation.cpp),
    // on the shared work thread: the report the schedule names by its report
    // type and template file, made with the criteria, fetched and loaded,
    // then written by the report engine's exporter: as PDF when pdfCopy is
    // set, else in the format of the file's extension (ExportFormatOfFile).
    // True when the file was written. A failure shows its message (a refused
    // fetch its own) and leaves no file.
    bool GenerateScheduledReport(const radurad::CReportSchedule& schedule, const CReportOutputOptions& criteria,
                                 const std::string& file, bool pdfCopy);
    // The report that a schedule names, made with the criteria; null when no
    // kind makes it. Throws radurad::Exception when the criteria are refused.
    std::unique_ptr<CReport> MakeScheduledReport(const radurad::CReportSchedule& schedule,
                                                 const CReportOutputOptions& criteria);
    // The report engine's export format of an export file's extension (pdf,
    // rtf, doc, xls, rpt; any case); 0 for any other.
    static int ExportFormatOfFile(const std::string& file);

    // ---- the schedule area (report_schedule_area.cpp)
    ScheduleAreaControls& Area() { return m_area; }
    const std::vector<radurad::CReportSchedule>& Schedules() const { return m_schedules; }
    void LoadSchedules();
    void CopySchedulesFromDocument();
    bool StoreSchedulesToDocument();
    int GetScheduleAction() const;
    int GetSchedulePeriodKind() const;
    // The template of the selected kind ("...rpt"); unchanged without a selection.
    void GetReportTemplateName(std::string& name) const;
    std::string GetDefaultExportFile() const;
    static bool IsValidExportFile(const std::string& path);
    bool FillScheduleFromPage(radurad::CReportSchedule& schedule);
    bool FillScheduleCriteria(radurad::ReportCriteria& block);
    bool GetEntryMailboxRange(int index, std::string& first, std::string& last) const;
    bool CheckMailboxRange(const std::string& first, const std::string& last);
    bool IsNewSchedule(const radurad::CReportSchedule& schedule) const;
    void OnAddSchedule();
    // rows: the selected rows; mark: the list's selection mark (-1 none).
    void OnDeleteSchedule(const std::vector<int>& rows, int mark);
    void OnApplyScheduleChange(const std::vector<int>& rows, int mark);
    void OnScheduleItemChanged(int row, bool checked);
    void OnEmailReportCheck();
    // The area's buttons: the printer chooser (1315), the export file
    // chooser (1320) and the mail server settings (1321).
    void OnBrowsePrinter();
    void OnBrowseExportFile();
    void OnEmailServerSettings();
    // Command 1091: the report scheduler dialog on a copy of the document's
    // print-schedule options; after OK the copy replaces them and the
    // document is marked modified. Nothing without a document.
    void OnReportScheduler();
    void SetScheduleAreaChoosers(ScheduleAreaChoosers choosers) { m_choosers = std::move(choosers); }
    // The boxes the page shows its messages in (the area's dialogs use them too).
    radurad::MessageBoxService* MessageBoxes() const { return m_boxes; }
    // Whether the printer chooser offers an item: not the folder itself nor
    // its "Add Printer" item.
    static bool IsSelectablePrinter(const std::string& displayName);
    // The destination column of a schedule's row.
    static std::string DestinationOf(const radurad::CReportSchedule& schedule);

    // ---- page operations
    bool ConfirmClosePage() override { return true; }
    bool SavePageData() override { return true; }
    // The validation: the schedules go back to the document and the area's
    // values to the profile; false without a document.
    bool ApplyPageData() override;

    // Shows (true) or ends (false) the wait cursor of a scheduled run; the
    // widgets set it once.
    static void SetWaitCursorHook(std::function<void(bool)> hook);

    // Called after the kind selection or the shown dialog changed (the
    // widget shows the state).
    std::function<void()> onChanged;

private:
    int Box(const std::string& text, uint32_t type) const;
    void ShowFailure(const std::string& text) const;
    void LoadProfile();
    void WriteProfile();
    void AppendRow(const radurad::CReportSchedule& schedule);
    void Changed() {
        if (onChanged) onChanged();
    }

    radurad::CRaduradDoc* m_doc;
    radurad::MessageBoxService* m_boxes;
    std::function<int32_t()> m_connectionState;
    bool m_initialised = false;
    bool m_showEnabled = true;
    std::vector<ReportKindItem> m_items;
    int m_selection = -1;
    int m_shownKind = 0;
    CReportCriteriaDlg* m_shownEntryDialog = nullptr;
    std::vector<CCriteriaDialogEntry> m_table;
    std::vector<std::unique_ptr<CReportCriteriaDlg>> m_tableDialogs;
    mutable std::mutex m_tableLock;
    ScheduleAreaControls m_area;
    ScheduleAreaChoosers m_choosers;
    std::vector<radurad::CReportSchedule> m_schedules;
    // Set once the area changed the page's copy: only then does the copy
    // replace the document's list (which the schedule runner may have
    // changed since the copy was taken).
    bool m_schedulesEdited = false;
};

}  // namespace reports
