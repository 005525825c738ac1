#include "console/shell/qt/main_window.h"


#include "console/document/shared_work.h"
#include "console/document/main_loop.h"

#include "console/document/docmanager.h"
#include "console/document/table_groups.h"
#include "console/document/link_operations.h"
#include "console/shell/app_commands.h"
#include "console/shell/qt/tool_window_closer.h"
#include "console/shell/qt/connect_wizard_dialog.h"
#include "console/shell/qt/lan_settings_dialog.h"
#include "console/shell/qt/quick_setup_dialog.h"
#include "console/common/registry_profile.h"
#include "console/text/multilanguage.h"
#include "console/document/raduraddoc.h"
#include "console/document/qt/file_prompt.h"
#include "console/shell/app_logic.h"
#include "console/shell/core_link.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/controls/models/text_ops.h"
#include "console/controls/qt/dialog_skin.h"
#include "console/controls/qt/selection_bar.h"
#include "console/shell/qt/page_tiles.h"
#include "console/shell/qt/start_warm_up.h"
#include "console/shell/qt/progress_dialog.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/shell/qt/style_icon.h"
#include "console/shell/retranslate.h"
#include "console/schema/system_parameters.h"
#include "console/tables/mailbox_list.h"
#include "console/shell/qt/sleep_watcher.h"
#include "console/shell/qt/tab_page_adapter.h"
#include "console/shell/qt/view_widget.h"
#include "console/shell/qt/window_help.h"
#include "console/text/text_format.h"
#include "console/common/shell_text.h"
#include "console/shell/text_engine.h"
#include "console/shell/view_logic.h"
#include "console/controls/qt/ml_file_dialog_qt.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/translate.h"
#include "platform/files.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QUrl>
#include <QVBoxLayout>
#include <QDockWidget>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPixmapCache>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QPainter>
#include <QShortcut>
#include <QShowEvent>
#include <QTabWidget>
#include <QStatusBar>
#include <QStyle>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace radurad {

namespace {

// How long the navigation bar waits for the start-up thread's page tiles.
// The thread needs the font list first, which takes a stalled font folder
// much longer: past this the bar draws them itself.
constexpr int kWarmTilesWaitMs = 250;

// Whether the menu bar and the status bar are shown, one byte each.
constexpr const char* kBarsShownValue = "Bars Shown";

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

MenuItemDef Cmd(uint32_t id) {
    return MenuItemDef{id, {}};
}
MenuItemDef Sep() {
    return MenuItemDef{0, {}};
}
MenuItemDef Pop(std::vector<MenuItemDef> children) {
    return MenuItemDef{0, std::move(children)};
}

// A round state lamp for status pane 0 (resources 212 on line, 213 off line, 214 dropped).
QPixmap StateIcon(int iconId) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = iconId == 212 ? QColor(40, 170, 60) : iconId == 214 ? QColor(200, 50, 40) : QColor(130, 130, 130);
    p.setBrush(c);
    p.setPen(c.darker(150));
    p.drawEllipse(QRectF(2, 2, 12, 12));
    return pm;
}

QStyle::StandardPixmap IconOf(uint32_t id) {
    switch (id) {
        case cmd::kFileNew:
            return QStyle::SP_FileIcon;
        case cmd::kFileOpen:
            return QStyle::SP_DialogOpenButton;
        case cmd::kFileSave:
            return QStyle::SP_DialogSaveButton;
        case cmd::kEditCut:
            return QStyle::SP_DialogDiscardButton;
        case cmd::kEditCopy:
            return QStyle::SP_FileDialogNewFolder;
        case cmd::kEditPaste:
            return QStyle::SP_FileDialogContentsView;
        case cmd::kEditUndo:
            return QStyle::SP_BrowserReload;
        case cmd::kGoBack:
            return QStyle::SP_ArrowBack;
        case cmd::kGoForward:
            return QStyle::SP_ArrowForward;
        case cmd::kConnect:
            return QStyle::SP_DriveNetIcon;
        case cmd::kMakeBackup:
            return QStyle::SP_DriveHDIcon;
        case cmd::kRestoreBackup:
            return QStyle::SP_DialogResetButton;
        case cmd::kBackupHistory:
            return QStyle::SP_FileDialogDetailedView;
        case cmd::kLineStatus:
            return QStyle::SP_ComputerIcon;
        case cmd::kSystemTrace:
            return QStyle::SP_FileDialogInfoView;
        case cmd::kInitializeSystem:
            return QStyle::SP_MessageBoxWarning;
        case cmd::kRebootSystem:
            return QStyle::SP_BrowserStop;
        case cmd::kConsoleCommands:
            return QStyle::SP_FileDialogListView;
        case cmd::kHelp1:
            return QStyle::SP_DialogHelpButton;
        default:
            return QStyle::SP_CustomBase;
    }
}

// Changes the unit has not acknowledged keep their marks: a group's dirty
// bits (set as a page is edited, cleared when its table is written), the
// mailboxes still to be deleted.
bool HasUnsentEdits(CRaduradDoc& doc) {
    bool unsent = !doc.Groups().DeletedMailboxes().empty();
    for (int g = 0; g < group::kCount; ++g) unsent = unsent || doc.GroupDirty(g) != 0;
    return unsent;
}

// The offer to save the unsent changes to a parameter file, with what a
// write that stopped half way left on the unit.
std::string UnsentEditsOffer(const CRaduradDoc& doc) {
    std::string text = T("IDMsgMainFrm_cppUnsent");
    const std::string note = doc.UnitWriteNote();
    if (!note.empty()) text += "\n\n" + note;
    return text;
}

// The document came on line. What a parameter file or off-line edits left in
// it is not the unit's: the user chooses first whether the unit's settings
// replace it (its pages then read the unit) or it replaces the unit's: the
// data the document kept before connecting is then written to the unit,
// every table of it. A document whose pages only decoded the default data
// untouched takes the unit's data without a question.
void TakeOfflineDataOnConnect(MainWindow& w) {
    ViewWidget* v = w.ActiveViewWidget();
    auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
    if (!doc) return;
    bool anyRead = false;
    for (int g = 0; g < 8; ++g) anyRead = anyRead || doc->GroupRead(g);
    if (!anyRead) {
        doc->DropOfflineData();
        return;
    }
    int choice = 0;
    if (!doc->PathName().empty() || doc->modified()) {
        OfflineToConnectedDialog dialog(&w);
        if (dialog.exec() == QDialog::Accepted) choice = dialog.Choice();
    }
    if (choice != 1 || !doc->HasOfflineData()) {
        doc->DropOfflineData();
        doc->ClearGroupFlags();
        return;
    }
    const CGroupOperations::LoadResult loaded =
        CGroupOperations(*doc).LoadOfflineDataIntoUnit([&w](size_t count) {
            return w.MessageBox(text::FormatTranslatedText("IDMsgRaduradView_cppLoadDeletes",
                                                           {static_cast<int>(count)}),
                                mb::kYesNo | mb::kIconWarning | mb::kDefButton2) == mb::kIdYes;
        });
    if (loaded == CGroupOperations::kLoaded) {
        doc->SetModifiedFlag(false);
        return;
    }
    // A lost link ends the document another way (its unsent changes are
    // offered for saving then).
    if (!doc->IsConnected() || w.frame().GetConnectionState() != 0) return;
    // Declined or failed with the unit still there: what was not loaded may
    // be saved to a file, then the pages show what the unit holds.
    if (loaded == CGroupOperations::kLoadFailed) {
        std::string note = doc->UnitWriteNote();
        w.MessageBox(T("IDMsgRaduradView_cppLoadFailed") + (note.empty() ? std::string() : "\n\n" + note),
                     mb::kOk | mb::kIconWarning);
    }
    if (doc->OfflineDataModified() &&
        w.MessageBox(T("IDMsgRaduradView_cppLoadKeep"), mb::kYesNo | mb::kIconQuestion) == mb::kIdYes) {
        std::string path = doc->PathName().empty() ? CRaduradDoc::GetDefaultFileName(std::time(nullptr))
                                                   : doc->PathName();
        if (PromptParameterFile(&w, false, path, w.Boxes()) && !doc->SaveOfflineData(path))
            w.MessageBox(T("IDMessageraduraddoc3Cpp10"), mb::kOk | mb::kIconError);
    }
    doc->DropOfflineData();
    doc->PostWorkUnderWindow(false, [](CRaduradDoc& d) { d.ReloadAdministrationWorker(); });
    doc->RunInfoProgressWindow(T("IDS_RaduradDoc_cpp_Read_SysP"));
}

