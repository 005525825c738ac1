// The whole program in this process against the unit simulator on loopback:
// a due schedule runs through the schedule loop and the backup worker into an
// item file and a history record, the icon shows the run, and the result
// box follows; a run cancelled from the icon's menu ends as failed. The
// program ends by Exit with every thread joined.
#include "schedbackup/app/backup_engine.h"
#include "schedbackup/engine/profiles.h"
#include "schedbackup/engine/schedule_file.h"
#include "schedbackup/engine/status_files.h"
#include "schedbackup/qt/tressavel_app.h"
#include "schedbackup/text/language_start.h"

#include "platform/files.h"
#include "tests/support/core_settings.h"
#include "tests/support/private_home.h"
#include "tests/support/qt_wait.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_maintenance.h"
#include "tools/unitsim/simulator.h"
#include "tools/unitsim/wire.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using namespace tressavel;

template <class Pred>
bool waitUntil(Pred pred, int ms = 120000) {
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

std::time_t local(int hour, int minute, int second) {
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 11;
    tm.tm_mday = 13;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

class TressavelRunTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "tressavel_run_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }

    void SetUp() override {
        m_home = test_support::UsePrivateHome();
        coretest::UseOwnRegistry("/tmp/tressavel_run_registry");
        coretest::setSetting("ReceiveTimeout", 10000);
        coretest::setSetting("TCPIPSocketConnectTimeout", 2000);
        maintenance = unitsim::installMaintenanceHandlers(sim);
        unit = unitsim::installBackupHandlers(sim);
        ASSERT_TRUE(sim.start());

        root = m_home + "/data-root";
        out = root + "/out";
        DataFolder folder(root);
        fs::create_directories(fs::path(folder.Path(kProfile50File)).parent_path());
        fs::create_directories(fs::path(folder.Path(kSchedule200File)).parent_path());
        ConnectionProfileRecord profile;
        profile.name = "Office";
        profile.kind = ConnectionProfileRecord::kLan;
        profile.address = "127.0.0.1";
        profile.port = std::to_string(sim.port());
        ASSERT_TRUE(WriteProfileFile(folder.Path(kProfile50File), {profile}));
        // A daily schedule of the 200 model at 10:00: the system program.
        ScheduleRecord r;
        r.name = "Nightly";
        r.profile = "Office";
        r.folder = out;
        r.enabled = 1;
        r.repeat = ScheduleRecord::kDaily;
        r.hour = 10;
        r.flags[0] = 1;
        ASSERT_TRUE(WriteScheduleFile(folder.Path(kSchedule200File), {r}));
        now = local(9, 59, 30);

        options.run.folder = folder;
        options.run.clock = [this] { return now.load(); };
        options.run.readyDelayMs = 0;
        options.resultPollMs = 5;
        options.answerPollMs = 5;
        options.sleepMs = 20;
    }

    void TearDown() override { sim.stop(); }

    void putItem(size_t size) {
        unit->with([&](unitsim::BackupUnitState& st) {
            st.items[{1, 1, unitsim::kNoKey}] = unitsim::backupPattern(size, 7);
        });
    }

    std::vector<std::string> itemFiles() {
        std::vector<std::string> names;
        if (fs::exists(out))
            for (auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        return names;
    }

    size_t historySize() {
        const auto path = HistoryPath(root, 2);
        return path && fs::exists(*path) ? fs::file_size(*path) : 0;
    }

    // Waits for the result box, checks its text and closes it.
    void expectResultBox(const char* key) {
        ASSERT_TRUE(waitUntil([] { return openBox() != nullptr; }));
        QMessageBox* box = openBox();
        EXPECT_EQ(box->text().toStdString(), GetSectionText(kGlobalsSection, key));
        box->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(waitUntil([] { return openBox() == nullptr; }));
    }

    std::string m_home, root, out;
    unitsim::Simulator sim;
    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::BackupUnit> unit;
    ScheduleLoopOptions options{BackupRunOptions{DataFolder("/nonexistent"), {}, {}}};
    std::atomic<std::time_t> now{0};
};

TEST_F(TressavelRunTest, ADueScheduleRunsThroughTheProgramAndItsResultIsShown) {
    putItem(3000);
    TressavelApp app("tressavel");
    QTimer::singleShot(0, [&] {
        QuenbrookWindow* w = app.Window();
        auto checks = [&] {
            // The program announced itself in its status file.
            ASSERT_TRUE(waitUntil([&] { return fs::exists(DataFolder(root).Path(kSchedulerStatusFile)); }));
            EXPECT_EQ(ConsoleStatusSide{DataFolder(root)}.ProgramState().words[SchedulerStatusBlock::kRunning], 1);
            now = local(10, 0, 15);
            expectResultBox("ID_QuenbrookDlg_MessageBox3");
            EXPECT_EQ(itemFiles().size(), 1u);
            EXPECT_GT(historySize(), 0u);
            EXPECT_EQ(ReadScheduleFile(DataFolder(root).Path(kSchedule200File))[0].lastRun, local(10, 0, 0));
            // After the run: the tip says so, nothing animates, nothing to cancel.
            ASSERT_TRUE(waitUntil([&] { return !w->Tray().Animating(); }));
            EXPECT_EQ(w->Tray().Tip(), IconTip(GetSectionText(kGlobalsSection, kTipAfterRunKey)));
            EXPECT_FALSE(w->Tray().BackupRunning());
            EXPECT_FALSE(w->Tray().Menu()->actions()[0]->isEnabled());
        };
        checks();
        w->Tray().Menu()->actions()[2]->trigger();
    });
    EXPECT_EQ(app.InitInstance(MakeBackupEngine(options), "/opt/vp/bin"), 0);
    EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.backupRequests; }), 1u);
    // Exit leaves the program's status block idle.
    ConsoleStatusSide console{DataFolder(root)};
    const SchedulerStatusBlock state = console.ProgramState();
    for (int word : {0, 1, 2, 3}) EXPECT_EQ(state.words[word], 0) << word;
}

