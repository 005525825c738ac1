// The unattended backup program offscreen, in this process: its icon and
// menu, a result message box, a second start of the real program refused,
// the shutdown request of another process, and Exit from the menu, each
// ending with every thread joined.
#include "schedbackup/qt/tressavel_app.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "schedbackup/text/language_start.h"
#include "tests/support/private_home.h"
#include "tests/support/qt_wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace tressavel;

template <class Pred>
bool waitUntil(Pred pred, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        testsupport::PumpEvents();
    }
    return true;
}

QMessageBox* openBox() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) return box;
    return nullptr;
}

// An engine that does nothing but wait for its stops.
class IdleEngine : public IBackupEngine {
public:
    void WriteStartStatus() override {}
    void ResetStatus() override { ++resets; }
    void ScheduleThread(platform::Event& stop) override { stop.wait(platform::kInfinite); }
    void ListenForDisconnectThread(platform::Event& stop) override { stop.wait(platform::kInfinite); }
    void BackupWorkerThread(platform::Event& stop) override { stop.wait(platform::kInfinite); }
    bool AwaitingItemReply() const override { return false; }
    void WriteExitHistoryEntry() override {}
    void Disconnect() override {}
    static inline std::atomic<int> resets{0};
};

Quenbrook::EngineFactory idleEngine() {
    return [](Quenbrook&) { return std::make_unique<IdleEngine>(); };
}

// Its schedule thread says that a schedule file is damaged, in a box it
// waits on, then waits for its stop.
class NoticeEngine : public IdleEngine {
public:
    explicit NoticeEngine(Quenbrook& program) : m_program(program) {}
    void ScheduleThread(platform::Event& stop) override {
        m_program.ShowMessage("The schedule file is damaged.");
        stop.wait(platform::kInfinite);
    }

private:
    Quenbrook& m_program;
};

std::string runValue() {
    platform::RegKey key;
    if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key) != platform::RegResult::Ok) return "";
    return key.getStringOr(kRunValue, "");
}

class TressavelProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "tressavel_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    void SetUp() override {
        test_support::UsePrivateHome();
        IdleEngine::resets = 0;
    }
    std::string text(const char* key) { return GetSectionText(kGlobalsSection, key); }
};

TEST_F(TressavelProgramTest, TheMenuOffersCancelOnlyDuringABackupAndSendsItsCommands) {
    std::vector<int> commands;
    SystemTray tray([&](int c) { commands.push_back(c); });
    tray.Create("Tressavel");
    EXPECT_TRUE(tray.Visible());
    QMenu* menu = tray.Menu();
    const QList<QAction*> actions = menu->actions();
    ASSERT_EQ(actions.size(), 3);
    EXPECT_EQ(actions[0]->text(), "Cancel the current activated backup");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Exit");
    EXPECT_FALSE(actions[0]->isEnabled());
    EXPECT_TRUE(actions[2]->isEnabled());

    // Set from another thread, as the schedule loop does.
    std::thread([&] { tray.SetBackupRunning(true); }).join();
    ASSERT_TRUE(waitUntil([&] { return actions[0]->isEnabled(); }));
    menu->popup(QPoint(10, 10));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QDir().mkpath(SCREENSHOT_DIR);
    EXPECT_TRUE(menu->grab().save(QString(SCREENSHOT_DIR) + "/tray_menu.png"));
    menu->hide();

    actions[0]->trigger();
    actions[2]->trigger();
    // A double click sends the first item, whether or not a backup runs.
    tray.SetBackupRunning(false);
    tray.DoubleClick();
    ASSERT_TRUE(waitUntil([&] { return commands.size() == 3; }));
    EXPECT_EQ(commands, (std::vector<int>{kCmdCancelBackup, kCmdExit, kCmdCancelBackup}));
}

TEST_F(TressavelProgramTest, TheIconAlternatesItsTwoImagesDuringARunAndTipsAreCut) {
    SystemTray tray([](int) {});
    tray.Create("Tressavel");
    std::thread([&] {
        tray.SetTooltipText(RunningTip(std::string(300, 'x'), "backup is running"));
        tray.Animate(20, -1);
    }).join();
    EXPECT_EQ(tray.Tip().size(), 127u);
    std::set<int> frames;
    ASSERT_TRUE(waitUntil([&] {
        frames.insert(tray.CurrentFrame());
        return frames.size() == 2;
    }));
    tray.StopAnimation();
    ASSERT_TRUE(waitUntil([&] { return !tray.Animating() && tray.CurrentFrame() == 0; }));
    // At rest the icon is the program's own (its desktop entry's); the
    // second image is the same cartridge with its reels turned.
    const QIcon rest = SystemTray::Frame(0);
    const QIcon turned = SystemTray::Frame(1);
    ASSERT_FALSE(rest.isNull());
    ASSERT_FALSE(turned.isNull());
    EXPECT_EQ(rest.name(), "tressavel");
    EXPECT_EQ(turned.name(), "tressavel-busy");
    EXPECT_NE(rest.pixmap(32, 32).toImage(), turned.pixmap(32, 32).toImage());
    tray.RemoveIcon();
    EXPECT_FALSE(tray.Visible());
    EXPECT_FALSE(tray.SetTooltipText("gone"));
}

