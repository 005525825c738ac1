#include "console/shell/qt/app_env.h"
#include "console/schema/click_texts.h"

#include "console/document/error_object.h"
#include "console/common/messages.h"
#include "console/document/paths.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/shell_dialogs.h"
#include "console/shell/qt/splash_screen.h"
#include "console/shell/splash_mask.h"
#include "console/shell/qt/single_instance.h"
#include "console/common/shell_text.h"
#include "console/shell/text_engine.h"
#include "console/text/multilanguage.h"

#include "core/foundation/vmexception.h"
#include "desktop/program_icon.h"
#include "platform/paths.h"

#include "core/foundation/textformat.h"

#include <QScreen>
#include <QSessionManager>

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

namespace radurad {

QtAppEnvironment::QtAppEnvironment() = default;

QtAppEnvironment::~QtAppEnvironment() = default;

QString QtAppEnvironment::InstanceFolder() {
    return QString::fromStdString(platform::runtimeDir());
}

int QtAppEnvironment::MessageBox(const std::string& text, uint32_t type) {
    return m_boxes.Show(text, type);
}

bool QtAppEnvironment::InitTextEngine() {
    // The engine's start messages are plain boxes: OK only, no icon.
    text::SetMultilanguageMessageSink([this](const std::string& message) { m_boxes.Show(message, mb::kOk); });
    return StartTextEngine();
}

void QtAppEnvironment::InitGlobalObjects() {
    FillCoreTextTables();
    // The "click" values of the language now open, known to the next switch.
    schema::RememberClickTexts();
}

bool QtAppEnvironment::AnotherConsoleRuns() {
    m_instance = std::make_unique<SingleInstance>(InstanceFolder(), "radurad");
    if (m_instance->acquire()) return false;
    if (!m_instance->lockProblem().isEmpty()) {
        // Something else took the lock file's place: no other console runs
        // for certain, so this one starts, though it cannot keep the next
        // one from starting too.
        std::fprintf(stderr, "radurad: cannot keep to one copy of the console: %s\n",
                     qPrintable(m_instance->lockProblem()));
        m_instance.reset();
        return false;
    }
    m_instance->askRunningToShow();
    return true;
}

bool QtAppEnvironment::CreateMainFrame() {
    m_core = std::make_unique<OstrellCoreLink>();
    m_window = std::make_unique<MainWindow>(*m_core, m_boxes);
    m_boxes.setParent(m_window.get());
    // The desktop session ends: tell the unit and mark the link dropped.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_window.get(),
                     [this](QSessionManager&) { m_window->frame().OnShutdownQuery(); });
    if (m_instance) {
        QObject::connect(m_instance.get(), &SingleInstance::showRequested, m_window.get(),
                         [this]() { m_window->frame().handle(frame_msg::kShowYourself, 0, 0); });
    }
    return true;
}

std::optional<int32_t> QtAppEnvironment::InitializeCore() {
    if (!EnsureCore()) return std::nullopt;
    const std::vector<std::string> missing = MissingCoreEngines();
    if (!missing.empty()) {
        // The core library of this build cannot create these engines yet: the
        // console runs off line, without unit connections.
        std::string list;
        for (const std::string& m : missing) list += (list.empty() ? "" : ", ") + m;
        std::fprintf(stderr, "radurad: the core library has no %s engine yet; running without a unit connection\n",
                     list.c_str());
        return 0;
    }
    const long rc = InitializeCoreForFrame(m_window->target());
    m_coreInitialised = rc == 0;
    m_core->setInitialised(m_coreInitialised);
    if (m_coreInitialised) GetCore()->OnClientInitInstance();
    return static_cast<int32_t>(rc);
}

bool QtAppEnvironment::NewDocument() {
    m_window->NewDocument();
    return true;
}

bool QtAppEnvironment::OpenDocumentFile(const std::string& path) {
    // A file that does not load has said why (the batch restore goes on;
    // a file named on the command line ends the start).
    return m_window->OpenDocumentFile(path);
}

void QtAppEnvironment::PlaceMainWindow(const WindowPlacement& p) {
    if (p.maximized) {
        // Without a window manager a maximised window keeps its first size:
        // start from the screen's whole work area.
        if (QScreen* screen = m_window->screen()) m_window->setGeometry(screen->availableGeometry());
        m_window->showMaximized();
    } else {
        m_window->setGeometry(p.rect.left, p.rect.top, p.rect.right - p.rect.left, p.rect.bottom - p.rect.top);
        m_window->show();
    }
}

void QtAppEnvironment::ApplyLanguage() {
    m_window->ApplyLanguage();
}

void QtAppEnvironment::PostAutoConnect() {
    m_window->target()->post(frame_msg::kAutoConnect, 0, 0);
}

void QtAppEnvironment::CloseAllDocuments() {
    m_window->CloseAllDocuments();
}