// The connect command's window side: the frame, the active document window
// and the document, through the main window's own operations.
class WindowConnectHost : public ConnectCommandHost {
public:
    explicit WindowConnectHost(MainWindow& w) : m_w(w) {}
    int32_t ConnectionState() override { return m_w.frame().GetConnectionState(); }
    int MessageBox(const std::string& text, uint32_t type) override { return m_w.MessageBox(text, type); }
    UnappliedEdits SettleUnappliedEdits() override { return m_w.SettleUnappliedEdits(); }
    bool PageShown() override {
        ViewWidget* v = m_w.ActiveViewWidget();
        return v && v->logic().GetCurrentTabPage();
    }
    bool PageVisited() override {
        ViewWidget* v = m_w.ActiveViewWidget();
        return v && v->document().pageVisited();
    }
    void ClearPageVisited() override {
        if (ViewWidget* v = m_w.ActiveViewWidget()) v->document().ClearPageVisited();
    }
    bool SaveParameterFile() override { return m_w.SaveDocument(false); }
    void HidePageButtons() override {
        if (ViewWidget* v = m_w.ActiveViewWidget()) static_cast<ViewHost&>(*v).ShowPageButtons(false);
    }
    // The frame's disconnect: a running prompt call ends, the unit is told.
    void Disconnect() override { m_w.frame().handle(frame_msg::kDisconnectRequest, 1, 0); }
    void SetConnectionState(int32_t state) override { m_w.frame().SetConnectionState(state); }
    void ClearModified() override {
        if (ViewWidget* v = m_w.ActiveViewWidget()) v->document().SetModifiedFlag(false);
    }
    void NewDocument() override {
        if (m_w.SaveAllModified()) m_w.NewDocument();
    }
    // The connection wizard connects the document (the full wizard, or the
    // one of the kind of a single-kind connect command).
    void ConnectDocument() override {
        ViewWidget* v = m_w.ActiveViewWidget();
        auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
        if (!doc) return;
        ConnectWizardServices s;
        s.transport = doc->Services().transport;
        s.messageBox = doc->Services().messageBox;
        s.activeDocument = [this, doc]() -> CRaduradDoc* {
            ViewWidget* active = m_w.ActiveViewWidget();
            return active && &active->document() == doc ? doc : nullptr;
        };
        s.setConnectionState = [this](int32_t state) {
            if (state == 0) {
                m_w.frame().handle(frame_msg::kConnectProgress, 1, 0);
                TakeOfflineDataOnConnect(m_w);
            } else {
                m_w.frame().SetConnectionState(1);
            }
        };
        s.defaultAdminPath = doc->Services().defaultImagePath;
        const int32_t before = m_w.frame().GetConnectionState();
        ConnectWizardWindow wizard(std::move(s), m_kind, &m_w);
        wizard.Run();
        // Not connected: the full wizard leaves the console off line, a
        // single-kind one in the state it found (off line or dropped).
        if (m_w.frame().GetConnectionState() != 0)
            m_w.frame().SetConnectionState(m_kind < 0 || before == 1 ? 1 : 2);
    }
    // -1 the full wizard; 0, 1, 2 the single-kind wizard of a connect command.
    void SetWizardKind(int kind) { m_kind = kind; }

private:
    MainWindow& m_w;
    int m_kind = -1;
};

// Commands whose tool-bar button shows its text beside the icon.
bool ShowsToolBarText(uint32_t id) {
    return id == cmd::kConnect || id == cmd::kGoBack || id == cmd::kGoForward;
}

}  // namespace

const std::vector<MenuItemDef>& DocumentMenuDef() {
    static const std::vector<MenuItemDef> def = {
        Pop({Cmd(cmd::kFileNew), Cmd(cmd::kFileOpen), Cmd(cmd::kFileSave), Cmd(cmd::kFileSaveAs), Sep(),
             Cmd(cmd::kAppExit)}),
        Pop({Cmd(cmd::kEditUndo), Sep(), Cmd(cmd::kEditCut), Cmd(cmd::kEditCopy), Cmd(cmd::kEditPaste),
             Cmd(cmd::kEditDelete), Sep(), Cmd(cmd::kEditSelectAll)}),
        Pop({Cmd(cmd::kToolBar), Cmd(cmd::kUtilityBar), Cmd(cmd::kMenuBar), Cmd(cmd::kSelectionBar),
             Cmd(cmd::kStatusBar), Sep(), Cmd(cmd::kGoBack), Cmd(cmd::kGoForward)}),
        Pop({Pop({Cmd(32883), Cmd(32885), Cmd(32884), Cmd(32962), Cmd(32886), Cmd(32887)}),
             Pop({Cmd(32889), Cmd(32890), Cmd(32905)}), Cmd(32891),
             Pop({Cmd(32893), Cmd(32894), Cmd(32895), Cmd(32896)}),
             Pop({Cmd(32898), Cmd(32899), Cmd(32900), Cmd(32901)}), Cmd(32902), Pop({Cmd(32946), Cmd(32947)}),
             Cmd(32904)}),
        Pop({Cmd(cmd::kConnect), Sep(), Cmd(cmd::kConnectLan), Cmd(cmd::kConnectUsb), Cmd(cmd::kConnectModem)}),
        Pop({Cmd(cmd::kQuickSetup),
             Sep(),
             Cmd(cmd::kMakeBackup),
             Cmd(cmd::kRestoreBackup),
             Cmd(cmd::kBackupHistory),
             Sep(),
             Cmd(cmd::kPromptCustomization),
             Cmd(cmd::kLineStatus),
             Pop({Cmd(cmd::kRealtimeTrace), Cmd(cmd::kInternalTraceSetting), Cmd(cmd::kInternalTraceDisplay),
                  Cmd(cmd::kTraceClear)}),
             Cmd(cmd::kMaintenance),
             Cmd(cmd::kInitializeSystem),
             Cmd(cmd::kRebootSystem),
             Sep(),
             Cmd(cmd::kCodecDspDiag),
             Cmd(cmd::kAsicDiag),
             Sep(),
             Cmd(cmd::kProgrammerCode),
             Cmd(cmd::kConsoleCommands),
             Cmd(cmd::kSoftwareVersion),
             Cmd(cmd::kLanSettings),
             Sep(),
             Cmd(cmd::kPbxSelect),
             Cmd(cmd::kSendDefaults),
             Sep(),
             Cmd(cmd::kSetLanguage)}),
        Pop({Cmd(cmd::kHelp1), Cmd(cmd::kHelp2), Cmd(cmd::kHelp3), Cmd(cmd::kHelp4), Sep(), Cmd(cmd::kAppAbout)}),
    };
    return def;
}

const std::vector<MenuItemDef>& TraceDropDownMenuDef() {
    static const std::vector<MenuItemDef> def = {Cmd(cmd::kRealtimeTrace), Cmd(cmd::kInternalTraceSetting),
                                                 Cmd(cmd::kInternalTraceDisplay), Cmd(cmd::kTraceClear)};
    return def;
}

const std::vector<uint32_t>& MainToolBarDef() {
    static const std::vector<uint32_t> def = {cmd::kFileNew,
                                              cmd::kFileOpen,
                                              cmd::kFileSave,
                                              0,
                                              cmd::kEditCut,
                                              cmd::kEditCopy,
                                              cmd::kEditPaste,
                                              cmd::kEditUndo,
                                              0,
                                              cmd::kGoBack,
                                              cmd::kGoForward,
                                              0,
                                              cmd::kConnect};
    return def;
}

const std::vector<uint32_t>& UtilityToolBarDef() {
    static const std::vector<uint32_t> def = {cmd::kMakeBackup,
                                              cmd::kRestoreBackup,
                                              cmd::kBackupHistory,
                                              0,
                                              cmd::kLineStatus,
                                              cmd::kSystemTrace,
                                              0,
                                              cmd::kInitializeSystem,
                                              cmd::kRebootSystem,
                                              0,
                                              cmd::kConsoleCommands};
    return def;
}

