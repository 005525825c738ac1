/*
 * Drives the main window's message handling without a window. Messages go into the frame's
 * handle(), which asks the core, the active document and the user interface to act; fakes of these
 * three write to one shared log, so a test sees the order across all of them. Core codes are the
 * main path: a notification message makes the frame fetch waiting codes and route each by number.
 * The remaining tests cover connecting and disconnecting, texts posted by workers, and requests
 * passed on to the document. Much of the order matters because a message box runs its own event
 * loop and can let further messages in.
 */
#include "console/shell/frame_logic.h"

#include "console/document/main_loop.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

using namespace radurad;

namespace {

// Every call on the fakes is logged, in order, so a test sees the routing.
struct Log {
    std::vector<std::string> calls;
    void add(std::string s) { calls.push_back(std::move(s)); }
};

// Scripted core: state queries answer silently from the fields, while taking a notification and
// acting on the link are logged.
class FakeCore : public FrameCoreLink {
public:
    explicit FakeCore(Log& log) : m_log(log) {}
    int32_t GetNextNotification() override {
        // -1 tells the frame that no code is waiting and ends its loop.
        if (codes.empty()) return -1;
        const int32_t c = codes.front();
        codes.pop_front();
        return c;
    }
    int32_t ReceiveNotification(uint32_t& ap) override {
        m_log.add("receive");
        // Fills in the code even when receiveResult reports a failure, so a frame that ignored the
        // result would be caught acting on it.
        ap = apCode;
        return receiveResult;
    }
    int32_t GetPCNotification(ProgressNotice& n) override {
        m_log.add("pc");
        n = ProgressNotice{2, 77};
        return 0;
    }
    bool HasPlayRecordEngine() override { return playRecord; }
    void OnCallDisconnected() override { m_log.add("core.callDisconnected"); }
    void SyncDisconnect() override { m_log.add("core.syncDisconnect"); }
    bool IsConnected() override { return connected; }
    bool LinkClosed() override { return linkClosed; }
    // Leaves connected as it is; a test that needs the link down sets it.
    int32_t Disconnect(int32_t tell) override {
        m_log.add("core.disconnect " + std::to_string(tell));
        return disconnectResult;
    }
    // Would answer 101 for 2 as well, so a 0 from the frame for that index shows that it never
    // asked.
    intptr_t ReferencedObject(uintptr_t which) override { return which == 0 ? 100 : 101; }
    std::string GetLastConnectError() override { return lastError; }
    bool LastConnectRefusedLogin() override { return loginRefused; }
    void WakeForWaitingCodes() override { m_log.add("core.wake"); }

    std::deque<int32_t> codes;
    uint32_t apCode = kApCallDisconnected;
    int32_t receiveResult = 0;
    bool playRecord = true;
    bool connected = true;
    bool linkClosed = false;  // the unit closed the link; the transport still takes it down
    int32_t disconnectResult = 0;
    std::string lastError;
    bool loginRefused = false;

private:
    Log& m_log;
};

// Document whose calls go to the shared log. The call extension is real state, since the frame
// reads it back when it composes the call pane.
class FakeDoc : public FrameDocumentLink {
public:
    explicit FakeDoc(Log& log) : m_log(log) {}
    bool IsRebooting() override { return rebooting; }
    void LinkLostReported() override { m_log.add("doc.linkLostReported"); }
    void CloseToolWindows() override { m_log.add("doc.closeToolWindows"); }
    void OnPCNotification(const ProgressNotice& n) override {
        m_log.add("doc.pc " + std::to_string(n.code) + " " + std::to_string(n.data));
    }
    void OnPlayRecordNotification(int32_t code) override { m_log.add("doc.playRecord " + std::to_string(code)); }
    void EndRealtimeTrace() override { m_log.add("doc.endTrace"); }
    void OnRealtimeTraceText(const char* t) override { m_log.add(std::string("doc.traceText ") + t); }
    void StopRealtimeTrace() override { m_log.add("doc.stopTrace"); }
    void CloseRealtimeTraceWindow() override { m_log.add("doc.closeTraceWindow"); }
    void NotifyCallEnded() override { m_log.add("doc.callEnded"); }
    std::string CallExtension() override { return callExtension; }
    void ClearCallExtension() override {
        m_log.add("doc.clearCallExtension");
        // Truly empties the extension, so a pane refreshed afterwards shows the idle text.
        callExtension.clear();
    }
    void SetModifiedFlag(bool m) override { m_log.add(std::string("doc.modified ") + (m ? "1" : "0")); }
    void ClearPageVisited() override { m_log.add("doc.clearPageVisited"); }
    void RunBackupScheduleEntry(uintptr_t e) override { m_log.add("doc.backup " + std::to_string(e)); }
    void PostScheduledReport(uintptr_t r) override { m_log.add("doc.report " + std::to_string(r)); }
    intptr_t GetReportData(uintptr_t w, intptr_t record) override {
        // The record arrives as the address of 32-bit values. The first and fourth are read, so
        // callers must pass at least four.
        const auto* v = reinterpret_cast<const uint32_t*>(record);
        m_log.add("doc.reportData " + std::to_string(w) + " " + std::to_string(v[0]) + " " + std::to_string(v[3]));
        return 42;
    }
    void SetRestorePassword(const std::optional<std::string>& pw) override {
        // Keeps "no password given" apart from an empty password in the log.
        m_log.add("doc.restorePassword " + pw.value_or("<none>"));
    }
    void AutoConnect() override { m_log.add("doc.autoConnect"); }
    void RunInfoProgress(const std::string& t) override {
        m_log.add("doc.infoProgress " + t);
        // Stands for what happens while the progress window is up, such as the link being made.
        if (onInfoProgress) onInfoProgress();
    }
    std::function<void()> onInfoProgress;

