// The hidden window's logic with a fake icon, fake boxes and a fake engine:
// the result messages, Exit in its three situations, cancel, the shutdown
// request, the end found by the schedule loop and a failed core start. Every
// case ends with all threads joined.
#include "schedbackup/app/quenbrook.h"

#include "platform/registry.h"
#include "tests/support/private_home.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using namespace tressavel;
using namespace std::chrono_literals;

// Polls every 5 ms until pred holds or the limit has passed. Used for what other threads do; pred
// is tested first, so a state already reached costs no wait.
template <class Pred>
bool waitUntil(Pred pred, std::chrono::milliseconds limit = 10s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

// Stands in for the tray icon and keeps what it was told. The program's threads and the test both
// use it, so the mutex guards the two lists and the flags are atomic.
class FakeTray : public ITrayIcon {
public:
    bool Create(const std::string& tip) override {
        std::lock_guard lk(m);
        tips.push_back(tip);
        visible = true;
        return true;
    }
    bool SetTooltipText(const std::string& tip) override {
        std::lock_guard lk(m);
        tips.push_back(tip);
        // The text is recorded in any case, but the answer is false while no icon is shown.
        return visible;
    }
    bool Animate(unsigned, int) override { return animating = true; }
    void StopAnimation() override { animating = false; }
    void RemoveIcon() override { visible = false; }
    void ShowNotice(const std::string& text) override {
        std::lock_guard lk(m);
        notices.push_back(text);
    }
    void SetBackupRunning(bool r) override { running = r; }
    bool BackupRunning() const override { return running; }

    std::mutex m;
    std::vector<std::string> tips;
    std::vector<std::string> notices;
    std::atomic<bool> visible{false}, animating{false}, running{false};
};

// Records each box; a box stays open until the test closes it (or it is
// abandoned), so the order and the one-at-a-time rule show.
class FakeBoxes : public IMessageBoxes {
public:
    void Show(const std::string& text, const std::string& caption, platform::Event* abandon) override {
        {
            // The lock ends with this block, before the wait below. Held any longer, it would
            // block Shown() for as long as the box is up.
            std::lock_guard lk(m);
            shown.push_back(caption + ": " + text);
            open = true;
        }
        if (autoClose) return;
        platform::Waitable* objs[] = {&close, abandon};
        // waitForAny refuses a list with a null entry, so without an abandon event the span covers
        // only the first object. With both, whichever is signalled first closes the box.
        platform::waitForAny(std::span<platform::Waitable* const>(objs, abandon ? 2 : 1), platform::kInfinite);
        open = false;
    }
    std::vector<std::string> Shown() {
        std::lock_guard lk(m);
        return shown;
    }
    std::mutex m;
    std::vector<std::string> shown;
    std::atomic<bool> open{false};
    bool autoClose = true;
    platform::Event close{false, false};  // auto reset: closes one box
};

// Counts the requests to end instead of keeping a flag, so a second EndDialog for one end would
// show.
class FakeHost : public IWindowHost {
public:
    void EndDialog() override { ++ended; }
    std::atomic<int> ended{0};
};

// An engine without any real work, driven by flags. The test sets endNow, noticeNow or
// replyArrives, and the loops, which run on the program's own threads, act on it within about 10
// ms. exchange(false) reads and clears a flag in one step, so one request is carried out once.
class FakeEngine : public IBackupEngine {
public:
    explicit FakeEngine(Quenbrook& q) : program(q) {}
    void WriteStartStatus() override { ++startStatus; }
    void ResetStatus() override { ++resets; }
    void ScheduleThread(platform::Event& stop) override {
        // The wait is the loop's pause and its way out in one: it returns true as soon as the stop
        // event is set.
        while (!stop.wait(10)) {
            if (endNow.exchange(false)) {
                // Called on the schedule thread itself, which cannot join itself; the final join
                // is left to Teardown.
                program.EndFromScheduleThread();
            }
            // A damaged schedule file is said in a box this thread waits on.
            if (noticeNow.exchange(false)) program.ShowMessage("damaged schedule file");
        }
    }
    void ListenForDisconnectThread(platform::Event& stop) override { stop.wait(platform::kInfinite); }
    void BackupWorkerThread(platform::Event& stop) override {
        while (!stop.wait(10)) {
            // The unit's answer arrives: an exit asked meanwhile completes here.
            if (replyArrives.exchange(false)) {
                // Cleared before the exit is repeated: the program asks AwaitingItemReply, and a
                // true answer would only leave the exit pending again.
                awaiting = false;
                if (program.ExitPending()) program.OnExitCommand();
            }
        }
    }
    bool AwaitingItemReply() const override { return awaiting; }
    void WriteExitHistoryEntry() override { ++exitHistory; }
    void Disconnect() override { ++disconnects; }

    Quenbrook& program;
    std::atomic<int> startStatus{0}, resets{0}, exitHistory{0}, disconnects{0};
    std::atomic<bool> awaiting{false}, replyArrives{false}, endNow{false}, noticeNow{false};
};

// Builds a program around the fakes, with its texts and engine supplied by callbacks. Tests call
// start() themselves, because one of them needs a start that fails. SetUp can be called again
// within a test to get a second program.
class QuenbrookTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::UsePrivateHome();
        // Puts the autostart value in place, so tests can tell whether an end removes it or leaves
        // it alone.
        WriteRunValue("/opt/vp/bin");
        program = std::make_unique<Quenbrook>(
            tray, boxes, host,
            [this](Quenbrook& q) {
                auto e = std::make_unique<FakeEngine>(q);
                // The program owns the engine; this plain pointer lets the test reach it and is
                // valid only as long as the program keeps it.
                engine = e.get();
                return e;
            },
            [](const std::string& section, const std::string& key) {
                // Other texts come back as "section/key", so a box shows which text was looked up.
                // This one needs a real pattern, since the program puts the model's name in place
                // of %s.
                if (key == kExitNoticeTextKey) return std::string("The %s backup was stopped.");
                return section + "/" + key;
            });
    }
    void TearDown() override {
        // Stops the threads while the fakes they use still exist.
        if (program) program->Teardown();
        EXPECT_FALSE(program->ThreadsRunning());
    }
    void start() {
        // The callback stands for the core start; true lets the start go on.
        ASSERT_TRUE(program->OnInitDialog([] { return true; }));
    }
    // A missing key and an empty value both count as not present.
    static bool runValuePresent() {
        platform::RegKey key;
        if (platform::RegKey::open(platform::RegRoot::CurrentUser, kRunKey, key) != platform::RegResult::Ok)
            return false;
        return key.getStringOr(kRunValue, "") != "";
    }
    // The box as FakeBoxes records it, caption first. With "ORV50" the text after the colon reads
    // "The ORV50 backup was stopped."
    std::string notice(const char* model) {
        return "INCODE.OR.GLOBALS/ID_QuenbrookDlg_Exit_MessageBox2: The " + std::string(model) + " backup was stopped.";
    }

    FakeTray tray;
    FakeBoxes boxes;
    FakeHost host;
    FakeEngine* engine = nullptr;
    // Declared last and so destroyed first, before the fakes it refers to.
    std::unique_ptr<Quenbrook> program;
};