std::vector<QStyle::StandardPixmap> ToolBarStyleIcons() {
    std::vector<QStyle::StandardPixmap> icons;
    for (const std::vector<uint32_t>* bar : {&MainToolBarDef(), &UtilityToolBarDef()})
        for (uint32_t id : *bar)
            if (id && IconOf(id) != QStyle::SP_CustomBase) icons.push_back(IconOf(id));
    return icons;
}

MainWindow::MainWindow(FrameCoreLink& core, MessageBoxService& boxes, QWidget* parent)
    : QMainWindow(parent), m_frame(core, *this), m_core(core), m_boxes(boxes) {
    setObjectName("MainFrame");
    // Qt's pixmap cache keeps the key of every pixmap it ever held: its
    // clear and its evictions free the pixmaps, never the keys. The style
    // keys what it draws (tree branches, arrows, frames) by each widget's
    // palette and state, so every connection's pages added keys for good,
    // 12 kB a connection that shows them all, for as long as the console
    // ran. With no room in the cache nothing is kept: the style draws those
    // small pixmaps anew.
    QPixmapCache::setCacheLimit(0);
    m_target =
        new QtMessageTarget(
            [this](uint32_t m, uintptr_t w, intptr_t l) {
                // The document goes only once the command that holds it has
                // returned: a lost link closes the command's windows, and the
                // command still speaks to its document as it ends.
                if (m == frame_msg::kToolWindowsClosed && m_commandDepth > 0) {
                    QTimer::singleShot(20, this, [this] { m_target->post(frame_msg::kToolWindowsClosed, 0, 0); });
                    return intptr_t{0};
                }
                const intptr_t r = m_frame.handle(m, w, l);
                if (m == frame_msg::kConnectProgress && w == 1) TakeOfflineDataOnConnect(*this);
                return r;
            },
            this);
    SetApplicationMainWindow(m_target);
    // A system-parameter set built without a document offers the languages of
    // the active document's unit. Asked only on this window's thread (a set
    // built on a worker keeps its placeholder lists) and only of a document
    // that holds a unit's administration table.
    schema::SetActiveLanguageSource([this](const schema::LanguageSetup& setup) {
        if (QThread::currentThread() != thread()) return 0;
        ViewWidget* view = ActiveViewWidget();
        auto* doc = view ? dynamic_cast<CRaduradDoc*>(&view->document()) : nullptr;
        if (!doc || doc->GetSystemType() == CRaduradDoc::kNoSystemType) return 0;
        return setup(doc->Groups().Codec(),
                     reinterpret_cast<guidance_inf*>(doc->AdminTable().data() + mailboxes::kGuidanceOffset));
    });
    // While a closing document waits for the shared work, this thread answers
    // none of that work's sends: they are answered 0 instead of waiting.
    m_target->SetSendGate([] { return OnSharedWorkThread(); }, [] { return SharedWorkCloseWaiting(); });
    m_closeWaitListener = AddCloseWaitListener([target = m_target] { target->AnswerGatedSends(); });
    m_mainLoop = new QTimer(this);
    m_mainLoop->setSingleShot(true);
    connect(m_mainLoop, &QTimer::timeout, this, &MainWindow::RunMainLoopJobs);
    SetMainLoopDriver([this] {
        // From any thread; a call queued to a window that is gone is dropped.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!m_mainLoop->isActive()) m_mainLoop->start(0);
            },
            Qt::QueuedConnection);
    });
    text::InstallQtFileDialogRunner([] { return QApplication::activeWindow(); });
    text::CMLFileDialog::SetDefaultMessageBoxService(&m_boxes);

    m_mdi = new QMdiArea(this);
    m_mdi->setBackground(palette().brush(QPalette::Button));
    m_mdi->setViewMode(QMdiArea::SubWindowView);
    setCentralWidget(m_mdi);

    CreateActions();
    BuildMenu(DocumentMenuDef(), nullptr);
    BuildBars();
    BuildStatusBar();
    BuildSelectionBar();
    text::BindCommands(menuBar());
    // The trace button is on the utility bar only.
    text::BindCommand(action(cmd::kSystemTrace), static_cast<int>(cmd::kSystemTrace));
    m_frame.SetConnectionState(1);

    // The File menu's recent files; the Window menu after Help, where the
    // menu translation's numbering does not reach it.
    m_recent = std::make_unique<CRecentFileList>(AppProfile());
    m_recent->ReadList();
    // What saves killed in an earlier session left in the recent files'
    // folders (a Save As to a new name there among them) goes.
    for (size_t i = 0; i < m_recent->GetSize(); ++i) platform::removeStaleTemporaries((*m_recent)[i]);
    RefreshRecentFileMenu();
    m_windowMenu = menuBar()->addMenu(q(T("IDMessageMainFrmCpp01")));
    connect(m_windowMenu, &QMenu::aboutToShow, this, &MainWindow::RefreshWindowMenu);
    m_connectHost = std::make_unique<WindowConnectHost>(*this);
    // The trace command reached otherwise than by its button shows the button's menu.
    m_commands.Add(cmd::kSystemTrace, CommandScope::View, rule::Connected,
                   [this](CommandHost&, uint32_t) { PopUpTraceMenu(); });
    setAcceptDrops(true);
    // A machine going to sleep drops the link first, as a suspend query does.
    new SleepWatcher([this] { m_frame.OnSuspendQuery(m_target); }, this);
    // The single-kind connect commands open the wizard of their kind.
    for (const auto& [id, kind] :
         {std::pair{cmd::kConnectLan, 0}, std::pair{cmd::kConnectUsb, 1}, std::pair{cmd::kConnectModem, 2}}) {
        const int k = kind;
        m_commands.Add(id, CommandScope::View, rule::NotOnLine, [this, k](CommandHost&, uint32_t) {
            auto* host = static_cast<WindowConnectHost*>(m_connectHost.get());
            host->SetWizardKind(k);
            RunConnectCommand(*host, true);
            host->SetWizardKind(-1);
        });
    }
    SetHelpPageOpener([](const std::string& path) {
        // A topic's anchor follows the file after '#'.
        const size_t hash = path.find('#');
        QUrl url = QUrl::fromLocalFile(QString::fromStdString(path.substr(0, hash)));
        if (hash != std::string::npos) url.setFragment(QString::fromStdString(path.substr(hash + 1)));
        return QDesktopServices::openUrl(url);
    });
    SetHelpContextSource([this] { return HelpRequestNow(); });
    // F1 in any window, modal or not: the topic of the window in front.
    InstallHelpKey(this, [this](QWidget& front) {
        // Over the main window F1 helps from the page shown only: with the
        // focus in the navigation bar, a tool bar or the empty work area it
        // gives no help.
        if (&front == this && !FocusInCurrentPage()) return;
        if (!OpenWindowHelp(front, &front == this)) MessageBox(radurad::HelpFailureText(), mb::kOk);
    });
    m_languagePath = text::GetLanguageFilePath();
    // The bars and the selection bar where the user left them.
    std::vector<uint8_t> barState;
    if (AppProfile().GetProfileBinary("Settings", "Bar State", barState))
        restoreState(
            QByteArray(reinterpret_cast<const char*>(barState.data()), static_cast<qsizetype>(barState.size())));
    // The menu bar and the status bar, which the tool bars' state leaves out.
    std::vector<uint8_t> shown;
    if (AppProfile().GetProfileBinary("Settings", kBarsShownValue, shown) && shown.size() == 2) {
        menuBar()->setVisible(shown[0] != 0);
        statusBar()->setVisible(shown[1] != 0);
    }

    m_idle = new QTimer(this);
    m_idle->setInterval(300);
    connect(m_idle, &QTimer::timeout, this, &MainWindow::UpdateCommandStates);
    m_idle->start();
    connect(m_mdi, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow*) {
        RefreshStatusPanes();
        if (ViewWidget* v = ActiveViewWidget())
            v->logic().ShowTabPageSafe(v->logic().GetCurrentPageId());
        else if (m_nav)
            m_nav->SetSelectedItem(-1);
        UpdateCommandStates();
    });
}