    bool rebooting = false;
    std::string callExtension;

private:
    Log& m_log;
};

// User interface that logs what is shown and answers from its fields. A null doc means that no
// document is open; the view then answers 0 as well.
class FakeUi : public FrameUi {
public:
    explicit FakeUi(Log& log) : m_log(log) {}
    int MessageBox(const std::string& text, uint32_t type) override {
        m_log.add("box " + text);
        // What the box's own event loop handles while it is up.
        if (onBox) std::exchange(onBox, nullptr)();
        return 6;
    }
    void ShowConnectionState(int icon, const std::string& pane, const std::string& command, bool drops) override {
        m_log.add("state " + std::to_string(icon) + " " + pane + " " + command + (drops ? " drops" : ""));
    }
    void UpdateCallPane(const std::string& text) override { m_log.add("callPane " + text); }
    void Flash() override { m_log.add("flash"); }
    void RefreshMenu() override { m_log.add("menu"); }
    FrameDocumentLink* ActiveDocument() override { return doc; }
    intptr_t ActiveView() override { return doc ? 555 : 0; }
    void CloseAllDocuments() override { m_log.add("closeAll"); }
    void NewDocument() override { m_log.add("newDocument"); }
    bool FullProgressExists() override { return fullProgress; }
    void CloseFullProgress(bool cancel) override { m_log.add(std::string("closeFull ") + (cancel ? "1" : "0")); }
    bool InfoProgressExists() override { return infoProgress; }
    void CloseInfoProgress(bool cancel) override { m_log.add(std::string("closeInfo ") + (cancel ? "1" : "0")); }
    std::optional<std::string> AskRestorePassword() override { return restorePassword; }
    bool AppendHistoryRecord(uintptr_t) override { return historyAccepts; }

    FrameDocumentLink* doc = nullptr;
    std::function<void()> onBox;
    bool fullProgress = false;
    bool infoProgress = false;
    std::optional<std::string> restorePassword;
    bool historyAccepts = true;

private:
    Log& m_log;
};

class console_shellMainFrameLogic : public testing::Test {
protected:
    void SetUp() override {
        shelltest::UseKeyEchoTexts();
        // Tests start with an open document; those about its absence set this to null.
        ui.doc = &doc;
    }
    void TearDown() override { shelltest::UseEngineTexts(); }
    using V = std::vector<std::string>;

    // The main window as a worker posts to it: the last message kept.
    struct PostRecorder : platform::MessageTarget {
        bool post(uint32_t msg, uintptr_t w, intptr_t l) override {
            // Keeps only the newest message, so a test must handle one before it posts the next.
            last = {msg, w, l};
            return true;
        }
        intptr_t send(uint32_t, uintptr_t, intptr_t) override { return 0; }
        platform::Message last{};
    };
    static constexpr const char* kFailure = "A mailbox cannot be written.";
    // The frame handles the message last posted to the window.
    void HandlePosted() { frame.handle(window.last.msg, window.last.wparam, window.last.lparam); }

