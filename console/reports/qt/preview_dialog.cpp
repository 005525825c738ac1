/*
 * Shows a report in a window and acts as the window side of a CReportViewerDlg, which holds the
 * viewing logic. User input on the tool bar, tabs and group tree goes to the viewer; the viewer
 * answers by calling back into the methods for tabs, page number, timers, progress and dialogs. A
 * 250 ms timer and each command run refresh the enabled and checked states from the viewer. The
 * widgets must exist before SetupViewer is called, and the viewer must be told of the end once, by
 * done or else by the destructor, with m_destroyed recording that it happened.
 */
#include "console/reports/qt/preview_dialog.h"

#include "console/shell/qt/window_help.h"
#include "console/controls/qt/button_st.h"
#include "console/controls/qt/page_tab_ctrl.h"
#include "console/reports/qt/print_dialog.h"
#include "console/reports/qt/search_dialog.h"
#include "console/reports/qt/viewer_page_view.h"
#include "console/reports/viewer/window_placement.h"
#include "console/shell/help_topics.h"
#include "console/document/progress_dialogs.h"
#include "console/shell/qt/progress_dialog.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"
#include "outside/reportengine/report_engine.h"

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace reports {

using namespace viewer_cmd;

namespace {

// The tab look of the report windows.
constexpr unsigned kViewTabDrawFlags = 17;

// An id without a case of its own gets the help icon, so a new tool bar command needs a case here
// to look different.
QStyle::StandardPixmap IconOf(int id) {
    switch (id) {
        case kCloseView:
            return QStyle::SP_DialogCloseButton;
        case kPrint:
            return QStyle::SP_FileDialogDetailedView;
        case kExport:
            return QStyle::SP_DialogSaveButton;
        case kGroupTree:
            return QStyle::SP_FileDialogListView;
        case kFirstPage:
            return QStyle::SP_MediaSkipBackward;
        case kPreviousPage:
            return QStyle::SP_MediaSeekBackward;
        case kNextPage:
            return QStyle::SP_MediaSeekForward;
        case kLastPage:
            return QStyle::SP_MediaSkipForward;
        case kStop:
            return QStyle::SP_BrowserStop;
        case kSearch:
            return QStyle::SP_FileDialogContentsView;
        default:
            return QStyle::SP_DialogHelpButton;
    }
}

}  // namespace

// The search dialog's "Find Next" reaches the viewer.
class CReportPreviewDlg::SearchTarget : public FindTextTarget {
public:
    // Keeps only a reference, so the viewer has to outlive any search that can still call this
    // target.
    explicit SearchTarget(CReportViewerDlg& viewer) : m_viewer(viewer) {}
    void OnFindText(const std::string& text) override { m_viewer.OnFindText(text); }

private:
    CReportViewerDlg& m_viewer;
};

namespace {
// The reports' help id: the topic of the report kind the reports page shows.
constexpr uint32_t kReportsHelpId = 274;
}  // namespace

// `boxes` may be null; the dialog then creates and owns a service, and m_ownBoxes being set is
// what later tells the two cases apart.
CReportPreviewDlg::CReportPreviewDlg(const std::string& title, std::shared_ptr<reng::Report> report, QWidget* parent,
                                     radurad::MessageBoxService* boxes)
    : QDialog(parent), m_title(title), m_boxes(boxes) {
    setObjectName("IDD_REPORT_VIEWER");
    setProperty(radurad::kHelpIdProperty, kReportsHelpId);  // F1 as its Help command
    setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
    setContextMenuPolicy(Qt::NoContextMenu);
    // The filter sits on the application because mouse events go straight to the child widgets and
    // would not pass through this dialog first. The destructor takes it off again.
    qApp->installEventFilter(this);
    if (!m_boxes) {
        m_ownBoxes = std::make_unique<radurad::QtMessageBoxService>(this);
        m_boxes = m_ownBoxes.get();
    }
    // Override cursors stack in Qt, so this needs its matching restoreOverrideCursor at the end of
    // the constructor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The view's worker reports its end on this window's thread.
    QPointer<QObject> self(this);
    m_viewer = std::make_unique<CReportViewerDlg>(m_boxes, [self](std::function<void()> call) {
        if (self) QMetaObject::invokeMethod(self.data(), std::move(call), Qt::QueuedConnection);
    });
    m_viewer->TakeReport(std::move(report));
    m_searchTarget = std::make_unique<SearchTarget>(*m_viewer);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    m_toolBar = new QToolBar(this);
    m_toolBar->setObjectName("reportViewerToolBar");
    m_toolBar->setIconSize(QSize(16, 16));
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    layout->addWidget(m_toolBar);
    // The view tabs take the console's own tab look.
    auto* strip = new radurad::controls::COwnerDrawTabCtrl(this);
    strip->colours.face = radurad::controls::ToRgb(palette().color(QPalette::Button));
    strip->colours.windowText = radurad::controls::ToRgb(palette().color(QPalette::WindowText));
    strip->colours.flags = kViewTabDrawFlags;
    // Frame, faces and borders all the strip's own.
    strip->SetDrawMode(2);
    m_tabs = strip;
    m_tabs->setObjectName("reportViewTabs");
    m_tabs->setDrawBase(false);
    m_tabs->setExpanding(false);
    layout->addWidget(m_tabs);
    auto* splitter = new QSplitter(this);
    m_splitter = splitter;
    m_groupTree = new QTreeWidget(splitter);
    m_groupTree->setObjectName("reportGroupTree");
    m_groupTree->setHeaderHidden(true);
    m_groupTree->hide();
    m_pageView = new ReportPageView(*m_viewer, splitter);
    splitter->addWidget(m_groupTree);
    splitter->addWidget(m_pageView);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 700});
    layout->addWidget(splitter, 1);

    BuildToolBar();
    // Qt emits currentChanged for changes made by code as well. The flag lets only the user's own
    // tab choice reach the viewer, and the index is -1 when the last tab has gone.
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int index) {
        if (!m_selectingByCode && index >= 0) m_viewer->OnSelchangeViewTab(index);
    });
    connect(m_groupTree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        if (!item) return;
        // The item carries its page number under Qt::UserRole, put there by FillGroupTree: an item
        // stored with page 7 leads to ShowNthPage(7).
        m_viewer->View().ShowNthPage(item->data(0, Qt::UserRole).toInt());
        m_viewer->UpdatePageDisplay();
    });

    setWindowTitle(QString::fromStdString(m_title));
    // Hands this dialog to the viewer as its window, so the tool bar, tabs and page view have to
    // be in place by now.
    m_viewer->SetupViewer(*this);
    m_updateTimer = new QTimer(this);
    m_updateTimer->setInterval(250);
    connect(m_updateTimer, &QTimer::timeout, this, &CReportPreviewDlg::RefreshCommands);
    m_updateTimer->start();
    resize(900, 700);
    QApplication::restoreOverrideCursor();
}