MainWindow::~MainWindow() {
    // Jobs that wait for the main loop are dropped; their workers stop waiting.
    SetMainLoopDriver({});
    SetHelpPageOpener({});
    SetHelpContextSource({});
    schema::SetActiveLanguageSource({});
    SetApplicationMainWindow(nullptr);
    text::CMLFileDialog::SetDefaultMessageBoxService(nullptr);
    RemoveCloseWaitListener(m_closeWaitListener);
    m_target->close();
    // The documents' schedule runners and workers post to this window: they end first.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (auto* view = qobject_cast<ViewWidget*>(sub->widget()))
            if (auto* doc = dynamic_cast<CRaduradDoc*>(&view->document())) {
                doc->StopScheduler();
                // The window's message target goes with its children, before
                // the views: the documents' workers end first.
                doc->EndWork();
            }
    m_idle->stop();
    // The window's own members go before its child widgets: nothing may call back.
    disconnect(m_mdi, nullptr, this, nullptr);
    m_selectionBar->showPage = nullptr;
    m_selectionBar->currentPageRefusesLeave = nullptr;
    m_selectionBar->activeDocumentWindow = nullptr;
}

void MainWindow::CreateActions() {
    std::vector<uint32_t> ids;
    std::function<void(const std::vector<MenuItemDef>&)> collect = [&](const std::vector<MenuItemDef>& items) {
        for (const MenuItemDef& i : items) {
            if (!i.children.empty())
                collect(i.children);
            else if (i.id)
                ids.push_back(i.id);
        }
    };
    collect(DocumentMenuDef());
    for (uint32_t id : UtilityToolBarDef())
        if (id) ids.push_back(id);
    for (uint32_t id : ids) {
        if (m_actions.count(id)) continue;
        auto* a = new QAction(QString("#%1").arg(id), this);
        if (IconOf(id) != QStyle::SP_CustomBase) a->setIcon(LazyStandardIcon(IconOf(id)));
        // Placeholders that mark which texts the tool-bar translation fills.
        a->setToolTip(QString("#%1 tip").arg(id));
        if (ShowsToolBarText(id)) a->setIconText(QString("#%1 bar").arg(id));
        text::SetCommandId(a, static_cast<int>(id));
        connect(a, &QAction::triggered, this, [this, id]() { OnCommand(id); });
        m_actions[id] = a;
    }
    for (uint32_t id : {cmd::kToolBar, cmd::kUtilityBar, cmd::kMenuBar, cmd::kSelectionBar, cmd::kStatusBar}) {
        m_actions[id]->setCheckable(true);
        m_actions[id]->setChecked(true);
    }
}

QAction* MainWindow::action(uint32_t id) const {
    const auto it = m_actions.find(id);
    return it == m_actions.end() ? nullptr : it->second;
}

QMenu* MainWindow::BuildMenu(const std::vector<MenuItemDef>& items, QMenu* into) {
    for (const MenuItemDef& i : items) {
        if (!i.children.empty()) {
            QMenu* sub = into ? into->addMenu(QString("#")) : menuBar()->addMenu(QString("#"));
            connect(sub, &QMenu::aboutToShow, this, &MainWindow::UpdateCommandStates);
            BuildMenu(i.children, sub);
        } else if (i.id == 0) {
            if (into) into->addSeparator();
        } else if (into) {
            into->addAction(action(i.id));
        }
    }
    return into;
}

void MainWindow::BuildBars() {
    // The bars' own face in the skin's drawing (the look stays the style's;
    // their buttons keep the application's style).
    auto* barStyle = new controls::SkinStyle;
    barStyle->setParent(this);
    m_mainBar = addToolBar(QString());
    m_mainBar->setStyle(barStyle);
    m_mainBar->setObjectName("IDR_MAINFRAME");
    m_mainBar->setIconSize(QSize(kToolBarIconSide, kToolBarIconSide));
    for (uint32_t id : MainToolBarDef()) {
        if (!id) {
            m_mainBar->addSeparator();
            continue;
        }
        m_mainBar->addAction(action(id));
        if (ShowsToolBarText(id))
            if (auto* b = qobject_cast<QToolButton*>(m_mainBar->widgetForAction(action(id))))
                b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    }
    m_utilityBar = addToolBar(QString());
    m_utilityBar->setStyle(barStyle);
    m_utilityBar->setObjectName("IDR_UTILITY");
    m_utilityBar->setIconSize(QSize(kToolBarIconSide, kToolBarIconSide));
    m_traceMenu = new QMenu(this);
    BuildMenu(TraceDropDownMenuDef(), m_traceMenu);
    for (uint32_t id : UtilityToolBarDef()) {
        if (!id) {
            m_utilityBar->addSeparator();
            continue;
        }
        m_utilityBar->addAction(action(id));
        if (id == cmd::kSystemTrace) {
            // The whole button drops its menu down: the trace commands are its items.
            action(id)->setMenu(m_traceMenu);
            if (auto* b = qobject_cast<QToolButton*>(m_utilityBar->widgetForAction(action(id))))
                b->setPopupMode(QToolButton::InstantPopup);
        }
    }
    connect(action(cmd::kToolBar), &QAction::toggled, m_mainBar, &QWidget::setVisible);
    connect(action(cmd::kUtilityBar), &QAction::toggled, m_utilityBar, &QWidget::setVisible);
    connect(action(cmd::kMenuBar), &QAction::toggled, menuBar(), &QWidget::setVisible);
}

void MainWindow::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("AFX_IDW_STATUS_BAR");
    auto* first = new QWidget(bar);
    auto* row = new QHBoxLayout(first);
    row->setContentsMargins(2, 0, 2, 0);
    m_stateIcon = new QLabel(first);
    auto* stateText = new QLabel(first);
    row->addWidget(m_stateIcon);
    row->addWidget(stateText, 1);
    bar->addWidget(first, 1);
    m_panes.push_back(stateText);
    for (int i = 1; i < 8; ++i) {
        auto* l = new QLabel(bar);
        l->setFrameShape(QFrame::Panel);
        l->setFrameShadow(QFrame::Sunken);
        l->setContentsMargins(4, 0, 4, 0);
        if (i >= 5) l->setMinimumWidth(32);
        bar->addPermanentWidget(l);
        m_panes.push_back(l);
    }
    connect(action(cmd::kStatusBar), &QAction::toggled, bar, &QWidget::setVisible);
}

void MainWindow::BuildSelectionBar() {
    m_selectionBar = new ::controls::CSelectionBar(this);
    m_nav = m_selectionBar->navigationBar();
    // The start-up thread's tiles: while it is still making them, the
    // window goes on and takes them at its first show.
    if (WarmPageTilesComing())
        m_pageTilesPending = true;
    else
        SetPageTiles(0);
    m_selectionBar->currentPageRefusesLeave = [this]() { return IsPageLeaveRefused(); };
    m_selectionBar->showPage = [this](int id) { NavigateToPage(id); };
    m_selectionBar->activeDocumentWindow = [this]() -> QWidget* { return ActiveViewWidget(); };
    m_selectionBar->setMinimumWidth(120);
    addDockWidget(Qt::LeftDockWidgetArea, m_selectionBar);
    resizeDocks({m_selectionBar}, {120}, Qt::Horizontal);
    connect(action(cmd::kSelectionBar), &QAction::toggled, m_selectionBar, &QWidget::setVisible);
    connect(m_selectionBar, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (!isVisible()) return;
        QAction* a = action(cmd::kSelectionBar);
        const QSignalBlocker block(a);
        a->setChecked(visible);
    });
}

QLabel* MainWindow::pane(int index) const {
    return index >= 0 && index < static_cast<int>(m_panes.size()) ? m_panes[static_cast<size_t>(index)] : nullptr;
}

namespace {

// The document window's system menu in the language of the texts: the
// labels of the string table's system-command texts ("prompt\nlabel").
// Qt's "Stay on Top" is no command of a document window and goes.
void TranslateChildSystemMenu(QMdiSubWindow* sub) {
    QMenu* menu = sub ? sub->systemMenu() : nullptr;
    if (!menu) return;
    static const std::pair<const char*, const char*> kKeys[] = {
        {"&Restore", "AFX_IDS_SCRESTORE"},   {"&Move", "AFX_IDS_SCMOVE"},         {"&Size", "AFX_IDS_SCSIZE"},
        {"Mi&nimize", "AFX_IDS_SCMINIMIZE"}, {"Ma&ximize", "AFX_IDS_SCMAXIMIZE"}, {"&Close", "AFX_IDS_SCCLOSE"}};
    constexpr const char* kKeyProperty = "raduradTextKey";
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->isCheckable()) {
            menu->removeAction(a);
            continue;
        }
        // The key is found by Qt's own text once, then kept with the item.
        QString key = a->property(kKeyProperty).toString();
        for (const auto& [source, k] : kKeys)
            if (key.isEmpty() && a->text() == QLatin1String(source)) key = QLatin1String(k);
        if (key.isEmpty()) continue;
        a->setProperty(kKeyProperty, key);
        const std::string text = TS("STRINGTABLE", key.toStdString());
        const size_t lf = text.find('\n');
        a->setText(q(lf == std::string::npos ? text : text.substr(lf + 1)));
        a->setStatusTip(lf == std::string::npos ? QString() : q(text.substr(0, lf)));
    }
}

}  // namespace