TEST_F(TressavelRunTest, ARunCancelledFromTheMenuEndsAsFailedAndLeavesNoItemFile) {
    putItem(4 << 20);
    TressavelApp app("tressavel");
    QTimer::singleShot(0, [&] {
        QuenbrookWindow* w = app.Window();
        auto checks = [&] {
            now = local(10, 0, 15);
            // The run shows in the icon: the running tip, the animation and
            // the cancel command.
            ASSERT_TRUE(waitUntil([&] { return w->Tray().BackupRunning(); }));
            EXPECT_EQ(w->Tray().Tip(), IconTip(RunningTip("Nightly", GetSectionText(kGlobalsSection, kTipRunningKey))));
            EXPECT_TRUE(w->Tray().Animating());
            // Data packets are arriving.
            ASSERT_TRUE(waitUntil([&] {
                size_t acks = 0;
                bool asked = false;
                for (const auto& e : sim.transcript()) {
                    asked = asked || e.code() == unitsim::pa::MakeBackup;
                    if (asked && e.code() == unitsim::pa::ReturnOk) ++acks;
                }
                return acks >= 2;
            }));
            QAction* cancel = w->Tray().Menu()->actions()[0];
            ASSERT_TRUE(cancel->isEnabled());
            cancel->trigger();
            EXPECT_FALSE(w->Tray().BackupRunning());
            expectResultBox("ID_QuenbrookDlg_MessageBox2");
            EXPECT_TRUE(itemFiles().empty());
            EXPECT_GT(historySize(), 0u);
            EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.backupCancels; }), 1u);
        };
        checks();
        w->Tray().Menu()->actions()[2]->trigger();
    });
    EXPECT_EQ(app.InitInstance(MakeBackupEngine(options), "/opt/vp/bin"), 0);
    EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
}

TEST_F(TressavelRunTest, ExitDuringATransferStopsEverythingAndTellsWhichUnitsBackupEnded) {
    putItem(4 << 20);
    TressavelApp app("tressavel");
    bool noticeSeen = false;
    QTimer::singleShot(0, [&] {
        QuenbrookWindow* w = app.Window();
        now = local(10, 0, 15);
        ASSERT_TRUE(waitUntil([&] {
            size_t acks = 0;
            for (const auto& e : sim.transcript())
                if (e.code() == unitsim::pa::ReturnOk) ++acks;
            return w->Tray().BackupRunning() && acks >= 2;
        }));
        // The notice comes once the threads have been told to stop; the
        // command waits for it.
        QTimer* poll = new QTimer(w);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            if (QMessageBox* box = openBox()) {
                EXPECT_EQ(box->text().toStdString(),
                          ExitNoticeText(GetSectionText(kGlobalsSection, kExitNoticeTextKey), 2));
                EXPECT_FALSE(w->Logic().ThreadsRunning());
                noticeSeen = true;
                poll->stop();
                box->button(QMessageBox::Ok)->click();
            }
        });
        poll->start(20);
        w->Tray().Menu()->actions()[2]->trigger();
    });
    EXPECT_EQ(app.InitInstance(MakeBackupEngine(options), "/opt/vp/bin"), 0);
    EXPECT_TRUE(noticeSeen);
    EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
    EXPECT_TRUE(itemFiles().empty());
    // The failed run shows no result box after Exit.
    EXPECT_EQ(app.Window()->Boxes().ShownBoxes().size(), 1u);
}