bool QtAppEnvironment::CreateGlobalFonts() {
    return radurad::CreateGlobalFonts();
}

void QtAppEnvironment::DeleteGlobalFonts() {
    radurad::DeleteGlobalFonts();
}

void QtAppEnvironment::ShutdownCore() {
    if (SPtr<ZAZEZIZUDIZuro> core = GetCore(); core && m_coreInitialised) core->OnClientExitInstance();
    radurad::ShutdownCore();
}

namespace {
std::function<void()>& HistoryTrimmer() {
    static std::function<void()> trim;
    return trim;
}
}  // namespace

void SetBackupHistoryTrimmer(std::function<void()> trim) {
    HistoryTrimmer() = std::move(trim);
}

// The backup history must stay writable for the backups of this session:
// a history file the owner may not write gets its write right back. A
// missing history is no failure (the first backup creates it).
void QtAppEnvironment::MakeHistoryWritable() {
    const std::string path = GetDataFilePath("HistoryBackupDB.txt");
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 && errno == ENOENT) return;
    if (::stat(path.c_str(), &st) == 0 && (st.st_mode & (S_IRUSR | S_IWUSR)) == (S_IRUSR | S_IWUSR)) return;
    if (::chmod(path.c_str(), (st.st_mode & 07777) | S_IRUSR | S_IWUSR) == 0) return;
    MessageBox(T("IDS_RaduradDoc_cpp_Err_1") + path + T("IDS_RaduradDoc_cpp_Err_2"),
               mb::kOk);
}

// Keeps the newest records of the backup history; never stops the exit.
void QtAppEnvironment::TrimBackupHistory() {
    if (HistoryTrimmer()) HistoryTrimmer()();
}

void QtAppEnvironment::ReleaseTextEngine() {
    ReleaseCoreTextTables();
    WithdrawTextEngine();
    m_window.reset();
    text::ReleaseMultilanguage();
}

int QtAppEnvironment::AskProgrammerCodeAtStart() {
    QtCodeEntryUi ui(m_boxes, m_window.get());
    return radurad::AskProgrammerCodeAtStart(ui);
}

void QtAppEnvironment::ShowSplash() {
    radurad::ShowSplash(kSplashShowMs);
}

void QtAppEnvironment::HideSplash(bool wait) {
    radurad::HideSplash(wait, wait ? 0 : kSplashAfterStartMs);
}

namespace {
// The first start's messages and the PBX defaults steps that the program's
// set-up installed (none installed: the defaults count as current).
class QtFirstStartUi : public FirstStartUi {
public:
    QtFirstStartUi(MessageBoxService& boxes, int32_t startVersion, bool migration)
        : m_boxes(boxes), m_startVersion(startVersion), m_migration(migration) {}
    int MessageBox(const std::string& text, uint32_t type) override { return m_boxes.Show(text, type); }
    bool CheckDefaultsVersion() override {
        const FirstStartDefaults& d = GetFirstStartDefaults();
        return d.checkVersion && d.checkVersion(m_startVersion, m_migration);
    }
    void RunPbxDialog() override {
        if (const FirstStartDefaults& d = GetFirstStartDefaults(); d.runPbxDialog) d.runPbxDialog();
    }
    void RebuildDefaultsParametersFile() override {
        if (const FirstStartDefaults& d = GetFirstStartDefaults(); d.rebuildRows) d.rebuildRows();
    }

private:
    MessageBoxService& m_boxes;
    int32_t m_startVersion;
    bool m_migration;
};
}  // namespace

AppEnvironment::FirstStartResult QtAppEnvironment::FirstStart(int32_t startVersion, bool migration) {
    QtFirstStartUi ui(m_boxes, startVersion, migration);
    // A failure of the defaults check or of the rebuild is shown, and the
    // console does not start.
    try {
        m_firstStart = RunFirstStart(ui, startVersion, migration);
    } catch (const VMException& e) {
        m_boxes.Show(std::string(e.TranslateException().c_str()), mb::kOk);
        return FirstStartResult::Failed;
    }
    return m_firstStart.outcome == FirstStartOutcome::Done ? FirstStartResult::Done : FirstStartResult::NotMigrated;
}

void QtAppEnvironment::UndoFirstStartMigration() {
    UndoValuesMigration(m_firstStart);
}

RaduradApplication::RaduradApplication(int& argc, char** argv) : QApplication(argc, argv) {
    vpdesktop::SetProgramIdentity(QStringLiteral("radurad"));
}

bool RaduradApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const VMException& e) {
        const std::string text = vm::FormatText(T("IDNewMessageRaduradApp00"), {e.TranslateException().c_str()});
        if (messages)
            messages->Show(text, mb::kOk);
        else
            std::fprintf(stderr, "%s\n", text.c_str());
        std::exit(1);
    }
}

}  // namespace radurad
