// The device-selection dialog offscreen, the console started from a model
// folder (a fake console records its arguments) and the running console found
// through its single-instance lock and socket.
#include "devselect/qt/varnholt_dialog.h"
#include "devselect/selection.h"
#include "schedbackup/text/language_start.h"

#include "console/shell/qt/single_instance.h"
#include "outside/shared/shared.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "tests/support/private_home.h"
#include "tests/support/qt_wait.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QRadioButton>

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using namespace varnholt;

// Polls pred and handles Qt events between the tries, so that timers and sockets served by this
// thread can make it true. pred is asked before the clock is read, so a condition that already
// holds returns at once. The bound is checked only between rounds and does not cut short a pred
// that blocks.
template <class Pred>
bool waitUntil(Pred pred, int ms = 10000) {
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms) return false;
        testsupport::PumpEvents();
    }
    return true;
}

class VarnholtDialogTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_home = test_support::UsePrivateHome();
        // QApplication keeps references to argc and argv, so they have to outlive this function.
        static int argc = 1;
        static char name[] = "varnholt_tests";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so an existing one is used, and the one
        // made here stays for the tests that follow.
        if (!QApplication::instance()) new QApplication(argc, argv);
        tressavel::InitMultilanguage(1);
    }

    void SetUp() override {
        ASSERT_TRUE(tressavel::IsMultilanguageReady());
        // With an empty s_home the folder below would be "/program" at the root of the file
        // system, and remove_all would delete that.
        ASSERT_FALSE(s_home.empty());
        platform::RegKey::deleteKey(platform::RegRoot::CurrentUser, kSettingsKey);
        m_programDir = s_home + "/program";
        // Starting from an empty folder matters twice: copy_file in installConsole fails on a
        // target that exists, and an old record would pass for a new start in recordedStart.
        fs::remove_all(m_programDir);
        fs::create_directories(m_programDir);
        m_record = m_programDir + "/started.txt";
        ::setenv("FAKE_CONSOLE_RECORD", m_record.c_str(), 1);
    }

    // The console build of a model, as an install lays it out.
    void installConsole(const char* modelFolder) {
        fs::create_directories(m_programDir + "/" + modelFolder);
        const std::string target = m_programDir + "/" + modelFolder + "/radurad";
        fs::copy_file(FAKE_CONSOLE, target);
        fs::permissions(target, fs::perms::owner_all);
    }

    // Returns what the fake console wrote: its program path first, then one argument a line. If no
    // record appears in ten seconds the list is empty, and the caller's comparison fails.
    std::vector<std::string> recordedStart() {
        std::vector<std::string> lines;
        // The fake console writes a temporary file and renames it, so a record that exists is
        // complete.
        if (!waitUntil([&] { return fs::exists(m_record); })) return lines;
        std::ifstream in(m_record);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Reap the fake console.
        while (::waitpid(-1, nullptr, WNOHANG) > 0) {}
        return lines;
    }

    static inline std::string s_home;
    std::string m_programDir;
    std::string m_record;
};