TEST_F(TressavelRunTest, WithNothingLeftToScheduleTheProgramEndsByItself) {
    // Only a disabled schedule.
    ScheduleRecord r = ReadScheduleFile(DataFolder(root).Path(kSchedule200File))[0];
    r.enabled = 0;
    ASSERT_TRUE(WriteScheduleFile(DataFolder(root).Path(kSchedule200File), {r}));
    TressavelApp app("tressavel");
    EXPECT_EQ(app.InitInstance(MakeBackupEngine(options), "/opt/vp/bin"), 0);
    EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
    EXPECT_FALSE(app.Window()->Tray().Visible());
    EXPECT_TRUE(app.Window()->Boxes().ShownBoxes().empty());
}

TEST_F(TressavelRunTest, ExitWhileTheUnitsAnswerIsAwaitedTellsOnceAndTheProgramRunsOnWhenNoAnswerComes) {
    // The two exits below happen while the answer is awaited: the unit's
    // time-out leaves them room on a slow machine.
    coretest::setSetting("ReceiveTimeout", 10000);
    putItem(3000);
    unitsim::Faults faults = sim.faults();
    faults.silentFrom = unitsim::pa::MakeBackup;
    sim.setFaults(faults);
    TressavelApp app("tressavel");
    QTimer::singleShot(0, [&] {
        QuenbrookWindow* w = app.Window();
        auto checks = [&] {
            now = local(10, 0, 15);
            ASSERT_TRUE(waitUntil([&] { return w->Logic().Engine()->AwaitingItemReply(); }));
            // Exit twice while the answer is awaited: one notice, one history
            // entry; the program runs on.
            for (int i = 0; i < 2; ++i) {
                QTimer::singleShot(50, [] {
                    if (QMessageBox* box = openBox()) box->button(QMessageBox::Ok)->click();
                });
                w->Tray().Menu()->actions()[2]->trigger();
            }
            EXPECT_EQ(w->Boxes().ShownBoxes().size(), 1u);
            EXPECT_EQ(w->Logic().ExitNoticesShown(), 1);
            const size_t afterExit = historySize();
            EXPECT_GT(afterExit, 0u);
            EXPECT_FALSE(w->Logic().Ended());
            EXPECT_TRUE(w->Logic().ThreadsRunning());
            // No answer comes: the item fails, the failure shows no box. The
            // item's own history entry comes once it has ended and its
            // partial file has gone (the wait for the answer ends before),
            // and the run has ended once the tray says so (the last Exit
            // below then meets no disconnect of the run under way).
            ASSERT_TRUE(waitUntil([&] { return historySize() > afterExit && !w->Tray().BackupRunning(); }));
            EXPECT_FALSE(w->Logic().Engine()->AwaitingItemReply());
            EXPECT_TRUE(itemFiles().empty());
            EXPECT_FALSE(w->Logic().Ended());
        };
        checks();
        // Exit once more ends the program.
        QTimer::singleShot(50, [] {
            if (QMessageBox* box = openBox()) box->button(QMessageBox::Ok)->click();
        });
        w->Tray().Menu()->actions()[2]->trigger();
    });
    EXPECT_EQ(app.InitInstance(MakeBackupEngine(options), "/opt/vp/bin"), 0);
    EXPECT_FALSE(app.Window()->Logic().ThreadsRunning());
}

TEST_F(TressavelRunTest, WithoutAScheduleFileTheProgramSaysSoOnceAndEnds) {
    fs::remove(DataFolder(root).Path(kSchedule200File));
    TressavelApp app("tressavel");
    // Without a notification area (as here, offscreen) the notice comes in a
    // window of its own; its OK lets the program end.
    std::vector<std::string> boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes]() {
        if (QMessageBox* box = openBox()) {
            boxes.push_back(box->text().toStdString());
            box->button(QMessageBox::Ok)->click();
        }
    });
    closer.start(20);
    EXPECT_EQ(app.InitInstance(MakeBackupEngine(options), "/opt/vp/bin"), 0);
    QuenbrookWindow* w = app.Window();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->Logic().Ended());
    EXPECT_FALSE(w->Logic().ThreadsRunning());
    const std::string notice = GetSectionText(kTressavelSection, kNoScheduleFileNoticeKey);
    ASSERT_FALSE(notice.empty());
    // It says that it ends, and which files it looked for where.
    const std::vector<std::string> notices = w->Tray().Notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].rfind(notice, 0), 0u) << notices[0];
    for (const std::string& file : {DataFolder(root).Path(kSchedule200File), DataFolder(root).Path(kSchedule50File)})
        EXPECT_NE(notices[0].find(fs::path(file).lexically_normal().string()), std::string::npos) << notices[0];
    EXPECT_EQ(w->Logic().TrayShown(), QSystemTrayIcon::isSystemTrayAvailable());
    if (!w->Logic().TrayShown()) EXPECT_EQ(boxes, notices);
}

}  // namespace
