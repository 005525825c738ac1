// The report viewer: the console's one binding to the report renderer for
// showing and printing a report, without a window.
//
// Windowless, the scheduled print job opens a template, points it at a
// table of the report database, sets parameters, prints it on a named
// printer and ends. As the logic of the preview window it holds the report
// view (CReportViewControl), runs the tool bar's commands and their
// enabling rules, mirrors the views in the view tabs, shows the
// page-generation progress while the view is busy, and carries the print
// and search commands. The window side is a ViewerWindow.
#pragma once

#include "console/reports/viewer/print_search.h"
#include "console/reports/viewer/report_view_control.h"
#include "console/reports/viewer/view_tabs.h"
#include "console/reports/viewer/viewer_commands.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace radurad {
class MessageBoxService;
}

namespace reng {
class Application;
class Report;
class Value;
}  // namespace reng

namespace reports {

// The path of a file in the program folder's "Reports" folder ("DataBase"
// when flag is not 0), which is created when missing; a null name gives the
// folder and one separator.
std::string GetReportFolderPath(const char* fileName, int flag = 0);

// What a template table reads in the report database: the known table or
// view of the kinds' templates, else boundTable.
std::string ReportTableSourceOf(const std::string& templateTable, const std::string& boundTable);

// What the viewer needs of its window (the preview dialog).
class ViewerWindow {
public:
    virtual ~ViewerWindow() = default;
    // The view tabs (tab i stands for view i + 1). Selecting by code does not
    // count as the user's selection.
    virtual int TabCount() const = 0;
    virtual void InsertTab(int index, const std::string& title) = 0;
    virtual void SelectTab(int index) = 0;
    // The tool bar's page cursor.
    virtual void SetPageNumber(int page) = 0;
    virtual void SetPageCountText(const std::string& text) = 0;
    virtual void DeleteTab(int index) = 0;
    virtual void ShowGroupTree(bool shown) = 0;
    // One-shot timers: OnTimer(id) after ms unless killed.
    virtual void StartTimer(int id, int ms) = 0;
    virtual void KillTimer(int id) = 0;
    // The information progress window with the text, shown until closed;
    // the call does not wait for it.
    virtual void ShowGenerationProgress(const std::string& text) = 0;
    virtual void CloseGenerationProgress() = 0;
    // The print dialog, modal; false when cancelled.
    virtual bool RunPrintDialog(CReportPrintLogic& dialog) = 0;
    virtual void ShowSearchDialog() = 0;
    virtual void OpenHelp() = 0;
    // Lets the window handle its events once (the busy gate runs it).
    virtual void Pump() = 0;
    // The report view changed what it shows.
    virtual void Repaint() = 0;
};

// The export routine the preview's export command runs (installed by the
// program): the shown report and its template's file name.
using ReportExportRoutine = std::function<void(reng::Report& report, const std::string& reportFileName)>;
void SetReportExportRoutine(ReportExportRoutine routine);
ReportExportRoutine GetReportExportRoutine();

class CReportViewerDlg : private ReportViewEvents {
public:
    // Timers of the page-generation progress.
    static constexpr int kTimerWatchEnd = 10;
    static constexpr int kTimerAskStart = 11;
    static constexpr int kProgressDelayMs = 500;

    // boxes: where errors show (none: nowhere). post: queues a call to the
    // window's thread (the report view's worker reports through it).
    explicit CReportViewerDlg(radurad::MessageBoxService* boxes = nullptr, CReportViewControl::Post post = {});
    ~CReportViewerDlg() override;
    CReportViewerDlg(const CReportViewerDlg&) = delete;
    CReportViewerDlg& operator=(const CReportViewerDlg&) = delete;

    // ---- the renderer binding
    // 1 when the template at path is open (replacing what was open); a
    // renderer error is shown and gives 0.
    int OpenReport(const std::string& path);
    // A report opened elsewhere (the preview of a report kind).
    void TakeReport(std::shared_ptr<reng::Report> report);
    // 1 when the report's first table now reads the table of the report
    // database (or, for a kind's template, the table or view that gives its
    // field names); the table name must be a plain identifier. The
    // template's other tables and its subreports' read their known tables.
    int BindReportTable(const std::string& table);
    // 1 when the parameter field of that name took the value; 0 without a
    // message when there is no such field, 0 with an error box when the
    // value is refused.
    int SetParameter(const std::string& name, const reng::Value& value);
    int SetStringParameter(const std::string& name, const std::string& text);
    // 1: sort by "Own_First_No", 2: by "COS_No", 0: no change. Only the
    // first ordering field changes.
    void SetOrderField(int32_t kind);
    // 1 when the renderer accepted the print on that printer (one collated
    // copy, every page, without asking).
    int PrintToPrinter(const std::string& printerName);
    // Has the opened report read its data afresh when it is next formatted
    // (the call the scheduled print job makes right after opening).
    void DiscardSavedData();
    // Shows a renderer error's description (an empty one shows nothing).
    void ShowComError(const std::string& description);