void MainWindow::ApplyLanguage() {
    TranslateBars();
    TranslateMenus();
    // The menu translation gave the connect command the menu's text; the
    // state shows what the command does now in menu, bar and pane.
    m_frame.SetConnectionState(m_frame.GetConnectionState());
    // The standard edit commands take their menu texts and status prompts
    // from the language file's string table.
    ::controls::SetupEditCommandTexts();
    text::ApplyLanguageLocale();
    const QString title = q(ProgramTitleText());
    m_title = title;
    setWindowTitle(title);
    if (ViewWidget* v = ActiveViewWidget()) v->SetTitle(title);
    OnRefreshStatusTexts();
    RefreshStatusPanes();
}

void MainWindow::TranslateMenus() {
    int counter = 0;
    text::TranslateMenu(menuBar(), "MENU.IDR_RaduradTYPE", &counter);
    int dropCounter = 0;
    text::TranslateMenu(m_traceMenu, "MENU.IDR_MENU4", &dropCounter);
    if (m_windowMenu) m_windowMenu->setTitle(q(T("IDMessageMainFrmCpp01")));
}

namespace {

// The tool bar text (and tool tip, and menu text when given) of a command's
// item in the command profile, applied to its actions. The item is what a
// later menu or bar translation applies again, so the texts are kept there.
void SetCommandItemTexts(int id, const std::string& barText, const std::string* tip,
                         const std::string* menuText = nullptr) {
    text::CommandManager& commands = text::CommandManager::instance();
    text::CommandItem& item = commands.CmdAllocPtr(commands.AppProfile(), id);
    item.toolbarText = barText;
    if (tip) item.tooltip = *tip;
    if (menuText) item.menuText = *menuText;
    item.changed();
}

}  // namespace

void MainWindow::TranslateBars() {
    text::TranslateToolBar(m_mainBar, "TOOLBAR.IDR_MAINFRAME");
    const std::string connectText =
        T(m_frame.GetConnectionState() == 0 ? "IDMessageMainFrmCpp11" : "IDMessageMainFrmCpp06");
    SetCommandItemTexts(static_cast<int>(cmd::kConnect), connectText, &connectText);
    SetCommandItemTexts(static_cast<int>(cmd::kGoBack), T("IDMessageMainFrmCpp07"), nullptr);
    SetCommandItemTexts(static_cast<int>(cmd::kGoForward), T("IDMessageMainFrmCpp08"), nullptr);
    text::TranslateToolBar(m_utilityBar, "TOOLBAR.IDR_UTILITY");
    m_selectionBar->ApplyTexts();
    text::TranslateCommandText(cmd::kUtilityBar, "View.UtilityBar");
    text::TranslateCommandText(cmd::kToolBar, "View.Toolbar");
    text::TranslateCommandText(cmd::kMenuBar, "View.MenuBar");
    text::TranslateCommandText(cmd::kSelectionBar, "View.ShortcutBar");
    m_mainBar->setToolTip(QString());
}

void MainWindow::OnRefreshStatusTexts() {
    pane(5)->setText(q(TS("STRINGTABLE", "ID_INDICATOR_CAPS")));
    pane(6)->setText(q(TS("STRINGTABLE", "ID_INDICATOR_NUM")));
    pane(7)->setText(q(TS("STRINGTABLE", "ID_INDICATOR_SCRL")));
}

void MainWindow::RefreshStatusPanes() {
    pane(1)->setText(q(UnitPaneText()));
    FrameDocumentLink* doc = ActiveDocument();
    pane(2)->setText(doc ? q(TS("STRINGTABLE", "ID_INDICATOR_REGION") + " " + doc->AdminCodeText()) : QString());
    pane(3)->setText(q(m_frame.CallPaneText()));
    RefreshCountPane();
}

void MainWindow::ShowConnectionState(int iconId, const std::string& paneText, const std::string& commandText,
                                     bool acceptDrops) {
    m_stateIcon->setPixmap(StateIcon(iconId));
    pane(0)->setText(q(paneText));
    if (action(cmd::kConnect)) {
        // The menu says what the command does now, as the tool bar does.
        const std::string menuText = "&" + commandText;
        SetCommandItemTexts(static_cast<int>(cmd::kConnect), commandText, &commandText, &menuText);
    }
    m_acceptDrops = acceptDrops;
    // The commands follow the new state at once, not at the next idle tick,
    // and again once the handler that changed it has finished its changes.
    UpdateCommandStates();
    QTimer::singleShot(0, this, &MainWindow::UpdateCommandStates);
}

void MainWindow::UpdateCallPane(const std::string& text) {
    pane(3)->setText(q(text));
}

int MainWindow::MessageBox(const std::string& text, uint32_t type) {
    return m_boxes.Show(text, type);
}

void MainWindow::Flash() {
    if (isMinimized()) showNormal();
    show();
    raise();
    // A modal window of the console (a question, a dialog) stays in front of
    // the main window and keeps the focus: raising the main window alone
    // would hide the window that holds the console.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this) {
        modal->raise();
        modal->activateWindow();
    } else {
        activateWindow();
    }
    QApplication::alert(this);
}

ViewWidget* MainWindow::ActiveViewWidget() const {
    QMdiSubWindow* sub = m_mdi->activeSubWindow();
    if (!sub && !m_mdi->subWindowList().isEmpty()) sub = m_mdi->subWindowList().first();
    return sub ? qobject_cast<ViewWidget*>(sub->widget()) : nullptr;
}

FrameDocumentLink* MainWindow::ActiveDocument() {
    ViewWidget* v = ActiveViewWidget();
    return v ? &v->document() : nullptr;
}

intptr_t MainWindow::ActiveView() {
    ViewWidget* v = ActiveViewWidget();
    return v ? reinterpret_cast<intptr_t>(&v->logic()) : 0;
}

void MainWindow::CloseDocumentWindow(QMdiSubWindow* sub) {
    // The user agreed to close and disconnect: the link goes with the document.
    auto* view = qobject_cast<ViewWidget*>(sub->widget());
    auto* doc = view ? dynamic_cast<CRaduradDoc*>(&view->document()) : nullptr;
    if (doc && doc->ClosingWhileConnected() && m_core.IsConnected()) m_frame.handle(frame_msg::kDisconnectRequest, 1, 0);
    m_mdi->removeSubWindow(sub);
    delete sub;
}

void MainWindow::CloseAllDocuments() {
    const QList<QMdiSubWindow*> subs = m_mdi->subWindowList();
    for (QMdiSubWindow* sub : subs) CloseDocumentWindow(sub);
    m_nav->SetSelectedItem(-1);
    RefreshStatusPanes();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    auto* sub = e->type() == QEvent::Close ? qobject_cast<QMdiSubWindow*>(watched) : nullptr;
    if (!sub || !m_mdi->subWindowList().contains(sub)) return QMainWindow::eventFilter(watched, e);
    // Qt would close the window and its document unasked; the console asks
    // as File New does, then closes it once this event is over.
    e->ignore();
    auto* view = qobject_cast<ViewWidget*>(sub->widget());
    auto* doc = view ? dynamic_cast<CRaduradDoc*>(&view->document()) : nullptr;
    if (doc) {
        m_mdi->setActiveSubWindow(sub);
        if (!MayCloseDocument(*doc)) return true;
    }
    QTimer::singleShot(0, this, [this, window = QPointer<QMdiSubWindow>(sub)] {
        if (!window || !m_mdi->subWindowList().contains(window.data())) return;
        CloseDocumentWindow(window.data());
        if (m_mdi->subWindowList().isEmpty()) m_nav->SetSelectedItem(-1);
        RefreshStatusPanes();
    });
    return true;
}