// A dialog destroyed without passing through done still has to tell the viewer of its end; after
// done the flag prevents a second OnDestroy.
CReportPreviewDlg::~CReportPreviewDlg() {
    qApp->removeEventFilter(this);
    if (!m_destroyed) {
        m_destroyed = true;
        m_viewer->OnDestroy();
    }
    // The viewer's view stops before the widgets that show it go.
    m_viewer.reset();
}

// Turns the viewer's list of ids into widgets: 0 gives a separator, three ids give the zoom box,
// page field and page label, and the rest become actions kept in m_actions. The list must contain
// those three ids, because RefreshCommands and the page setters use their pointers without a null
// test.
void CReportPreviewDlg::BuildToolBar() {
    SetupViewerCommandTexts();
    for (int id : ViewerToolBarLayout()) {
        switch (id) {
            case 0:
                m_toolBar->addSeparator();
                break;
            case kZoomCombo: {
                m_zoom = new QComboBox(m_toolBar);
                m_zoom->setObjectName("zoom");
                for (const ZoomChoice& choice : ZoomChoices())
                    m_zoom->addItem(QString::fromStdString(choice.text), static_cast<int>(choice.zoom));
                m_zoom->setCurrentIndex(0);
                m_zoom->setMinimumWidth(150);
                // activated comes only from the user's choice, not from setCurrentIndex, and also
                // when the same entry is picked again.
                connect(m_zoom, QOverload<int>::of(&QComboBox::activated), this,
                        [this](int index) { m_viewer->OnZoomSelected(index); });
                m_toolBar->addWidget(m_zoom);
                break;
            }
            case kPageEdit: {
                m_pageEdit = new QLineEdit("1", m_toolBar);
                m_pageEdit->setObjectName("page");
                m_pageEdit->setValidator(new QIntValidator(0, 0x7fffffff, m_pageEdit));
                m_pageEdit->setAlignment(Qt::AlignRight);
                m_pageEdit->setFixedWidth(100);
                // textChanged also reports an emptied field, so OnPageEdited can receive an empty
                // string despite the validator.
                connect(m_pageEdit, &QLineEdit::textChanged, this, [this](const QString& text) {
                    if (!m_settingPage) m_viewer->OnPageEdited(text.toStdString());
                });
                m_toolBar->addWidget(m_pageEdit);
                break;
            }
            case kPageLabel:
                m_pageLabel = new QLabel(
                    QString::fromStdString(" " + GetListItemText("REPORTS", "IDPageCursor", 2) + " 1+"), m_toolBar);
                m_pageLabel->setObjectName("pageCount");
                m_pageLabel->setMinimumWidth(60);
                m_toolBar->addWidget(m_pageLabel);
                break;
            default: {
                QAction* action = m_toolBar->addAction(style()->standardIcon(IconOf(id)), QString());
                text::BindCommand(action, id, kViewerProfile);
                if (id == kGroupTree) action->setCheckable(true);
                connect(action, &QAction::triggered, this, [this, id] { RunCommand(id); });
                m_actions[id] = action;
                break;
            }
        }
    }
    // The texts reach the bound actions.
    SetupViewerCommandTexts();
    // From here on RunCommand and RefreshCommands do their work; before this the widgets they use
    // may be null.
    m_built = true;
}