    reng::Report* Report() const { return m_report.get(); }
    std::shared_ptr<reng::Report> ReportRef() const { return m_report; }
    const std::string& ReportFileName() const { return m_reportFileName; }
    void SetReportFileName(std::string name) { m_reportFileName = std::move(name); }
    // The PDF file the print dialog proposes: the report's name in the
    // user's home folder.
    std::string DefaultPdfFile() const;
    const std::string& DatabaseFileName() const { return m_databaseFileName; }
    // A name in the report database folder, or a full path.
    void SetDatabaseFileName(std::string name) { m_databaseFileName = std::move(name); }
    std::string DatabasePath() const;
    // Where errors show from now on.
    void SetMessageBoxes(radurad::MessageBoxService* boxes) { m_boxes = boxes; }

    // How the print command and PrintToPrinter have the renderer print once
    // the printer is selected (tests print into a file).
    using PrintOut = std::function<bool(reng::Report& report, const PrintRequest& request)>;
    void SetPrintOut(PrintOut printOut) { m_printOut = std::move(printOut); }

    // ---- the preview
    // Binds the window and starts showing the report (its pages are made
    // by the report view); false after a renderer error (shown).
    bool SetupViewer(ViewerWindow& window);
    CReportViewControl& View() { return *m_view; }
    const CViewTabs& Tabs() const { return m_tabs; }
    const CGroupTreeFlags& GroupTreeFlags() const { return m_groupFlags; }

    // A tool-bar command; true when the viewer handled it.
    bool OnCommand(int commandId);
    // The command's state; not handled for ids that are not the viewer's.
    CommandState UpdateCommand(int commandId);
    // Reads the page cursor from the view (after the view is idle).
    void UpdatePageDisplay();
    void OnZoomSelected(int index);
    // The page edit's text changed.
    void OnPageEdited(const std::string& text);
    // The user selected a view tab.
    void OnSelchangeViewTab(int index);
    // A click on the shown page (points on the page).
    void OnPageClicked(double x, double y);
    void OnTimer(int id);
    // The window goes: the progress ends, the view stops.
    void OnDestroy();
    bool ProgressShown() const { return m_progressShown; }
    bool RefreshPending() const { return m_refreshPageDisplay; }

    // The print command: the print dialog, then the renderer prints on the
    // chosen printer; a failure shows the report error text.
    void PrintReport();
    // The find command shows the search dialog; each "Find Next" arrives
    // here (ignored while the view is busy).
    void OnFind();
    void OnFindText(const std::string& text);

    // The page-generation progress.
    void StartGenerationProgress();
    void StopGenerationProgress();

private:
    // ReportViewEvents
    void OnDrill(DrillKind kind, const std::string& subReportName) override;
    void OnViewChanged() override;
    void OnDisplayChanged() override;
    void OnViewFailed(const std::string& description) override;

    // The report view once it is idle.
    CReportViewControl& Gate();
    bool Busy() const { return m_view && m_view->IsBusy(); }
    void Navigate(void (CReportViewControl::*step)());
    void Release();
    bool CallPrintOut(reng::Report& report, const PrintRequest& request);

    radurad::MessageBoxService* m_boxes;
    std::string m_reportFileName;
    std::string m_databaseFileName;
    std::shared_ptr<reng::Application> m_application;
    std::shared_ptr<reng::Report> m_report;
    PrintOut m_printOut;
    ViewerWindow* m_window = nullptr;
    std::unique_ptr<CReportViewControl> m_view;
    // The view tabs speak to the window through this.
    class TabHost;
    std::unique_ptr<TabHost> m_tabHost;
    CViewTabs m_tabs;
    CGroupTreeFlags m_groupFlags;
    bool m_refreshPageDisplay = true;
    bool m_progressShown = false;
};

}  // namespace reports