void MainWindow::EndRealtimeTracesForStop() {
    // Bounded: a unit that does not answer keeps the end waiting no longer.
    constexpr std::chrono::milliseconds kTraceWriteBound{1500};
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        auto* view = qobject_cast<ViewWidget*>(sub->widget());
        if (auto* doc = view ? dynamic_cast<CRaduradDoc*>(&view->document()) : nullptr)
            doc->EndRealtimeTraceForStop(kTraceWriteBound);
    }
}

void MainWindow::NewDocument() {
    // One document at a time: a new one replaces the open one.
    CloseAllDocuments();
    ++m_documentCount;
    auto doc =
        std::make_shared<CRaduradDoc>(MakeDocumentServices(), "SystemParameters" + std::to_string(m_documentCount));
    // A missing or damaged default configuration is refused with its message.
    if (!doc->OnNewDocument()) return;
    ShowDocument(std::move(doc));
}

DocumentServices MainWindow::MakeDocumentServices() {
    DocumentServices docServices = DefaultDocumentServices(m_target, &m_boxes);
    AddCoreServices(docServices);
    docServices.makeProgressView = [this](bool full) { return MakeQtProgressView(full, this); };
    docServices.closeToolWindows = [this](std::function<void()> done) { CloseToolWindowsThen(this, std::move(done)); };
    docServices.connectionState = [this] { return m_frame.GetConnectionState(); };
    docServices.activeView = [this](::CMailboxList*& mailboxPage) {
        ViewWidget* v = ActiveViewWidget();
        if (!v) return false;
        ITabPage* p = CTabPageAdapter::LogicOf(v->logic().FindTabPage(page::kMailboxes));
        mailboxPage = p ? p->MailboxWorkingList() : nullptr;
        return true;
    };
    docServices.waitCursor = [](bool on) {
        if (on)
            QApplication::setOverrideCursor(Qt::WaitCursor);
        else
            QApplication::restoreOverrideCursor();
    };
    return docServices;
}

bool MainWindow::OpenDocumentFile(const std::string& path) {
    return OpenDocumentFile(path, nullptr);
}

bool MainWindow::OpenDocumentFile(const std::string& path, bool* defaultsRefused) {
    auto doc = std::make_shared<CRaduradDoc>(MakeDocumentServices(), QFileInfo(q(path)).fileName().toStdString());
    if (!doc->OnOpenDocument(path)) {
        // The default configuration is read first: without its template
        // record the chosen file was not looked at.
        if (defaultsRefused) *defaultsRefused = doc->TemplateRecord().empty();
        return false;
    }
    ShowDocument(std::move(doc));
    AddRecentFile(path);
    return true;
}

void MainWindow::OpenRecentFile(size_t index) {
    if (index >= m_recent->GetSize() || !SaveAllModified()) return;
    const std::string path = (*m_recent)[index];
    // A file that cannot be opened any more leaves the list; one refused for
    // a missing or damaged default configuration stays.
    bool defaultsRefused = false;
    if (!OpenDocumentFile(path, &defaultsRefused) && !defaultsRefused) {
        m_recent->Remove(index);
        RefreshRecentFileMenu();
    }
}

void MainWindow::AddRecentFile(const std::string& path) {
    m_recent->Add(path);
    RefreshRecentFileMenu();
}

void MainWindow::RefreshRecentFileMenu() {
    QAction* exitAction = action(cmd::kAppExit);
    QMenu* fileMenu = menuBar()->actions().isEmpty() ? nullptr : menuBar()->actions().first()->menu();
    if (!fileMenu || !exitAction) return;
    if (!m_recentSeparator) {
        m_recentSeparator = new QAction(this);
        m_recentSeparator->setSeparator(true);
    }
    fileMenu->removeAction(m_recentSeparator);
    for (size_t i = 0; i < m_recentActions.size(); ++i) {
        fileMenu->removeAction(m_recentActions[i]);
        m_actions.erase(cmd::kFileMru1 + static_cast<uint32_t>(i));
    }
    // Without a command id of their own texts: the menu translation skips them.
    while (m_recentActions.size() < m_recent->GetSize()) {
        const uint32_t id = cmd::kFileMru1 + static_cast<uint32_t>(m_recentActions.size());
        auto* a = new QAction(this);
        connect(a, &QAction::triggered, this, [this, id]() { OnCommand(id); });
        m_recentActions.push_back(a);
    }
    for (size_t i = 0; i < m_recent->GetSize(); ++i) {
        QAction* a = m_recentActions[i];
        a->setText(q(m_recent->GetMenuText(i)));
        a->setToolTip(q((*m_recent)[i]));
        fileMenu->insertAction(exitAction, a);
        m_actions[cmd::kFileMru1 + static_cast<uint32_t>(i)] = a;
    }
    if (m_recent->GetSize() > 0) fileMenu->insertAction(exitAction, m_recentSeparator);
}

void MainWindow::RefreshWindowMenu() {
    m_windowMenu->clear();
    int n = 0;
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        QAction* a = m_windowMenu->addAction(QString("&%1 %2").arg(++n).arg(sub->windowTitle()));
        a->setCheckable(true);
        a->setChecked(sub == m_mdi->activeSubWindow());
        connect(a, &QAction::triggered, this, [this, sub]() { m_mdi->setActiveSubWindow(sub); });
    }
}

bool MainWindow::FocusInCurrentPage() {
    ViewWidget* v = ActiveViewWidget();
    QWidget* page = v ? ViewWidget::PageWidget(v->logic().GetCurrentTabPage()) : nullptr;
    QWidget* focus = QApplication::focusWidget();
    return page && focus && (focus == page || page->isAncestorOf(focus));
}

std::optional<uint16_t> MainWindow::ActiveCountryWord() {
    ViewWidget* v = ActiveViewWidget();
    auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
    if (!doc) return std::nullopt;
    return CRaduradDoc::CountryCodeOf(doc->AdminTable().data());
}

int32_t MainWindow::PrimaryLanguage() {
    return text::GetEngineLanguageId();
}

void MainWindow::ShowAbout() {
    QDialog about(this);
    about.setObjectName("IDD_ABOUTBOX");
    about.setWindowTitle(QStringLiteral("About QM-ORV Tarnwick"));
    auto* layout = new QVBoxLayout(&about);
    auto* version = new QLabel(q(AboutText()), &about);
    version->setObjectName("1250");
    auto* line = new QLabel(QStringLiteral("Administration console of the voice-processing unit."), &about);
    line->setObjectName("1372");
    text::SetControlId(line, 1372);
    auto* buttons = new QDialogButtonBox(&about);
    text::SetControlId(buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole), 1);
    connect(buttons, &QDialogButtonBox::accepted, &about, &QDialog::accept);
    // The template's program icon and product picture above the two lines.
    layout->addWidget(MakeProductHeader(&about));
    layout->addWidget(version);
    layout->addWidget(line);
    layout->addWidget(buttons);
    text::TranslateDialog(&about, "DIALOGS.IDD_ABOUTBOX");
    about.exec();
}

void MainWindow::ChangeLanguage() {
    CLanguageDlg dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string chosen = text::GetLanguageFilePath();
    if (QString::fromStdString(chosen).compare(QString::fromStdString(m_languagePath), Qt::CaseInsensitive) == 0)
        return;
    if (!SwitchLanguage(chosen)) {
        // The choice goes back to the language in use.
        text::SetLanguageFilePath(m_languagePath);
    }
}

bool MainWindow::SwitchLanguage(const std::string& compiledPath) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::string error;
    const bool switched = text::ApplyLanguageFile(compiledPath, &error);
    if (!switched) {
        // A new file that compiled but did not open has closed the old one:
        // open the old one again, so the console keeps its texts.
        text::ApplyLanguageFile(m_languagePath);
        QApplication::restoreOverrideCursor();
        MessageBox(T("IDMsgMainFrm2"), mb::kOk);
        return false;
    }
    m_languagePath = compiledPath;
    // The core's result-code texts and day names follow the new language.
    FillCoreTextTables();
    ApplyLanguage();
    if (SPtr<ZAZEZIZUDIZuro> core = GetCore()) core->OnClientInitInstance();
    ViewWidget* v = ActiveViewWidget();
    auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
    RetranslateDocument(doc);
    if (doc) {
        doc->RefreshProgressTexts();
        // The retry range's name follows the language too.
        if (CSystemParameters* system = doc->Sets().System()) system->SetRetryTimesRange(doc->GetSystemType());
    }
    if (v) v->RetranslateButtons();
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) TranslateChildSystemMenu(sub);
    text::RetranslateOpenWindows();
    QApplication::restoreOverrideCursor();
    return true;
}