// Null for ids that have no action, which includes the zoom box, page field and page label.
QAction* CReportPreviewDlg::Action(int commandId) const {
    auto it = m_actions.find(commandId);
    return it == m_actions.end() ? nullptr : it->second;
}

void CReportPreviewDlg::RunCommand(int commandId) {
    if (!m_built || !m_viewer) return;
    m_viewer->OnCommand(commandId);
    // Refreshing at once, without waiting for the timer, also corrects a checkable action: Qt
    // toggles it on the click, whatever the viewer made of the command.
    RefreshCommands();
}

// Runs from the timer and after commands. m_destroyed is tested because the viewer still exists
// after done but has already been told of its end.
void CReportPreviewDlg::RefreshCommands() {
    if (!m_built || !m_viewer || m_destroyed) return;
    for (auto& [id, action] : m_actions) {
        const CommandState state = m_viewer->UpdateCommand(id);
        // A command the viewer does not handle keeps the state it had.
        if (!state.handled) continue;
        action->setEnabled(state.enabled);
        // setChecked does not emit triggered, so showing the state here cannot run the command
        // again.
        if (action->isCheckable()) action->setChecked(state.checked);
    }
    m_zoom->setEnabled(m_viewer->UpdateCommand(kZoomCombo).enabled);
    m_pageEdit->setEnabled(m_viewer->UpdateCommand(kPageEdit).enabled);
    m_pageLabel->setEnabled(m_viewer->UpdateCommand(kPageLabel).enabled);
}

// ---------------------------------------------------------------- ViewerWindow

int CReportPreviewDlg::TabCount() const {
    return m_tabs->count();
}

void CReportPreviewDlg::InsertTab(int index, const std::string& title) {
    // Inserting the first tab makes it current and emits currentChanged, which must not look like
    // a choice by the user.
    m_selectingByCode = true;
    m_tabs->insertTab(index, QString::fromStdString(title));
    m_selectingByCode = false;
}

void CReportPreviewDlg::SelectTab(int index) {
    if (index < 0 || index >= m_tabs->count()) return;
    m_selectingByCode = true;
    m_tabs->setCurrentIndex(index);
    m_selectingByCode = false;
}

void CReportPreviewDlg::DeleteTab(int index) {
    // Removing the current tab makes Qt select another one; the flag keeps that from the viewer
    // too.
    m_selectingByCode = true;
    m_tabs->removeTab(index);
    m_selectingByCode = false;
}

void CReportPreviewDlg::SetPageNumber(int page) {
    m_pageEdit->setText(QString::number(page));
}

void CReportPreviewDlg::SetPageCountText(const std::string& text) {
    m_pageLabel->setText(QString::fromStdString(text));
}

