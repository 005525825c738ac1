// The report preview: the modal window in which the administrator reads a
// generated report. Its tool bar (close view, print, export, group tree,
// zoom, first/previous, page cursor, next/last, stop, search, help), the
// view tabs over the page view, and the group tree beside it; the logic is
// the viewer's (CReportViewerDlg). The window placement is remembered.
#pragma once

#include "console/reports/viewer/report_viewer.h"

#include <QDialog>

#include <map>
#include <memory>
#include <string>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTabBar;
class QTimer;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;

namespace radurad {
class MessageBoxService;
}

namespace reports {

class ReportPageView;

class CReportPreviewDlg : public QDialog, private ViewerWindow {
    Q_OBJECT
public:
    // title: the report's display text; report: the template opened and
    // filled by the report kind. boxes: where errors show (none: message
    // boxes over the window).
    CReportPreviewDlg(const std::string& title, std::shared_ptr<reng::Report> report, QWidget* parent = nullptr,
                      radurad::MessageBoxService* boxes = nullptr);
    ~CReportPreviewDlg() override;

    CReportViewerDlg& Viewer() { return *m_viewer; }

    // The widgets, for tests.
    QToolBar* ToolBar() const { return m_toolBar; }
    QAction* Action(int commandId) const;
    QComboBox* ZoomBox() const { return m_zoom; }
    QLineEdit* PageEdit() const { return m_pageEdit; }
    QLabel* PageLabel() const { return m_pageLabel; }
    QTabBar* ViewTabs() const { return m_tabs; }
    ReportPageView* PageView() const { return m_pageView; }
    QTreeWidget* GroupTreeWidget() const { return m_groupTree; }

    // Runs the command-update pass now (it also runs on a timer).
    void RefreshCommands();
    // Runs a tool-bar command as its button does.
    void RunCommand(int commandId);

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Right clicks do nothing anywhere in the window: no child (the page
    // edit among them) opens a context menu of its own.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // ViewerWindow
    int TabCount() const override;
    void InsertTab(int index, const std::string& title) override;
    void SelectTab(int index) override;
    void DeleteTab(int index) override;
    void SetPageNumber(int page) override;
    void SetPageCountText(const std::string& text) override;
    void ShowGroupTree(bool shown) override;
    void StartTimer(int id, int ms) override;
    void KillTimer(int id) override;
    void ShowGenerationProgress(const std::string& text) override;
    void CloseGenerationProgress() override;
    bool RunPrintDialog(CReportPrintLogic& dialog) override;
    void ShowSearchDialog() override;
    void OpenHelp() override;
    void Pump() override;
    void Repaint() override;

    void BuildToolBar();
    void FillGroupTree();
    void LoadWindowPlacement();
    bool SaveWindowPlacement();
    radurad::MessageBoxService& Boxes();

    std::string m_title;
    std::unique_ptr<radurad::MessageBoxService> m_ownBoxes;
    radurad::MessageBoxService* m_boxes;
    std::unique_ptr<CReportViewerDlg> m_viewer;
    QToolBar* m_toolBar = nullptr;
    std::map<int, QAction*> m_actions;
    QComboBox* m_zoom = nullptr;
    QLineEdit* m_pageEdit = nullptr;
    QLabel* m_pageLabel = nullptr;
    QTabBar* m_tabs = nullptr;
    ReportPageView* m_pageView = nullptr;
    QTreeWidget* m_groupTree = nullptr;
    QSplitter* m_splitter = nullptr;
    QTimer* m_updateTimer = nullptr;
    std::map<int, QTimer*> m_timers;
    class SearchTarget;
    std::unique_ptr<SearchTarget> m_searchTarget;
    bool m_built = false;
    bool m_selectingByCode = false;
    bool m_settingPage = false;
    bool m_placementLoaded = false;
    bool m_destroyed = false;
    // The progress window: asked for, and running.
    bool m_progressWanted = false;
    bool m_progressRunning = false;
};

// The program's part of the report preview: the renderer's thread is the
// user-interface thread, the reports' Show runs this preview, and the
// default printer comes from the printing system.
void RegisterReportViewer();

}  // namespace reports