void MainWindow::ChangeProgrammerCode() {
    CChangeProgrammerCodeDlg dialog(m_boxes, this);
    dialog.exec();
}

void MainWindow::ShowSoftwareVersion(CRaduradDoc& doc) {
    const CUnitOperationData& data = doc.UnitData();
    std::array<SoftwareVersionLine, 3> lines;
    for (size_t i = 0; i < lines.size(); ++i)
        lines[i] = {data.versions[i].GetVersion().c_str(), data.versions[i].GetDateTime().c_str()};
    CSoftwareVersionDlg dialog(lines, data.versionText, this);
    dialog.exec();
}

std::function<bool(LAN_SETTINGS&)> MainWindow::LanSettingsDialog() {
    return [this](LAN_SETTINGS& settings) {
        LANSettingsDialog dialog(settings, &m_boxes, this);
        if (dialog.exec() != QDialog::Accepted) return false;
        settings = dialog.Settings();
        return true;
    };
}

// The quick-setup wizard on a document whose unit the command has put into
// quick set-up; true when the wizard finished.
std::function<bool(CRaduradDoc&)> MainWindow::QuickSetupRunner() {
    return [this](CRaduradDoc& doc) {
        QuickSetupWindow wizard(doc, doc.Services().messageBox, this, ActiveViewWidget());
        // While it runs, help without a topic of its own is the quick set-up's.
        m_quickSetupOpen = true;
        const int result = wizard.Run();
        m_quickSetupOpen = false;
        return result == wizard::kResultFinish;
    };
}

HelpRequest MainWindow::HelpRequestNow() {
    HelpRequest r;
    r.folder = GetHelpFolder(ActiveCountryWord(), PrimaryLanguage());
    r.context.quickSetupOpen = m_quickSetupOpen;
    if (ViewWidget* v = ActiveViewWidget()) {
        int32_t id = -1;
        ITabPage* page = v->logic().GetCurrentTabPage(&id);
        if (page && id >= 0 && id < 8) {
            r.context.currentPage = id;
            // The page's own tab window, when it has one, names the inner tab.
            QWidget* w = ViewWidget::PageWidget(page);
            const int32_t own = page->ActiveSubTab();
            QTabWidget* inner = own < 0 && w ? w->findChild<QTabWidget*>() : nullptr;
            r.context.subTab[id] = own >= 0 ? own : inner ? inner->currentIndex() : 0;
            // The reports page: the kind chosen in the list of each inner page.
            if (id == radurad::page::kReports && w) {
                const char* lists[2] = {"combo1088", "combo1391"};
                for (int i = 0; i < 2; ++i)
                    if (auto* list = w->findChild<QComboBox*>(lists[i])) r.context.reportKind[i] = list->currentIndex();
            }
        }
    }
    return r;
}

void MainWindow::ShowDocument(std::shared_ptr<CRaduradDoc> doc) {
    CloseAllDocuments();
    ViewWidget::Services services;
    services.pageCaption = [this](int32_t id) { return m_nav->GetItemText(id); };
    services.setHighlight = [this](int32_t id) { m_nav->SetSelectedItem(id); };
    services.messages = &m_boxes;
    services.saveDocument = [this] { return SaveDocument(false); };
    auto* view = new ViewWidget(doc, services);
    view->SetTitle(q(ProgramTitleText()));
    QMdiSubWindow* sub = m_mdi->addSubWindow(view);
    sub->installEventFilter(this);
    sub->setWindowTitle(q(doc->title()));
    sub->setWindowIcon(LazyStandardIcon(QStyle::SP_FileIcon));
    TranslateChildSystemMenu(sub);
    sub->showMaximized();
    m_mdi->setActiveSubWindow(sub);
    RefreshStatusPanes();
}

void MainWindow::OpenDocument() {
    std::string path;
    if (!PromptParameterFile(this, true, path, m_boxes)) return;
    OpenDocumentFile(path);
}

bool MainWindow::SaveAllModified() {
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        auto* view = qobject_cast<ViewWidget*>(sub->widget());
        auto* doc = view ? dynamic_cast<CRaduradDoc*>(&view->document()) : nullptr;
        if (!doc) continue;
        m_mdi->setActiveSubWindow(sub);
        if (!MayCloseDocument(*doc)) return false;
    }
    return true;
}

bool MainWindow::MayCloseDocument(CRaduradDoc& doc) {
    if (doc.IsConnected()) {
        // Closing it leaves the unit: edits it has not taken are asked about
        // instead of the plain question whether to disconnect.
        const UnappliedEdits edits = SettleUnappliedEdits();
        if (edits == UnappliedEdits::kKept) return false;
        if (edits == UnappliedEdits::kSettled) {
            doc.SetClosingWhileConnected(true);
            return true;
        }
    }
    return SaveModified(doc, m_boxes, [this] { return SaveDocument(false); });
}

UnappliedEdits MainWindow::SettleUnappliedEdits() {
    ViewWidget* v = ActiveViewWidget();
    auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
    if (!doc || !doc->IsConnected() || !HasUnsentEdits(*doc)) return UnappliedEdits::kNone;
    const int answer = MessageBox(T("IDMsgRaduradView_cppUnapplied"), mb::kYesNoCancel | mb::kIconWarning);
    if (answer == mb::kIdYes) {
        // Each open page as its own Apply does it; one that refuses or whose
        // write fails stays shown with its message, and the console with the unit.
        if (!v->logic().ApplyEveryPage()) return UnappliedEdits::kKept;
        // A table changed from another page whose own page is not open.
        for (int g = 0; g < group::kCount; ++g)
            if (doc->GroupDirty(g) != 0 && doc->WriteChangedGroup(g) != 1) return UnappliedEdits::kKept;
        return UnappliedEdits::kSettled;
    }
    if (answer != mb::kIdNo) return UnappliedEdits::kKept;
    // The offer the lost link makes, with a way back: the console is still connected.
    const int save = MessageBox(UnsentEditsOffer(*doc), mb::kYesNoCancel | mb::kIconWarning);
    if (save == mb::kIdNo) return UnappliedEdits::kSettled;
    if (save != mb::kIdYes) return UnappliedEdits::kKept;
    std::string path = doc->PathName().empty() ? CRaduradDoc::GetDefaultFileName(std::time(nullptr)) : doc->PathName();
    if (!PromptParameterFile(this, false, path, m_boxes)) return UnappliedEdits::kKept;
    // The file is saved as after a lost link: off line, where the pages hand
    // the document what they hold (on line the mailbox page hands its list
    // to the unit's writer only). A save that fails leaves the document and
    // its pages open off line, to be saved again.
    m_frame.handle(frame_msg::kDisconnectRequest, 1, 0);
    return v->logic().ApplyOpenPages() && SaveDocumentTo(path) ? UnappliedEdits::kSettled : UnappliedEdits::kKept;
}

void MainWindow::KeepUnsentEdits() {
    ViewWidget* v = ActiveViewWidget();
    auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
    if (!doc || !HasUnsentEdits(*doc)) return;
    // The open page's edits join the document's models, as off line.
    if (ITabPage* page = v->logic().GetCurrentTabPage()) page->ApplyPageData();
    if (MessageBox(UnsentEditsOffer(*doc), mb::kYesNo | mb::kIconWarning) != mb::kIdYes) return;
    SaveDocument(true);
}

bool MainWindow::SaveDocument(bool saveAs) {
    ViewWidget* v = ActiveViewWidget();
    auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
    if (!doc) return false;
    // The file takes what the open pages hold, applied or not.
    if (!v->logic().ApplyOpenPages()) return false;
    std::string path = doc->PathName();
    if (saveAs || path.empty()) {
        if (path.empty()) path = CRaduradDoc::GetDefaultFileName(std::time(nullptr));
        if (!PromptParameterFile(this, false, path, m_boxes)) return false;
    }
    return SaveDocumentTo(path);
}