void CReportPreviewDlg::ShowGroupTree(bool shown) {
    m_groupTree->setVisible(shown);
    if (!shown) return;
    // A tree shown for the first time gets its share of the width.
    const QList<int> sizes = m_splitter->sizes();
    // A size of 0 means the tree has no width yet; otherwise the width the user gave it stays. The
    // tree takes 180 pixels but at most a third: a total of 880 gives 180 and 700, a total of 300
    // gives 100 and 200.
    if (sizes.size() == 2 && sizes[0] == 0) {
        const int total = sizes[0] + sizes[1];
        m_splitter->setSizes({std::min(180, total / 3), std::max(0, total - std::min(180, total / 3))});
    }
    FillGroupTree();
}

// Keeps one timer per id, created on first use and owned by the dialog. Starting an id that is
// already running begins its interval anew.
void CReportPreviewDlg::StartTimer(int id, int ms) {
    QTimer*& timer = m_timers[id];
    if (!timer) {
        timer = new QTimer(this);
        // Fires once per start, so the viewer has to call StartTimer again if it wants another
        // tick.
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, id] {
            if (m_viewer && !m_destroyed) m_viewer->OnTimer(id);
        });
    }
    timer->start(ms);
}

void CReportPreviewDlg::KillTimer(int id) {
    // An id that was never started yields a null entry, which StartTimer can fill later.
    if (QTimer* timer = m_timers[id]) timer->stop();
}

// Only queues the request and returns at once; the modal window opens when control is back in the
// event loop.
void CReportPreviewDlg::ShowGenerationProgress(const std::string& text) {
    m_progressWanted = true;
    QPointer<CReportPreviewDlg> self(this);
    // The progress window runs modally from the event loop, so the viewer's
    // timers keep watching the view while it shows.
    QTimer::singleShot(0, this, [self, text] {
        // By the time this runs the dialog may be gone, the progress may have been called off, or
        // an earlier request may already be showing its window; in each case nothing opens.
        if (!self || !self->m_progressWanted || self->m_progressRunning) return;
        self->m_progressRunning = true;
        radurad::g_InfoProgressDlg.SetInitialText(text, true);
        std::unique_ptr<radurad::ProgressView> view = radurad::MakeQtProgressView(false, self.data());
        radurad::g_InfoProgressDlg.RunModal(*view);
        radurad::g_InfoProgressDlg.SetInitialText(std::string(), false);
        // RunModal runs an event loop of its own, in which the dialog can be deleted, so the
        // pointer is tested again before the member is written.
        if (self) self->m_progressRunning = false;
    });
}

// Covers both moments: a request still queued finds m_progressWanted false and never opens, while
// a window already open is closed by code.
void CReportPreviewDlg::CloseGenerationProgress() {
    m_progressWanted = false;
    if (m_progressRunning) radurad::g_InfoProgressDlg.CloseByCode(false);
}

bool CReportPreviewDlg::RunPrintDialog(CReportPrintLogic& dialog) {
    // Passes on only a service that the caller supplied. When this window made its own, the print
    // dialog gets null instead.
    CReportPrintDlg print(dialog, this, m_ownBoxes ? nullptr : m_boxes);
    return print.exec() == QDialog::Accepted;
}

void CReportPreviewDlg::ShowSearchDialog() {
    CReportSearchDlg::Show(this, m_searchTarget.get());
}

void CReportPreviewDlg::OpenHelp() {
    // The topic of the report kind chosen on the reports page (help id 274).
    radurad::ShowContextHelp(kReportsHelpId, false);
}

// Handles waiting events for at most about 5 ms. User input is included, so commands, timers and
// even closing can run inside this call, and callers must expect changed state afterwards.
void CReportPreviewDlg::Pump() {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void CReportPreviewDlg::Repaint() {
    m_pageView->Refresh();
    // A hidden tree is left alone, since ShowGroupTree fills it when it is shown.
    if (m_groupTree->isVisible()) FillGroupTree();
}

// Rebuilds the whole tree from the viewer's current view, so selection and expanded branches are
// lost at each call. The lambda calls itself for the children; a null parent makes a top-level
// item.
void CReportPreviewDlg::FillGroupTree() {
    m_groupTree->clear();
    std::function<void(QTreeWidgetItem*, const reng::GroupNode&)> add = [&](QTreeWidgetItem* parent,
                                                                            const reng::GroupNode& node) {
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_groupTree);
        item->setText(0, QString::fromStdString(node.title));
        item->setData(0, Qt::UserRole, node.page);
        for (const reng::GroupNode& child : node.children) add(item, child);
    };
    for (const reng::GroupNode& node : m_viewer->View().GroupTree()) add(nullptr, node);
    // Depth 0 opens the top-level items, so their direct children are visible and deeper levels
    // stay closed.
    m_groupTree->expandToDepth(0);
}