TEST_F(VarnholtDialogTest, ShowsItsTextsAndTheRememberedChoice) {
    SelectionLogic logic(m_programDir, {}, SystemEnvironment());
    logic.Start();
    VarnholtDialog dialog(logic);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Quorvella QM-ORV200 / QM-ORV50");
    EXPECT_EQ(dialog.option(kDevice200)->text(), "Quorvella QM-ORV200");
    EXPECT_EQ(dialog.option(kDevice50)->text(), "Quorvella QM-ORV50");
    EXPECT_TRUE(dialog.option(kDevice200)->isChecked()) << "no stored choice: the 200 model";
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    EXPECT_FALSE(dialog.warning()->isVisible());
    EXPECT_EQ(dialog.okButton()->text(), "OK");
    EXPECT_EQ(dialog.cancelButton()->text(), "Cancel");
    // Both dialogs carry the banner in their top right corner.
    auto bannerShown = [](QWidget* w) {
        // The banner counts as shown when its picture is 140 by 42, its right edge lies past the
        // middle of the window and its top lies in the upper third.
        auto* banner = w->findChild<QLabel*>("banner");
        return banner && banner->isVisible() && banner->pixmap().size() == QSize(140, 42) &&
               banner->geometry().right() > w->width() / 2 && banner->geometry().top() < w->height() / 3;
    };
    EXPECT_TRUE(bannerShown(&dialog));
    bool aboutBanner = false;

    // The About button opens the About box; its OK closes it again.
    QString caption;
    QStringList texts;
    bool iconShown = false;
    bool closed = false;
    // The click on About does not return until the box is closed, so the work on the box is queued
    // beforehand and runs inside the box's own event loop. What it finds is kept in the locals
    // above and checked after the click.
    QTimer::singleShot(0, [&] {
        auto* about = qobject_cast<VarnholtAboutDialog*>(QApplication::activeModalWidget());
        if (!about) return;
        // The timer can fire before the box is on the screen, and the banner and icon checks need
        // visible labels.
        waitUntil([&] { return about->isVisible(); });
        caption = about->windowTitle();
        aboutBanner = bannerShown(about);
        for (QLabel* l : about->findChildren<QLabel*>()) {
            // Labels without text, such as those holding pictures, are left out; a further line of
            // text in the box would make the comparison below fail.
            if (!l->text().isEmpty()) texts << l->text();
            if (l->objectName() == "aboutIcon" && !l->pixmap().isNull() && l->isVisible()) iconShown = true;
        }
        // This comes last because the click closes the box, while the checks above need it open.
        for (QPushButton* b : about->findChildren<QPushButton*>())
            if (b->text() == "OK") {
                QTest::mouseClick(b, Qt::LeftButton);
                closed = true;
            }
    });
    QTest::mouseClick(dialog.aboutButton(), Qt::LeftButton);
    EXPECT_TRUE(closed) << "the About box's OK closes it";
    EXPECT_EQ(caption, "About QM-ORV Tarnwick");
    EXPECT_EQ(texts, (QStringList{"Device selection of QM-ORV Tarnwick", "Version: 2.011", "Copyright (C) Quorvella"}));
    EXPECT_TRUE(iconShown) << "the program's icon stands beside the lines";
    EXPECT_TRUE(aboutBanner);
    EXPECT_TRUE(dialog.isVisible()) << "the selection dialog stays";
}

TEST_F(VarnholtDialogTest, OkStartsTheChosenModelsConsoleWithTheSwitches) {
    // Both models are installed, so starting the wrong one would show up as a wrong path in the
    // record and not as a failed start.
    installConsole("QMORV200");
    installConsole("QMORV50");
    {
        platform::RegKey key;
        ASSERT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, kSettingsKey, key, true),
                  platform::RegResult::Ok);
        key.setDword(kDeviceTypeValue, 7);  // no option checked
    }
    // The switches come in another order, in mixed case and with an unknown one among them; the
    // console is expected to get "/SFCC" and "/CSNM" only.
    SelectionLogic logic(m_programDir, ParseSwitches({"/csnm", "-SFCC", "/unknown"}), SystemEnvironment());
    logic.Start();
    VarnholtDialog dialog(logic);
    dialog.show();
    EXPECT_FALSE(dialog.option(kDevice200)->isChecked());
    EXPECT_FALSE(dialog.option(kDevice50)->isChecked());
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "OK waits for a choice";

    dialog.option(kDevice50)->click();
    // click() on a disabled button does nothing, so the test stops here if the choice did not
    // enable OK.
    ASSERT_TRUE(dialog.okButton()->isEnabled());
    dialog.okButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(recordedStart(), (std::vector<std::string>{m_programDir + "/QMORV50/radurad", "/SFCC", "/CSNM"}));
    EXPECT_EQ(ReadDeviceType(), kDevice50);
}