bool MainWindow::SaveDocumentTo(const std::string& path) {
    ViewWidget* v = ActiveViewWidget();
    auto* doc = v ? dynamic_cast<CRaduradDoc*>(&v->document()) : nullptr;
    if (!doc || !doc->OnSaveDocument(path)) return false;
    if (QMdiSubWindow* sub = m_mdi->activeSubWindow()) sub->setWindowTitle(QFileInfo(q(path)).fileName());
    AddRecentFile(path);
    return true;
}

bool MainWindow::FullProgressExists() {
    return g_FullProgressDlg.Exists();
}
void MainWindow::CloseFullProgress(bool cancel) {
    g_FullProgressDlg.CloseByCode(cancel);
}
bool MainWindow::InfoProgressExists() {
    return g_InfoProgressDlg.Exists();
}
void MainWindow::CloseInfoProgress(bool cancel) {
    g_InfoProgressDlg.CloseByCode(cancel);
}

bool MainWindow::IsPageLeaveRefused() {
    ViewWidget* v = ActiveViewWidget();
    return v && v->logic().IsPageLeaveRefused();
}

void MainWindow::NavigateToPage(int32_t id) {
    ViewWidget* v = ActiveViewWidget();
    if (!v) {
        OnCommand(cmd::kFileOpen);
        v = ActiveViewWidget();
        if (!v) {
            m_nav->SetSelectedItem(-1);
            return;
        }
        m_nav->SetSelectedItem(id);
    }
    const QPointer<ViewWidget> view = v;
    v->logic().ShowTabPageSafe(id);
    // A page that refused to be left stays: the bar shows the page shown
    // again (its keys select the item before the page is asked).
    if (view && view == ActiveViewWidget()) m_nav->SetSelectedItem(view->logic().GetCurrentPageId());
}

CommandContext MainWindow::CurrentCommandContext() {
    CommandContext c;
    c.connected = m_core.IsConnected();
    c.connectionState = m_frame.GetConnectionState();
    ViewWidget* v = ActiveViewWidget();
    FrameDocumentLink* doc = ActiveDocument();
    c.traceWindowOpen = doc && doc->HasRealtimeTraceWindow();
    c.hasView = v != nullptr;
    c.view = v ? &v->logic() : nullptr;
    if (v) {
        c.pageShown = v->logic().GetCurrentTabPage() != nullptr;
        c.canGoBack = v->logic().history().CanGoBack();
        c.canGoForward = v->logic().history().CanGoForward();
        if (ITabPage* page = v->logic().GetCurrentTabPage())
            for (uint32_t id : PageCommandIds())
                if (const std::optional<bool> state = page->PageCommandState(id)) c.pageCommands[id] = *state;
    }
    return c;
}

void MainWindow::UpdateCommandStates() {
    RefreshCountPane();
    CommandContext c = CurrentCommandContext();
    for (const auto& [id, a] : m_actions) {
        // Commands without a rule stay disabled.
        a->setEnabled(m_commands.UpdateState(id, c).value_or(false));
    }
    const std::pair<uint32_t, QWidget*> toggles[] = {{cmd::kToolBar, m_mainBar},
                                                     {cmd::kUtilityBar, m_utilityBar},
                                                     {cmd::kMenuBar, menuBar()},
                                                     {cmd::kSelectionBar, m_selectionBar},
                                                     {cmd::kStatusBar, statusBar()}};
    for (const auto& [id, w] : toggles) {
        const QSignalBlocker block(action(id));
        action(id)->setChecked(!w->isHidden());
    }
}

// Pane 4: the number of mailboxes in the mailbox page's working list while
// that page is shown, empty otherwise.
void MainWindow::RefreshCountPane() {
    QString text;
    int32_t id = -1;
    ViewWidget* v = ActiveViewWidget();
    ITabPage* page = v ? v->logic().GetCurrentTabPage(&id) : nullptr;
    if (page && id == radurad::page::kMailboxes)
        if (const std::optional<int> count = CTabPageAdapter::LogicOf(page)->StatusItemCount())
            text = q(text::FormatTranslatedText("IDNewMessageRaduradView15", {*count}));
    if (pane(4)->text() != text) pane(4)->setText(text);
}

CRaduradView* MainWindow::ActiveViewLogic() {
    ViewWidget* v = ActiveViewWidget();
    return v ? &v->logic() : nullptr;
}

void MainWindow::RunMainLoopJobs() {
    // Only with no modal window open; looked at again shortly while one is.
    if (QApplication::activeModalWidget()) {
        m_mainLoop->start(100);
        return;
    }
    if (RunNextMainLoopJob()) m_mainLoop->start(0);
}

void MainWindow::CloseMainWindow() {
    close();
}

void MainWindow::OnCommand(uint32_t id) {
    ++m_commandDepth;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{m_commandDepth};
    m_commands.Execute(id, *this);
}

void MainWindow::PopUpTraceMenu() {
    QWidget* button = m_utilityBar->widgetForAction(action(cmd::kSystemTrace));
    const QPoint at = button && button->isVisible() ? button->mapToGlobal(QPoint(0, button->height()))
                                                     : mapToGlobal(QPoint(width() / 2, height() / 3));
    m_traceMenu->popup(at);
}

namespace {
// The first local file of a drag, empty when it carries none.
QString DroppedFile(const QMimeData* data) {
    if (!data || !data->hasUrls()) return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) return url.toLocalFile();
    return {};
}
}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* e) {
    if (m_acceptDrops && !DroppedFile(e->mimeData()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

void MainWindow::dropEvent(QDropEvent* e) {
    const QString path = DroppedFile(e->mimeData());
    if (!m_acceptDrops || path.isEmpty() || QApplication::activeModalWidget()) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    activateWindow();
    // Opened from the main loop, after the drag has ended.
    QTimer::singleShot(0, this, [this, path] {
        if (m_acceptDrops && SaveAllModified()) OpenDocumentFile(path.toStdString());
    });
}

void MainWindow::SetPageTiles(int waitMs) {
    // The start-up thread is usually a few milliseconds from them, less than
    // making them again on this thread takes.
    std::vector<QImage> tiles = TakeWarmPageTiles(waitMs);
    if (tiles.size() != static_cast<size_t>(page::kCount)) tiles = PageTiles();
    m_selectionBar->SetPageImages(tiles);
}

void MainWindow::showEvent(QShowEvent* e) {
    if (m_pageTilesPending) {
        m_pageTilesPending = false;
        SetPageTiles(kWarmTilesWaitMs);
    }
    QMainWindow::showEvent(e);
}

QMenu* MainWindow::createPopupMenu() {
    UpdateCommandStates();  // the check marks as the bars stand now
    auto* menu = new QMenu(this);
    for (uint32_t id : {cmd::kMenuBar, cmd::kToolBar, cmd::kUtilityBar, cmd::kSelectionBar, cmd::kStatusBar})
        if (QAction* a = action(id)) menu->addAction(a);
    return menu;
}

void MainWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (e->type() == QEvent::WindowTitleChange && !m_title.isEmpty() && windowTitle() != m_title)
        setWindowTitle(m_title);
}

void MainWindow::closeEvent(QCloseEvent* e) {
    // The classes-of-service page refuses while one of its editors is open;
    // its SavePageData says so.
    ViewWidget* v = ActiveViewWidget();
    if (v && v->logic().GetCurrentPageId() == page::kClassesOfService) {
        ITabPage* p = v->logic().GetCurrentTabPage();
        if (p && p->HasOpenEditors() && !p->SavePageData()) {
            e->ignore();
            return;
        }
    }
    if (!SaveAllModified()) {
        e->ignore();
        return;
    }
    const QByteArray bars = saveState();
    AppProfile().WriteProfileBinary("Settings", "Bar State", std::vector<uint8_t>(bars.begin(), bars.end()));
    AppProfile().WriteProfileBinary("Settings", kBarsShownValue,
                                    {uint8_t(menuBar()->isHidden() ? 0 : 1), uint8_t(statusBar()->isHidden() ? 0 : 1)});
    const QRect r = isMaximized() ? normalGeometry() : geometry();
    SaveWindowPlacement(isMaximized(), isMinimized(), WindowRect{r.left(), r.top(), r.right() + 1, r.bottom() + 1});
    e->accept();
}

}  // namespace radurad