radurad::MessageBoxService& CReportPreviewDlg::Boxes() {
    return *m_boxes;
}

// ---------------------------------------------------------------- window

void CReportPreviewDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show applies the stored placement; hiding and showing again leaves the window
    // where the user put it.
    if (!m_placementLoaded) {
        m_placementLoaded = true;
        LoadWindowPlacement();
    }
}

void CReportPreviewDlg::LoadWindowPlacement() {
    std::optional<PlacementRect> owner;
    if (QWidget* p = parentWidget()) {
        const QRect r = p->window()->frameGeometry();
        // QRect::right() is left plus width minus 1, while PlacementRect keeps the edge one past
        // the last pixel. A window at x 100 that is 900 wide has right() 999 and is stored as
        // 1000. SaveWindowPlacement converts in the same way.
        owner = PlacementRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    const PlacementToApply apply = PlacementOnOpen(LoadViewerPlacement(), owner);
    if (apply.maximize) {
        setWindowState(windowState() | Qt::WindowMaximized);
        return;
    }
    const PlacementRect& r = apply.placement.normal;
    // The normal rectangle is set before the window is maximized, so that restoring it has a size
    // to return to.
    setGeometry(QRect(r.left, r.top, r.Width(), r.Height()));
    if (apply.placement.showCmd == WindowPlacement::kShowMaximized) setWindowState(windowState() | Qt::WindowMaximized);
}

bool CReportPreviewDlg::SaveWindowPlacement() {
    WindowPlacement p;
    // A maximized window reports its full-screen size as geometry(), so its normal geometry is
    // saved in place of that.
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    p.normal = PlacementRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    p.showCmd = isMaximized() ? WindowPlacement::kShowMaximized : isMinimized() ? 2u : WindowPlacement::kShowNormal;
    return SaveViewerPlacement(p);
}

// Accepting and rejecting both end here. The clean-up runs once, however often done is called, and
// the flag is set first so that calls arriving during the clean-up find it set.
void CReportPreviewDlg::done(int result) {
    if (!m_destroyed) {
        m_destroyed = true;
        m_updateTimer->stop();
        m_viewer->OnDestroy();
        SaveWindowPlacement();
        // The search dialog was given m_searchTarget, which this window owns, so it must not
        // outlive the window. One opened by another preview has a different parent and is left
        // alone.
        if (CReportSearchDlg* search = CReportSearchDlg::Instance(); search && search->parent() == this) {
            delete search;
        }
    }
    QDialog::done(result);
}

// QDialog would press its default button on Enter. Other keys go on to it, so Escape still rejects
// the dialog through done.
void CReportPreviewDlg::keyPressEvent(QKeyEvent* event) {
    // Enter never closes the preview.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CReportPreviewDlg::contextMenuEvent(QContextMenuEvent* event) {
    event->accept();
}

// Swallows context menu requests and right-button presses, releases and double clicks on this
// window and its children; everything else passes through.
bool CReportPreviewDlg::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::ContextMenu && type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease &&
        type != QEvent::MouseButtonDblClick)
        return QDialog::eventFilter(watched, event);
    // The type is tested before the cast because a context menu event is not a QMouseEvent.
    if (type != QEvent::ContextMenu && static_cast<QMouseEvent*>(event)->button() != Qt::RightButton)
        return QDialog::eventFilter(watched, event);
    // Only this window's own widgets, not the windows it opens (menus, dialogs).
    auto* widget = qobject_cast<QWidget*>(watched);
    // isAncestorOf is true only within the same window, so a dialog opened with this one as its
    // parent keeps its right clicks.
    if (!widget || (widget != this && !isAncestorOf(widget))) return QDialog::eventFilter(watched, event);
    event->accept();
    return true;
}

}  // namespace reports