// F1 on the dialog's focused control opens the installation manual of the
// help beside the programs; without it the message names the missing file.
TEST_F(VarnholtDialogTest, F1OpensTheInstallationManualOrNamesTheMissingFile) {
    SelectionLogic logic(m_programDir, {}, SystemEnvironment());
    logic.Start();
    VarnholtDialog dialog(logic);
    const std::string folder = m_programDir + "/HELP/English";
    // The folder does not exist yet, so the first F1 finds no page. The opener and the sink set
    // below record the calls, and no viewer or message box opens.
    dialog.setHelpFolder(QString::fromStdString(folder));
    QStringList opened;
    dialog.setHelpOpener([&](const QString& page) {
        opened << page;
        return true;
    });
    QStringList messages;
    dialog.setMessageSink([&](const QString& text) { messages << text; });
    dialog.show();
    dialog.activateWindow();
    dialog.option(kDevice50)->setFocus();
    // Focus arrives only once events have been handled, and pressF1 needs a focused widget to send
    // the key to.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    auto pressF1 = [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1); };

    pressF1();
    EXPECT_TRUE(opened.isEmpty());
    ASSERT_EQ(messages.size(), 1);
    const std::string page = folder + "/im50_200.htm";
    EXPECT_NE(messages[0].toStdString().find(page), std::string::npos) << messages[0].toStdString();

    // The page is created while the dialog is open, so the second F1 succeeds only if the dialog
    // looks for the file at each press.
    fs::create_directories(folder);
    std::ofstream(page) << "<html></html>";
    pressF1();
    EXPECT_EQ(opened, QStringList{QString::fromStdString(page)});
    // Still the one message from the first press: opening the page adds none.
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(VarnholtDialogTest, AMissingConsoleIsReportedAndTheDialogStays) {
    // No console is installed in this test, so the start that OK asks for has no program to run.
    SelectionLogic logic(m_programDir, {}, SystemEnvironment());
    logic.Start();
    VarnholtDialog dialog(logic);
    QStringList messages;
    dialog.setMessageSink([&](const QString& text) { messages << text; });
    dialog.show();
    dialog.option(kDevice50)->click();
    dialog.okButton()->click();
    // The expected message is read from the same language texts the program uses, so a changed
    // wording does not break the test.
    EXPECT_EQ(
        messages,
        QStringList{QString::fromStdString(tressavel::GetSectionText(tressavel::kGlobalsSection, "IDKalvarre2"))});
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(ReadDeviceType(), kDevice50) << "the choice is stored before the start";
    EXPECT_FALSE(fs::exists(m_record));
}

TEST_F(VarnholtDialogTest, ARunningConsoleIsToldAndTheDialogClosesByItself) {
    // Nothing may be found before the lock is taken, or the checks below would prove nothing about
    // this console.
    EXPECT_FALSE(shared::GetRaduradMainFrame().has_value());
    // This process plays the console: it holds the instance lock, and its event loop answers
    // requests to show the window.
    radurad::SingleInstance console(QString::fromStdString(platform::runtimeDir()), shared::kConsoleInstanceName);
    ASSERT_TRUE(console.acquire());
    int shown = 0;
    QObject::connect(&console, &radurad::SingleInstance::showRequested, [&] { ++shown; });
    // With a console installed, the missing record at the end means that no start was tried, not
    // that none was possible.
    installConsole("QMORV200");

    Environment env = SystemEnvironment();
    // Shortens the time until the dialog closes by itself, so the test can watch it happen.
    env.closeAfterMs = 300;
    SelectionLogic logic(m_programDir, {}, env);
    // The console answers from this thread's event loop.
    auto started = std::async(std::launch::async, [&] { logic.Start(); });
    // Start() waits in the other thread for an answer that only this thread can give, so events
    // are pumped until it is done; a direct call would block the very loop that has to answer.
    // wait_for with zero seconds only asks whether the result is there. The dialog is built
    // afterwards, when the other thread no longer uses the logic.
    ASSERT_TRUE(waitUntil([&] { return started.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(logic.consoleRunning());
    EXPECT_TRUE(waitUntil([&] { return shown == 1; }));

    VarnholtDialog dialog(logic);
    dialog.show();
    EXPECT_TRUE(dialog.warning()->isVisible());
    EXPECT_FALSE(dialog.okButton()->isVisible());
    EXPECT_FALSE(dialog.option(kDevice200)->isEnabled());
    // The dialog must stay open after accept(), as OK is ignored while a console runs.
    dialog.accept();  // Enter does nothing
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(waitUntil([&] { return !dialog.isVisible(); }));
    // Closing by itself counts as Rejected, unlike an OK that started a console.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_FALSE(fs::exists(m_record)) << "nothing was started";
    platform::RegKey key;
    // Opened without leave to create it, the key that SetUp deleted is still missing, so nothing
    // has written a setting.
    EXPECT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, kSettingsKey, key), platform::RegResult::NotFound)
        << "nothing was stored";
}

// The program itself, while a console runs: it tells the console, starts
// nothing and ends by itself after its ten seconds.
TEST_F(VarnholtDialogTest, TheProgramLeavesARunningConsoleAlone) {
    radurad::SingleInstance console(QString::fromStdString(platform::runtimeDir()), shared::kConsoleInstanceName);
    ASSERT_TRUE(console.acquire());
    int shown = 0;
    QObject::connect(&console, &radurad::SingleInstance::showRequested, [&] { ++shown; });
    pid_t pid = -1;
    // The program is a process of its own and meets this test's console through the runtime folder
    // they share.
    ASSERT_TRUE(platform::startProcess(VARNHOLT_BIN, {"/SFCC"}, &pid));
    int exitCode = -1;
    // waitProcess is asked with a wait of 0 so that each round also pumps events; without them the
    // console here could not answer the program. The 40 seconds leave ample room beyond the
    // program's own ten.
    EXPECT_TRUE(waitUntil([&] { return platform::waitProcess(pid, 0, &exitCode); }, 40000));
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(shown, 1);
    platform::RegKey key;
    EXPECT_EQ(platform::RegKey::open(platform::RegRoot::CurrentUser, kSettingsKey, key), platform::RegResult::NotFound);
}

TEST_F(VarnholtDialogTest, ALockLeftByAConsoleThatEndedIsNoConsole) {
    {
        radurad::SingleInstance console(QString::fromStdString(platform::runtimeDir()), shared::kConsoleInstanceName);
        ASSERT_TRUE(console.acquire());
        // Shows that a live console is found under this name, so the empty answer at the end is
        // due to its end. The scope then destroys the console.
        ASSERT_TRUE(shared::GetRaduradMainFrame().has_value());
    }
    // A lock file of a dead console, left behind.
    std::ofstream(platform::runtimeDir() + "/radurad.lock") << "999999\nradurad\nhost\n";
    // The lock file is there, but its presence alone must not count as a running console.
    EXPECT_FALSE(shared::GetRaduradMainFrame().has_value());
}

#ifdef VARNHOLT_CONSOLE_BIN_DIR
// The build as a user has it: varnholt's folder holds the console of each
// model. OK starts the real console of the chosen model with the switches.
TEST_F(VarnholtDialogTest, OkInTheBuildFolderStartsTheRealConsoleWithTheSwitches) {
    const std::string bin = VARNHOLT_CONSOLE_BIN_DIR;
    for (const char* model : {"QMORV200", "QMORV50"})
        EXPECT_EQ(::access((bin + "/" + model + "/radurad").c_str(), X_OK), 0) << model;
    const std::string ready = s_home + "/console-ready.txt";
    // A file left from before would end the wait below before this console is up.
    fs::remove(ready);
    // The console writes this file once it shows its document. It gets a
    // runtime folder of its own: the cases before left console locks and
    // sockets of their own making in this process's folder.
    ::setenv("RADURAD_READY_FILE", ready.c_str(), 1);
    // Kept so that this process can return to its own runtime folder after the start.
    const std::string runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string own = "/tmp/vpc.XXXXXX";
    // mkdtemp writes the final name over the X's in place, so own holds the real folder
    // afterwards.
    ASSERT_NE(::mkdtemp(own.data()), nullptr);
    ::setenv("XDG_RUNTIME_DIR", own.c_str(), 1);
    ::setenv("LSAN_OPTIONS", "suppressions=" VARNHOLT_LSAN_SUPPRESSIONS, 1);
    SelectionLogic logic(bin, ParseSwitches({"/fmbx", "/SFCC"}), SystemEnvironment());
    logic.Start();
    // The new runtime folder holds no lock, so no console is found and OK is free to start one.
    ASSERT_FALSE(logic.consoleRunning());
    {
        // The console takes over the environment as it is at the moment of the click, so the
        // variables are set before this block and put back after it without affecting the console.
        VarnholtDialog dialog(logic);
        dialog.show();
        dialog.option(kDevice50)->click();
        dialog.okButton()->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
    }
    ::unsetenv("RADURAD_READY_FILE");
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(ready); }, 90000)) << "the console did not show its window";
    pid_t pid = -1;
    {
        std::ifstream in(ready);
        std::string key;
        in >> key >> pid;
        // The file starts with the word "pid" followed by the number; another first word would
        // mean that pid was not read from the right place.
        ASSERT_EQ(key, "pid");
    }
    // Its command line: the model's console and the switches handed on.
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> args;
    // The kernel separates the arguments in cmdline with NUL bytes, so NUL is the delimiter here.
    for (std::string arg; std::getline(cmdline, arg, '\0');) args.push_back(arg);
    EXPECT_EQ(args, (std::vector<std::string>{bin + "/QMORV50/radurad", "/SFCC", "/FMBX"}));
    // The signal asks the console to end in order: exit code 0 is expected below, whereas the
    // signal's default action would kill the process without one.
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int exitCode = -1;
    EXPECT_TRUE(waitUntil([&] { return platform::waitProcess(pid, 0, &exitCode); }, 30000));
    EXPECT_EQ(exitCode, 0);
    // Removed only after the console has ended, since it uses this folder while it runs.
    fs::remove_all(own);
}
#endif

}  // namespace