    // Members are built in this order: the fakes hold a reference to the log, and the frame is
    // given the core and the user interface.
    Log log;
    FakeCore core{log};
    FakeDoc doc{log};
    FakeUi ui{log};
    CMainFrame frame{core, ui};
    PostRecorder window;
};

TEST_F(console_shellMainFrameLogic, EmptyQueueDoesNothing) {
    EXPECT_EQ(frame.handle(frame_msg::kCoreNotification, 0, 0), 0);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(console_shellMainFrameLogic, DrainsTheWholeQueueInOrder) {
    // Code 1 reports the lost link, each 2 fetches a unit notification, and 3 fetches a progress
    // notice. Both 2s must be served; equal codes are not merged.
    core.codes = {1, 2, 2, 3};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    EXPECT_EQ(log.calls,
              (V{"state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops", "doc.linkLostReported",
                 "box IDMsgMainFrm_cpp1", "doc.closeToolWindows", "receive", "core.callDisconnected", "doc.callEnded",
                 "receive", "core.callDisconnected", "doc.callEnded", "pc", "doc.pc 2 77"}));
    EXPECT_TRUE(core.codes.empty());
}

// A long queue is taken a share per message: the core is asked for another
// message while codes wait, so other events have their turn in between and
// nothing is left behind.
TEST_F(console_shellMainFrameLogic, ALongQueueIsTakenAShareAtATime) {
    core.apCode = 0x5151;  // a notification the frame does not act on
    // Two full shares and 5 codes over, so three messages are needed and only the first two may
    // ask for another.
    const int total = 2 * CMainFrame::kCodesPerNotificationMessage + 5;
    core.codes.assign(static_cast<size_t>(total), 2);
    int messages = 0;
    // The limit of 10 ends the test if the frame should stop taking codes.
    for (; !core.codes.empty() && messages < 10; ++messages) {
        log.calls.clear();
        frame.handle(frame_msg::kCoreNotification, 0, 0);
        const bool more = !core.codes.empty();
        EXPECT_EQ(std::count(log.calls.begin(), log.calls.end(), "core.wake"), more ? 1 : 0) << messages;
        // The wake must come last, after the codes of this share are done.
        if (more) EXPECT_EQ(log.calls.back(), "core.wake");
    }
    EXPECT_EQ(messages, 3);
    EXPECT_TRUE(core.codes.empty());
}

TEST_F(console_shellMainFrameLogic, LinkLostClosesTheProgressWindows) {
    ui.fullProgress = ui.infoProgress = true;
    core.codes = {1};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    // The progress windows close as cancelled, and the state and the document are brought up to
    // date before the box opens. The box lets other messages in, and those must already find the
    // link marked as lost.
    EXPECT_EQ(log.calls, (V{"closeFull 1", "closeInfo 1", "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops",
                            "doc.linkLostReported", "box IDMsgMainFrm_cpp1", "doc.closeToolWindows"}));
}

// A prompt call does not outlive the link: the status bar stops naming it.
TEST_F(console_shellMainFrameLogic, LinkLostEndsThePromptCallInTheStatusBar) {
    doc.callExtension = "201";
    core.codes = {1};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    // The extension is cleared before the pane is refreshed, because the pane text is composed
    // from the document.
    EXPECT_EQ(log.calls, (V{"state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops", "doc.clearCallExtension",
                            "callPane IDMessageMainFrmCpp13", "doc.linkLostReported", "box IDMsgMainFrm_cpp1",
                            "doc.closeToolWindows"}));
    EXPECT_EQ(doc.callExtension, "");
}

// A unit that reboots drops the link as expected: no box, no change of state, and the info
// progress window stays open.
TEST_F(console_shellMainFrameLogic, LinkLostWhileRebootingClosesOnlyTheFullProgress) {
    ui.fullProgress = ui.infoProgress = true;
    doc.rebooting = true;
    core.codes = {1};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    EXPECT_EQ(log.calls, (V{"closeFull 1", "doc.closeToolWindows"}));
}

// Without a document nobody is told by a box, but the shown state must still change.
TEST_F(console_shellMainFrameLogic, LinkLostWithoutDocumentOnlyClosesTheFullProgress) {
    ui.doc = nullptr;
    ui.fullProgress = true;
    core.codes = {1};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    EXPECT_EQ(log.calls, (V{"closeFull 1", "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops"}));
}

TEST_F(console_shellMainFrameLogic, UnitNotificationsOtherThanCallDisconnectAreOnlyReleased) {
    core.apCode = 0x80000010;
    core.codes = {2};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    // The notification is still received, which takes it from the core, even though nothing
    // follows.
    EXPECT_EQ(log.calls, (V{"receive"}));
    log.calls.clear();
    core.apCode = kApCallDisconnected;
    // The code is a call disconnect this time, so only the nonzero result can be what stops the
    // frame.
    core.receiveResult = 5;  // nothing received
    core.codes = {2};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    EXPECT_EQ(log.calls, (V{"receive"}));
}

TEST_F(console_shellMainFrameLogic, PlayRecordCodesRefreshTheCallPaneOnlyForCallStateChanges) {
    for (int32_t code : {4, 8, 9, 10, 11, 12, 13, 16, 17, 18, 21}) {
        log.calls.clear();
        core.codes = {code};
        frame.handle(frame_msg::kCoreNotification, 0, 0);
        // Only 10, 12 and 17 refresh the pane, and only after the document has handled the code.
        // The codes around them guard against treating a whole range alike.
        const bool refresh = code == 10 || code == 12 || code == 17;
        V expected{"doc.playRecord " + std::to_string(code)};
        if (refresh) expected.push_back("callPane IDMessageMainFrmCpp13");
        EXPECT_EQ(log.calls, expected) << code;
    }
}

TEST_F(console_shellMainFrameLogic, CallPaneShowsTheCallExtension) {
    ui.doc = nullptr;
    EXPECT_EQ(frame.CallPaneText(), "IDMessageMainFrmCpp13");
    ui.doc = &doc;
    doc.callExtension = "";
    EXPECT_EQ(frame.CallPaneText(), "IDMessageMainFrmCpp13");
    // Key echo has no place for an extension, so this lookup supplies a text with %s. Tear-down
    // replaces it.
    SetTextLookup([](const std::string&, const std::string& key) {
        return key == "IDMessageMainFrmCpp14" ? std::string("Call on %s") : key;
    });
    doc.callExtension = "201";
    EXPECT_EQ(frame.CallPaneText(), "Call on 201");
}

TEST_F(console_shellMainFrameLogic, OtherCodesAreConsumedAndIgnored) {
    core.codes = {0, 5, 6, 7, 22, 23, 99};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    // One of these codes stops the trace; the log does not tell which. The others leave no entry
    // but must still be taken from the queue.
    EXPECT_EQ(log.calls, (V{"doc.stopTrace"}));
    EXPECT_TRUE(core.codes.empty());
}

TEST_F(console_shellMainFrameLogic, ActiveDocumentAndViewQueries) {
    EXPECT_EQ(frame.handle(frame_msg::kGetActiveDoc, 0, 0), reinterpret_cast<intptr_t>(&doc));
    EXPECT_EQ(frame.handle(frame_msg::kGetActiveView, 0, 0), 555);
    ui.doc = nullptr;
    EXPECT_EQ(frame.handle(frame_msg::kGetActiveDoc, 0, 0), 0);
    EXPECT_EQ(frame.handle(frame_msg::kGetActiveView, 0, 0), 0);
}

TEST_F(console_shellMainFrameLogic, CoreObjectQuery) {
    EXPECT_EQ(frame.handle(frame_msg::kGetCoreObject, 0, 0), 100);
    EXPECT_EQ(frame.handle(frame_msg::kGetCoreObject, 1, 0), 101);
    // Only indexes 0 and 1 are passed on to the core.
    EXPECT_EQ(frame.handle(frame_msg::kGetCoreObject, 2, 0), 0);
}

TEST_F(console_shellMainFrameLogic, DisconnectRequest) {
    core.connected = false;
    frame.SetConnectionState(0);
    // Setting the state displays it, which would otherwise stand in the log.
    log.calls.clear();
    // Without a link the answer is 3 and nothing is touched; even the frame's state stays at 0.
    EXPECT_EQ(frame.handle(frame_msg::kDisconnectRequest, 1, 0), 3);
    EXPECT_EQ(frame.GetConnectionState(), 0);
    EXPECT_TRUE(log.calls.empty());

    core.connected = true;
    doc.callExtension = "201";
    core.disconnectResult = 9;
    // The core's result 9 goes back to the caller unchanged, and wparam reaches the core as its
    // argument.
    EXPECT_EQ(frame.handle(frame_msg::kDisconnectRequest, 1, 0), 9);
    EXPECT_EQ(frame.GetConnectionState(), 0);  // a failing disconnect keeps the state
    // The call is hung up before the link goes, and the status bar says so.
    EXPECT_EQ(log.calls, (V{"core.syncDisconnect", "doc.clearCallExtension", "callPane IDMessageMainFrmCpp13",
                            "core.disconnect 1"}));

    log.calls.clear();
    doc.callExtension = "";
    core.disconnectResult = 0;
    // With no extension there is no call to hang up, so core.syncDisconnect is missing, while the
    // pane is refreshed all the same. Only the result 0 moves the state to 1.
    EXPECT_EQ(frame.handle(frame_msg::kDisconnectRequest, 0, 0), 0);
    EXPECT_EQ(frame.GetConnectionState(), 1);
    EXPECT_EQ(log.calls, (V{"doc.clearCallExtension", "callPane IDMessageMainFrmCpp13", "core.disconnect 0",
                            "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops"}));
}

TEST_F(console_shellMainFrameLogic, LostLinkEndsWithANewOfflineDocument) {
    frame.handle(frame_msg::kToolWindowsClosed, 0, 0);
    // The state passes through 2 before it settles at 1. The modified flag is cleared before the
    // documents close, so a close that looks at it finds nothing to save.
    EXPECT_EQ(log.calls, (V{"state 214 IDMessageMainFrmCpp09 IDMessageMainFrmCpp06 drops",
                            "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops", "doc.modified 0", "closeAll",
                            "newDocument"}));
    EXPECT_EQ(frame.GetConnectionState(), 1);
}

// The step comes in wparam: 1 is connected, 2 and 5 are failures, 7 is the user's cancel, 3 and 6
// are progress only. Connecting closes the info window as finished (0), the others that end it as
// cancelled (1).
TEST_F(console_shellMainFrameLogic, ConnectProgress) {
    frame.handle(frame_msg::kConnectProgress, 1, 0);
    EXPECT_EQ(log.calls, (V{"doc.clearPageVisited", "closeInfo 0",
                            "state 212 IDMessageMainFrmCpp10 IDMessageMainFrmCpp11", "menu"}));
    EXPECT_EQ(frame.GetConnectionState(), 0);

    // Also shows the fallback: with no reason from the core and no result code, a general text is
    // used.
    for (uintptr_t failure : {2u, 5u}) {
        log.calls.clear();
        core.lastError = failure == 2 ? "" : "No answer";
        frame.handle(frame_msg::kConnectProgress, failure, 0);
        EXPECT_EQ(log.calls, (V{"closeInfo 1", "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops",
                                failure == 2 ? "box Error: Cannot connect" : "box Error: No answer"}));
    }
    // Without a reason from the core, the text of its result code (lparam).
    log.calls.clear();
    core.lastError = "";
    // The result code becomes a two-digit key: 8 gives ...Table08.
    frame.handle(frame_msg::kConnectProgress, 2, 8);
    EXPECT_EQ(log.calls, (V{"closeInfo 1", "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops",
                            "box Error: IDNewMessageErrorTable08"}));
    // A refused password of the saved automatic connection says how to mend it.
    core.loginRefused = true;
    core.lastError = "Refused";
    // Only step 2 adds the hint about the saved password; step 5 shows the bare reason although
    // the login was refused there too.
    for (uintptr_t failure : {2u, 5u}) {
        log.calls.clear();
        frame.handle(frame_msg::kConnectProgress, failure, 10);
        EXPECT_EQ(log.calls, (V{"closeInfo 1", "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops",
                                failure == 2 ? "box Error: Refused\n\nIDMsgAutoConnectPassword" : "box Error: Refused"}));
    }
    core.loginRefused = false;
    // The user's Cancel: the window closes, nothing is reported.
    log.calls.clear();
    frame.handle(frame_msg::kConnectProgress, 7, 7);
    EXPECT_EQ(log.calls, (V{"closeInfo 1", "state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops"}));
    // Reading and the transfer's progress change nothing here.
    log.calls.clear();
    frame.handle(frame_msg::kConnectProgress, 3, 0);
    // The value needs more than 32 bits, so lparam must be wide enough to hold it.
    frame.handle(frame_msg::kConnectProgress, 6, 0x300001000);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(console_shellMainFrameLogic, WorkerMessageBoxAnswersTheSender) {
    const char* text = "worker says";
    // The text is passed as a plain address and the box type in lparam. The sender waits for the
    // answer, here the 6 of the fake box, so its text stays valid.
    EXPECT_EQ(frame.handle(frame_msg::kShowMessage, reinterpret_cast<uintptr_t>(text), 4), 6);
    EXPECT_EQ(log.calls, (V{"box worker says"}));
}

// A work item's failure posted by the worker waits in the queue; by the
// time it is handled its document may have gone, or the link it failed on
// may have been reported lost (that message and the offer to save the
// unsent changes say what reached the unit). Then it tells nothing and is
// dropped; a failure on a link still up is shown.
TEST_F(console_shellMainFrameLogic, PostedWorkFailureIsShownOnlyWhileItTellsSomething) {
    // Input and expectation of one posted text. The failure flag decides whether an origin is
    // attached; a text without one is shown whatever the link does.
    struct Case {
        const char* name;
        bool failure;  // posted as a work item's failure
        bool gone;
        bool linkLostReported;
        int32_t frameState;
        bool connected;
        bool rebooting;
        bool shown;
        bool linkClosed = false;
    };
    // Rows differ by as little as they can. With the link down, frame state 1 shows the failure,
    // as a file's document has no link to lose. State 0 drops it because a lost-link notice will
    // follow, unless the unit reboots, when no such box comes. A link closed by the unit counts as
    // down even while connected is still true.
    const Case cases[] = {
        {"a failure on a link still up", true, false, false, 0, true, false, true},
        {"the unit closed the link, the transport still taking it down", true, false, false, 0, true, false, false,
         true},
        {"another text while the unit closed the link", false, false, false, 0, true, false, true, true},
        {"a failure of a parameter file's document", true, false, false, 1, false, false, true},
        {"the document was replaced", true, true, false, 1, false, false, false},
        {"the document was closed with the link up", true, true, false, 0, true, false, false},
        {"the lost link was reported", true, false, true, 1, false, false, false},
        {"the link went down, its notice on the way", true, false, false, 0, false, false, false},
        {"the link went down while the unit reboots", true, false, false, 0, false, true, true},
        {"another text with the link down", false, false, false, 0, false, false, true},
    };
    for (const Case& c : cases) {
        // The origin is shared by the document's side, which marks it, and by the posted text, so
        // the marks are read when the message is handled.
        auto origin = std::make_shared<WorkFailureOrigin>();
        if (c.gone) origin->MarkGone();
        if (c.linkLostReported) origin->MarkLinkLostReported();
        frame.SetConnectionState(c.frameState);
        core.connected = c.connected;
        core.linkClosed = c.linkClosed;
        doc.rebooting = c.rebooting;
        log.calls.clear();
        ASSERT_TRUE(PostWorkerText(&window, kFailure, mb::kIconWarning, c.failure ? origin : nullptr));
        HandlePosted();
        EXPECT_EQ(log.calls, c.shown ? V{std::string("box ") + kFailure} : V{}) << c.name;
        // Taking the text again must give nothing: a dropped message has to release its text just
        // as a shown one does.
        EXPECT_EQ(TakePostedText(window.last.wparam), "") << c.name << ": released either way";
    }
}

// A progress runner shows its item's failure itself (a send of the posted
// text): the posted message that follows finds it taken and shows nothing.
TEST_F(console_shellMainFrameLogic, PostedTextTakenBeforeIsNotShownAgain) {
    frame.SetConnectionState(0);
    core.connected = true;
    ASSERT_TRUE(PostWorkerText(&window, kFailure, mb::kIconWarning, std::make_shared<WorkFailureOrigin>()));
    log.calls.clear();
    // The first call plays the runner's own send, the second the posted message coming after it.
    // Both carry the same wparam, and the text can be taken only once.
    HandlePosted();
    HandlePosted();
    EXPECT_EQ(log.calls, V{std::string("box ") + kFailure});
}

// The worker posts the failed write's text before the lost link's notice
// comes; the window's main loop takes the text while the link-lost box is
// up: the user hears of the lost link once, and not of the write after it.
TEST_F(console_shellMainFrameLogic, FailureArrivingUnderTheLinkLostBoxIsNotShown) {
    struct MarkingDoc : FakeDoc {
        using FakeDoc::FakeDoc;
        // Marks the origin instead of logging, so the usual doc.linkLostReported entry is absent
        // from the expected list.
        void LinkLostReported() override { origin->MarkLinkLostReported(); }
        std::shared_ptr<WorkFailureOrigin> origin = std::make_shared<WorkFailureOrigin>();
    } lost{log};
    ui.doc = &lost;
    frame.SetConnectionState(0);
    // Already down when the text is posted, as with a write that failed because the link went.
    core.connected = false;
    ASSERT_TRUE(PostWorkerText(&window, kFailure, mb::kIconWarning, lost.origin));
    // Delivers the worker's message while the first box is up. The document has to be told of the
    // lost link before that box opens; the other way round, the failure would log a second box.
    ui.onBox = [&] { HandlePosted(); };
    log.calls.clear();
    core.codes = {1};
    frame.handle(frame_msg::kCoreNotification, 0, 0);
    EXPECT_EQ(log.calls, (V{"state 213 IDMessageMainFrmCpp12 IDMessageMainFrmCpp06 drops", "box IDMsgMainFrm_cpp1",
                            "doc.closeToolWindows"}));
}

TEST_F(console_shellMainFrameLogic, DocumentServicesReachTheActiveDocument) {
    const uint32_t values[4] = {7, 8, 9, 10};
    EXPECT_EQ(frame.handle(frame_msg::kReportData, 3, reinterpret_cast<intptr_t>(values)), 42);
    frame.handle(frame_msg::kRunBackupSchedule, 11, 0);
    frame.handle(frame_msg::kRunReportSchedule, 12, 0);
    // The trace message has three forms: wparam 1 with a text passes it on, 1 without a text stops
    // the trace, and 0 closes its window.
    frame.handle(frame_msg::kRealtimeTrace, 1, reinterpret_cast<intptr_t>("line"));
    frame.handle(frame_msg::kRealtimeTrace, 1, 0);
    frame.handle(frame_msg::kRealtimeTrace, 0, 0);
    // The backup timer reaches the document as progress notice 6 with data 0. The next timer, 274,
    // is not the frame's and leaves no entry.
    frame.handle(frame_msg::kTimer, frame_msg::kBackupMonitorTimerId, 0);
    frame.handle(frame_msg::kTimer, 274, 0);
    EXPECT_EQ(log.calls, (V{"doc.reportData 3 7 10", "doc.backup 11", "doc.report 12", "doc.traceText line",
                            "doc.stopTrace", "doc.closeTraceWindow", "doc.pc 6 0"}));
    log.calls.clear();
    // Without a document, requests are dropped and a query for report data answers 0.
    ui.doc = nullptr;
    EXPECT_EQ(frame.handle(frame_msg::kReportData, 3, reinterpret_cast<intptr_t>(values)), 0);
    frame.handle(frame_msg::kTimer, frame_msg::kBackupMonitorTimerId, 0);
    frame.handle(frame_msg::kRealtimeTrace, 0, 0);
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(console_shellMainFrameLogic, RestorePassword) {
    ui.restorePassword = "1234";
    frame.handle(frame_msg::kRestorePassword, 0, 0);
    ui.restorePassword.reset();
    // A dismissed question is passed on too, as no password, so the document learns that none will
    // come.
    frame.handle(frame_msg::kRestorePassword, 0, 0);
    EXPECT_EQ(log.calls, (V{"doc.restorePassword 1234", "doc.restorePassword <none>"}));
}

TEST_F(console_shellMainFrameLogic, RefusedHistoryRecordIsReported) {
    frame.handle(frame_msg::kBackupHistoryRecord, 1, 0);
    // An accepted record is silent; only a refusal opens a box.
    EXPECT_TRUE(log.calls.empty());
    ui.historyAccepts = false;
    frame.handle(frame_msg::kBackupHistoryRecord, 1, 0);
    EXPECT_EQ(log.calls, (V{"box IDMsgMainFrm_cpp3"}));
}

TEST_F(console_shellMainFrameLogic, ShowYourselfFlashesAndAnswers255) {
    EXPECT_EQ(frame.handle(frame_msg::kShowYourself, 0, 0), 255);
    EXPECT_EQ(log.calls, (V{"flash"}));
}

TEST_F(console_shellMainFrameLogic, AutoConnectStartsFromANewDocument) {
    frame.handle(frame_msg::kAutoConnect, 0, 0);
    // The new document comes first, so the connection is made for it and not for whatever was
    // open. The progress text is logged last, since that window stays up during the attempt.
    EXPECT_EQ(log.calls, (V{"newDocument", "doc.autoConnect", "doc.infoProgress Connecting to ORV. Please wait..."}));
}

TEST_F(console_shellMainFrameLogic, UiThreadCallRunsTheObject) {
    struct Call : UiThreadCall {
        uintptr_t got = 0;
        void OpenInEngine(uintptr_t a) override { got = a; }
    } call;
    // The object travels by address in lparam and its argument in wparam. It may live on the stack
    // because handle() runs it before returning.
    frame.handle(frame_msg::kCallOnUiThread, 9, reinterpret_cast<intptr_t>(&call));
    EXPECT_EQ(call.got, 9u);
}

TEST_F(console_shellMainFrameLogic, SuspendQueryDisconnectsAndTellsTheUserLater) {
    struct Target : platform::MessageTarget {
        std::vector<uint32_t> posted;
        bool post(uint32_t m, uintptr_t, intptr_t) override {
            posted.push_back(m);
            return true;
        }
        intptr_t send(uint32_t, uintptr_t, intptr_t) override { return 0; }
    } self;
    // The state goes to 2 at once, but the user's notice is only posted, so the query returns
    // without waiting for a box.
    frame.OnSuspendQuery(&self);
    EXPECT_EQ(frame.GetConnectionState(), 2);
    EXPECT_EQ(self.posted, (std::vector<uint32_t>{frame_msg::kSuspendNotice}));
    log.calls.clear();
    frame.handle(frame_msg::kSuspendNotice, 0, 0);
    EXPECT_EQ(log.calls, (V{"box IDMsgMainFrm_cpp2"}));
}

TEST_F(console_shellMainFrameLogic, UnknownStatesAndMessagesChangeNothing) {
    // An unknown state is stored but has no display entry, so nothing is shown for it.
    frame.SetConnectionState(7);
    EXPECT_EQ(frame.GetConnectionState(), 7);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_EQ(frame.handle(4242, 1, 1), 0);
    // handles() lets a caller tell an unknown message from a known one that answered 0.
    EXPECT_FALSE(frame.handles(4242));
    EXPECT_TRUE(log.calls.empty());
}

// A scheduled report run that finds no unit asks the main window for one:
// the saved connection is made under the connecting window, and the answer
// says whether the unit is there now.
TEST_F(console_shellMainFrameLogic, AScheduledRunWithoutAUnitConnectsFirst) {
    struct Case {
        const char* name;
        bool connectedBefore;
        bool withDocument;
        bool connectedAfter;
        intptr_t answer;
        std::vector<std::string> calls;
    };
    // Only the first row may answer without trying, and without a document no attempt is possible,
    // so the answer is 0.
    const Case cases[] = {
        {"already connected", true, true, true, 1, {}},
        {"connects", false, true, true, 1, {"doc.autoConnect", "doc.infoProgress IDWizConFinishPage.Connecting"}},
        {"cannot connect", false, true, false, 0, {"doc.autoConnect", "doc.infoProgress IDWizConFinishPage.Connecting"}},
        {"no document", false, false, false, 0, {}},
    };
    for (const Case& c : cases) {
        log.calls.clear();
        core.connected = c.connectedBefore;
        ui.doc = c.withDocument ? &doc : nullptr;
        // The connecting window ends with the connection made or not.
        doc.onInfoProgress = [&] { core.connected = c.connectedAfter; };
        EXPECT_EQ(frame.handle(frame_msg::kScheduledBackupRun, 0, 0), c.answer) << c.name;
        EXPECT_EQ(log.calls, c.calls) << c.name;
    }
}

}  // namespace