TEST_F(QuenbrookTest, StartAnnouncesTheProgramShowsTheIconAndRunsEveryThread) {
    start();
    EXPECT_EQ(engine->startStatus, 1);
    EXPECT_TRUE(tray.visible);
    // The first text is the one the icon was created with.
    EXPECT_EQ(tray.tips.front(), "Tressavel");
    EXPECT_TRUE(program->ThreadsRunning());
    EXPECT_EQ(host.ended, 0);
}

TEST_F(QuenbrookTest, ResultsAreShownOneBoxAtATimeInTheirOrderAndUnknownCodesAreDropped) {
    boxes.autoClose = false;
    start();
    // Six codes go in and four boxes come out, in the order of the pushes: 2 is first and gives
    // MessageBox3, 1 is last and gives MessageBox4.
    for (int code : {2, 0, -1, 3, -3, 1}) program->Results().Push(code);
    const std::string cap = "INCODE.OR.GLOBALS/ID_QuenbrookDlg_MessageBox6: INCODE.OR.GLOBALS/";
    const std::vector<std::string> expected = {cap + "ID_QuenbrookDlg_MessageBox3", cap + "ID_QuenbrookDlg_MessageBox1",
                                               cap + "ID_QuenbrookDlg_MessageBox5",
                                               cap + "ID_QuenbrookDlg_MessageBox4"};
    for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(waitUntil([&] { return boxes.Shown().size() == i + 1 && boxes.open; }));
        // The next one waits while this box is open.
        std::this_thread::sleep_for(50ms);
        // The other results are queued already, so a second box would have had 50 ms to appear.
        EXPECT_EQ(boxes.Shown().size(), i + 1);
        boxes.close.set();
        ASSERT_TRUE(waitUntil([&] { return !boxes.open; }));
    }
    EXPECT_EQ(boxes.Shown(), expected);
    // The codes without a box have left the queue too.
    EXPECT_EQ(program->Results().Size(), 0u);
}