TEST_F(TressavelProgramTest, ARunningProgramShowsResultsRefusesASecondStartAndEndsByExit) {
    TressavelApp app("tressavel");
    ASSERT_TRUE(app.IsFirstInstance());
    bool checked = false;
    auto checks = [&] {
        QuenbrookWindow* w = app.Window();
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(runValue(), QCoreApplication::applicationDirPath().toStdString() + "/tressavel");
        EXPECT_TRUE(w->Tray().Visible());
        EXPECT_EQ(w->Tray().Tip(), "Tressavel");

        // A completed run of the 200 model.
        w->Logic().Results().Push(2);
        ASSERT_TRUE(waitUntil([&] { return openBox() != nullptr; }));
        QMessageBox* box = openBox();
        EXPECT_EQ(box->text().toStdString(), text("ID_QuenbrookDlg_MessageBox3"));
        EXPECT_EQ(box->windowTitle().toStdString(), text("ID_QuenbrookDlg_MessageBox6"));
        box->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(waitUntil([&] { return openBox() == nullptr; }));

        // The real program started again: it tells this one and ends.
        pid_t second = 0;
        ASSERT_TRUE(platform::startProcess(TRESSAVEL_BIN, {"/second"}, &second));
        int status = -1;
        ASSERT_TRUE(waitUntil([&] { return platform::waitProcess(second, 0, &status); }));
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(waitUntil([&] { return w->SecondInstancesSeen() == 1; }));
        SingleInstanceBlock look;
        EXPECT_EQ(look.FirstProcessId(), static_cast<uint32_t>(::getpid()));
        EXPECT_NE(look.LastCommandLine().find("/second"), std::string::npos);

        // The presence reporter sees the running program.
        const platform::ProcessResult presence = platform::runProcess(GANTREL_BIN, {}, 20000);
        EXPECT_TRUE(presence.started);
        EXPECT_EQ(presence.exitCode, 1);

        checked = true;
    };
    QTimer::singleShot(0, [&] {
        checks();
        // Exit from the menu.
        app.Window()->Tray().Menu()->actions()[2]->trigger();
    });
    EXPECT_EQ(app.InitInstance(idleEngine(), QCoreApplication::applicationDirPath().toStdString()), 0);
    EXPECT_TRUE(checked);
    EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
    EXPECT_EQ(IdleEngine::resets, 1);
    EXPECT_EQ(runValue(), "");
    EXPECT_TRUE(app.Window()->Boxes().ShownBoxes().size() == 1);
}

// Without a language engine the start says so and the program ends with no
// window and no autostart value; the presence reporter does not count it.
TEST_F(TressavelProgramTest, WithoutALanguageEngineTheProgramSaysSoAndEndsWithoutAWindow) {
    std::vector<std::string> failures;
    SetFailureSink([&](const std::string& text) { failures.push_back(text); });
    SetEngineFactory([]() -> IQMORVMultilanguageEngine* { return nullptr; });
    {
        TressavelApp app("tressavel");
        ASSERT_TRUE(app.IsFirstInstance());
        EXPECT_EQ(app.InitInstance(idleEngine(), "/opt/vp/bin"), 1);
        EXPECT_FALSE(IsMultilanguageReady());
        EXPECT_EQ(app.Window(), nullptr);
        EXPECT_EQ(IdleEngine::resets, 0) << "no thread of the program started";
    }
    SetEngineFactory(nullptr);
    SetFailureSink(nullptr);
    EXPECT_EQ(failures, std::vector<std::string>{"Cannot create the multilanguage engine."});
    EXPECT_EQ(runValue(), "");
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << w->metaObject()->className();
    EXPECT_EQ(platform::runProcess(GANTREL_BIN, {}, 20000).exitCode, 0);
}

TEST_F(TressavelProgramTest, AnotherProcessCanAskTheProgramToShutDown) {
    TressavelApp app("tressavel");
    ASSERT_TRUE(app.IsFirstInstance());
    std::thread asker;
    QTimer::singleShot(0, [&] { asker = std::thread([] { EXPECT_TRUE(SendInstanceRequest(kRequestShutdown)); }); });
    EXPECT_EQ(app.InitInstance(idleEngine(), "/opt/vp/bin"), 0);
    asker.join();
    EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
    EXPECT_FALSE(app.Window()->Tray().Visible());
    EXPECT_EQ(IdleEngine::resets, 1);
    // The shutdown keeps the autostart value.
    EXPECT_EQ(runValue(), "/opt/vp/bin/tressavel");
}

// The schedule thread's notice is up when the session ends (SIGTERM's
// handler) or another process asks for the shutdown: the program ends at
// once and closes the notice, without the user.
TEST_F(TressavelProgramTest, TheEndClosesTheScheduleThreadsNoticeAndComesAtOnce) {
    for (const bool request : {false, true}) {
        SCOPED_TRACE(request ? "shutdown request" : "end of session");
        TressavelApp app("tressavel");
        ASSERT_TRUE(app.IsFirstInstance());
        std::thread asker;
        QElapsedTimer sinceNotice;
        bool noticeSeen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (noticeSeen || !openBox()) return;
            noticeSeen = true;
            sinceNotice.start();
            if (request)
                asker = std::thread([] { EXPECT_TRUE(SendInstanceRequest(kRequestShutdown)); });
            else
                app.Window()->OnEndSession();
        });
        poll.start();
        EXPECT_EQ(app.InitInstance([](Quenbrook& q) { return std::make_unique<NoticeEngine>(q); }, "/opt/vp/bin"), 0);
        poll.stop();
        if (asker.joinable()) asker.join();
        ASSERT_TRUE(noticeSeen);
        EXPECT_LT(sinceNotice.elapsed(), 3000);
        EXPECT_EQ(openBox(), nullptr) << "the notice is left on screen";
        EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
    }
}

}  // namespace