TEST_F(QuenbrookTest, AfterExitWasChosenAFailedRunShowsNothingButACompletedOneStillDoes) {
    start();
    engine->awaiting = true;  // Exit waits for the unit's answer: the program runs on
    program->OnExitCommand();
    ASSERT_TRUE(program->ExitRequested());
    program->Results().Push(-2);
    program->Results().Push(-1);
    // Pushed last, so its box shows that the two failures before it have been taken from the queue
    // in silence.
    program->Results().Push(2);
    ASSERT_TRUE(waitUntil([&] { return boxes.Shown().size() == 1 && program->Results().Size() == 0; }));
    EXPECT_EQ(boxes.Shown()[0],
              "INCODE.OR.GLOBALS/ID_QuenbrookDlg_MessageBox6: INCODE.OR.GLOBALS/ID_QuenbrookDlg_MessageBox3");
}

TEST_F(QuenbrookTest, ExitWhileIdleEndsEverythingRemovesTheAutostartValueAndShowsNoNotice) {
    start();
    // Makes sure the value was there, or its absence after the exit would prove nothing.
    ASSERT_TRUE(runValuePresent());
    program->OnExitCommand();
    EXPECT_EQ(host.ended, 1);
    EXPECT_FALSE(tray.visible);
    EXPECT_EQ(engine->disconnects, 1);
    EXPECT_EQ(engine->resets, 1);
    EXPECT_FALSE(runValuePresent());
    EXPECT_TRUE(boxes.Shown().empty());
    // Joined within the command itself.
    EXPECT_FALSE(program->ThreadsRunning());
}

TEST_F(QuenbrookTest, ExitDuringADataTransferShowsTheNoticeWithTheModelAfterTheThreadsStopped) {
    start();
    // Model 2 is the one whose name appears as ORV200 in the notice; the next test uses 1 for
    // ORV50.
    program->CurrentModel() = 2;
    // A backup runs but no reply is awaited, since awaiting stays false. The exit can therefore
    // finish within the command, with a notice.
    tray.running = true;
    program->OnExitCommand();
    EXPECT_FALSE(program->ThreadsRunning());
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], notice("ORV200"));
    // The history entry belongs to an exit that has to wait for the unit's reply.
    EXPECT_EQ(engine->exitHistory, 0);
}

TEST_F(QuenbrookTest, ExitWhileTheReplyIsAwaitedCompletesOnTheWorkerOnceTheUnitHasAnswered) {
    start();
    program->CurrentModel() = 1;
    tray.running = true;
    // This makes the difference to the test before: with a reply outstanding, the exit is only
    // noted and the threads go on.
    engine->awaiting = true;
    program->OnExitCommand();
    // The program runs on: the cancel is asked, the notice and the history
    // entry are written once, the autostart value is gone.
    EXPECT_TRUE(program->CancelEvent().isSet());
    EXPECT_TRUE(program->ExitPending());
    EXPECT_EQ(host.ended, 0);
    EXPECT_FALSE(runValuePresent());
    EXPECT_EQ(engine->exitHistory, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0], notice("ORV50"));
    // Exit again: only the cancel is asked again.
    program->OnExitCommand();
    EXPECT_EQ(engine->exitHistory, 1);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(host.ended, 0);

    // The worker now clears awaiting and repeats the exit command on its own thread, so its
    // effects have to be waited for.
    engine->replyArrives = true;
    ASSERT_TRUE(waitUntil([&] { return host.ended == 1; }));
    // Checked as soon as the dialog has ended, so the icon and the connection must be dealt with
    // before EndDialog is called.
    EXPECT_FALSE(tray.visible);
    EXPECT_EQ(engine->disconnects, 1);
    // The window's thread joins what the worker could not join itself.
    program->Teardown();
    EXPECT_FALSE(program->ThreadsRunning());
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

TEST_F(QuenbrookTest, CancelSetsTheCancelEventAndTakesTheCommandOffTheMenu) {
    start();
    tray.running = true;
    program->OnCancelBackup();
    // The flag behind BackupRunning goes off at once, without waiting for the backup to react to
    // the cancel.
    EXPECT_FALSE(tray.running);
    EXPECT_TRUE(program->CancelEvent().wait(0));
    // Auto reset: taken once.
    EXPECT_FALSE(program->CancelEvent().isSet());
    EXPECT_EQ(host.ended, 0);
}

TEST_F(QuenbrookTest, TheShutdownRequestAndTheScheduleLoopsEndBothStopEveryThread) {
    for (const bool fromLoop : {false, true}) {
        SCOPED_TRACE(fromLoop);
        // The framework calls SetUp only once per test, so the second round makes its own new
        // program and engine.
        if (fromLoop) SetUp();
        // The host is a member of the fixture and keeps its count from the first round, unlike the
        // engine's counters.
        host.ended = 0;
        start();
        boxes.autoClose = false;
        program->Results().Push(1);  // a box is on screen at the end
        ASSERT_TRUE(waitUntil([&] { return boxes.open.load(); }));
        if (fromLoop) {
            engine->endNow = true;
            // This end happens on the schedule thread and has to be polled for, whereas
            // ShutdownScheduler has ended the dialog by the time it returns.
            ASSERT_TRUE(waitUntil([&] { return host.ended == 1; }));
        } else {
            program->ShutdownScheduler();
            EXPECT_EQ(host.ended, 1);
        }
        // The test never sets boxes.close, so it must be the abandon event that takes the box
        // down.
        ASSERT_TRUE(waitUntil([&] { return !boxes.open; }));
        EXPECT_EQ(engine->resets, 1);
        EXPECT_FALSE(tray.visible);
        // Here the program does not disconnect, while an end through the Exit command does so
        // once.
        EXPECT_EQ(engine->disconnects, 0);
        // The end leaves the autostart value alone.
        EXPECT_TRUE(runValuePresent());
        program->Teardown();
        EXPECT_FALSE(program->ThreadsRunning());
        boxes.autoClose = true;
    }
}

TEST_F(QuenbrookTest, AFailedCoreStartEndsTheDialogBeforeAnythingRuns) {
    // A core start that answers false is passed on as a false result, and the dialog is asked to
    // end once.
    EXPECT_FALSE(program->OnInitDialog([] { return false; }));
    EXPECT_EQ(host.ended, 1);
    EXPECT_FALSE(tray.visible);
    EXPECT_FALSE(program->ThreadsRunning());
}

}  // namespace

namespace {

// The schedule thread's notice left on screen: every end (the session's, the
// shutdown request) closes it and ends within moments, without the user.
TEST_F(QuenbrookTest, EveryEndClosesTheScheduleThreadsNoticeAndEndsAtOnce) {
    // Both ends are called on the test's own thread, each against a program of its own.
    const std::vector<std::pair<const char*, std::function<void(Quenbrook&)>>> ends = {
        {"end of session", [](Quenbrook& q) { q.OnEndSession(); }},
        {"shutdown request", [](Quenbrook& q) { q.ShutdownScheduler(); }},
    };
    for (size_t i = 0; i < ends.size(); ++i) {
        SCOPED_TRACE(ends[i].first);
        if (i) SetUp();
        start();
        boxes.autoClose = false;
        // The schedule thread now blocks inside ShowMessage and cannot look at its stop event, so
        // an end that only signalled it would wait for the user.
        engine->noticeNow = true;
        ASSERT_TRUE(waitUntil([&] { return boxes.open.load(); }));
        const auto begin = std::chrono::steady_clock::now();
        ends[i].second(*program);
        // Far below the 10 s limit of waitUntil, and nobody closes the box here: only an end that
        // abandons it gets back in time.
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 3s);
        EXPECT_FALSE(boxes.open) << "the notice is still up";
        // True means that the threads were joined within the 1000 ms allowed.
        EXPECT_TRUE(program->Teardown(1000));
        EXPECT_FALSE(program->ThreadsRunning());
        boxes.autoClose = true;
    }
}

}  // namespace
