// The play and record engine against the simulated unit: the unit rings an
// extension, plays, records, stops, keeps a recording and ends the call; the
// client sees each event as a notification code, in order.

#include "tests/core/services/fixture.h"

#include "core/engines/playrecord.h"
#include "core/foundation/coretext.h"

#include <atomic>
#include <set>

namespace corerest {
namespace {

namespace pa = unitsim::pa;
namespace ap = unitsim::ap;

class corerestPlayRecord : public ConnectionTest {
protected:
    void SetUp() override {
        ConnectionTest::SetUp();
        // The engine works with the core's own transport engine.
        engine = core->GetTransportEngine();
        ASSERT_TRUE(engine);
        installUnit();
        tcp.SetAddress("127.0.0.1");
        tcp.port = sim.port();
        params.block = &tcp;
        ASSERT_EQ(engine->Connect(&params), 0) << engine->GetLastConnectError().c_str();
        player = SPtr<CPlayRecordEngine>::Adopt(new CPlayRecordEngine());
        player->SetOstrell(core.get());
        player->FinalConstruct();
        player->OnPlayRecordDialogOpen();
        while (core->GetNextNotification() != -1) {}
    }
    void TearDown() override {
        player.Reset();
        ConnectionTest::TearDown();
    }

    // The simulated unit's own play/record answers, except that a prompt
    // plays until the test says it has ended, and a call or a stop can be
    // refused.
    void installUnit() {
        sim.setHandler(pa::Call, [this](unitsim::Session& s, const unitsim::Packet&) {
            if (refuseCall)
                s.reply(ap::ReturnNg, {1});
            else
                s.reply(ap::ReturnOk);
        });
        sim.setHandler(pa::Play, [](unitsim::Session&, const unitsim::Packet&) {});
        sim.setHandler(pa::Stop, [this](unitsim::Session& s, const unitsim::Packet&) {
            if (refuseStop)
                s.reply(ap::PromptNg, {3, pa::Stop});
            else
                s.reply(ap::PromptOk, {pa::Stop, 0});
        });
    }

    // The unit sends a command of its own.
    void unitSends(uint32_t code, std::initializer_list<uint32_t> words = {}) {
        std::vector<uint32_t> w(words);
        ASSERT_EQ(sim.sendPacket(unitsim::kCommand, unitsim::commandPayload(code, w)), 1u);
    }

    // The play/record codes the client is told, until `count` came or the time is up.
    std::vector<int> codes(size_t count, std::chrono::milliseconds timeout = 3000ms) {
        static const std::set<int> mine = {4, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (seen.size() < count && std::chrono::steady_clock::now() < end) {
            for (int c; (c = core->GetNextNotification()) != -1;)
                if (mine.count(c)) seen.push_back(c);
            std::this_thread::sleep_for(2ms);
        }
        std::vector<int> out;
        out.swap(seen);
        return out;
    }

    // The number of commands the unit has, once it received one with `code`
    // from `from` on (a notification can come before the unit's transcript
    // shows the command).
    size_t afterUnitGot(uint32_t code, size_t from = 0) {
        EXPECT_TRUE(sim.waitForCommand(code, 2000ms, from)) << code;
        return commandsReceived().size();
    }

    std::vector<uint32_t> unitCommandsFrom(size_t from) {
        auto all = commandsReceived();
        return std::vector<uint32_t>(all.begin() + static_cast<long>(std::min(from, all.size())), all.end());
    }

    void call() {
        ASSERT_EQ(player->Connect("201"), 0);
        ASSERT_EQ(codes(1), std::vector<int>{VM_PR_CALL_ESTABLISHED});
        ASSERT_EQ(player->GetState(), CPlayRecordEngine::kInCall);
    }

    SPtr<CPlayRecordEngine> player;
    _VMTCPIPConnectParams tcp;
    std::vector<int> seen;
    std::atomic<bool> refuseCall{false};
    std::atomic<bool> refuseStop{false};
};

TEST_F(corerestPlayRecord, WholeSessionGivesItsNotificationsInOrder) {
    const size_t before = commandsReceived().size();
    call();

    ASSERT_EQ(player->Play(3, 5), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kPlaying);
    unitSends(ap::PromptOk, {pa::Play, 0});  // the prompt has been played
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_FINISHED});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kInCall);

    ASSERT_EQ(player->Record(3, 5), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    ASSERT_EQ(player->Stop(), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_STOPPED});

    // Done while recording stops first, then keeps the recording.
    ASSERT_EQ(player->Record(3, 5), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    ASSERT_EQ(player->Done(), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_RECORDING_KEPT});
    EXPECT_EQ(player->GetLastRecPromptSize(), unitsim::kRecordedPromptSize);

    ASSERT_EQ(player->Disconnect(), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_CALL_ENDED});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kIdle);

    const std::vector<uint32_t> expected = {pa::Call,   pa::Play, pa::Record, pa::Stop,
                                            pa::Record, pa::Stop, pa::Done,   pa::CallDisconnect};
    EXPECT_EQ(unitCommandsFrom(before), expected);
}

TEST_F(corerestPlayRecord, ImportIsHandledWithoutTheUnit) {
    const size_t before = commandsReceived().size();
    ASSERT_EQ(player->Import(3, 1, "prompt.wav"), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_IMPORT_HANDLED});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kIdle);
    EXPECT_TRUE(unitCommandsFrom(before).empty());
}

TEST_F(corerestPlayRecord, DefaultUnitPlaysAtOnce) {
    const unitsim::Unit plain;
    sim.setHandler(pa::Play, plain.handler(pa::Play));
    call();
    ASSERT_EQ(player->Play(1, 0), 0);
    EXPECT_EQ(codes(2), (std::vector<int>{VM_PR_REQUEST_SENT, VM_PR_FINISHED}));
}

TEST_F(corerestPlayRecord, UnitEndsTheCallDuringRecording) {
    call();
    ASSERT_EQ(player->Record(3, 1), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    const size_t before = afterUnitGot(pa::Record);
    unitSends(ap::CallDisconnect);
    EXPECT_EQ(codes(2, 500ms), std::vector<int>{VM_PR_CALL_ENDED_BY_UNIT});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kIdle);
    // The engine confirmed the end of the call.
    EXPECT_EQ(unitCommandsFrom(before), std::vector<uint32_t>{pa::ReturnOk});
}

TEST_F(corerestPlayRecord, RequestsInTheWrongStateAreRefused) {
    struct Case {
        const char* what;
        std::function<long()> request;
        long result;
    };
    const std::vector<Case> idle = {
        {"play before the call", [&] { return player->Play(3, 1); }, 20},
        {"record before the call", [&] { return player->Record(3, 1); }, 20},
        {"stop with nothing playing", [&] { return player->Stop(); }, 21},
        {"done without a call", [&] { return player->Done(); }, 20},
        {"disconnect without a call", [&] { return player->Disconnect(); }, 20},
        {"sync disconnect without a call", [&] { return player->SyncDisconnect(); }, 21},
    };
    for (const Case& c : idle) EXPECT_EQ(c.request(), c.result) << c.what;
    call();
    const std::vector<Case> inCall = {
        {"second call", [&] { return player->Connect("202"); }, 20},
        {"import during a call", [&] { return player->Import(3, 1, "/tmp/x.wav"); }, 20},
        {"stop with nothing playing", [&] { return player->Stop(); }, 21},
    };
    for (const Case& c : inCall) EXPECT_EQ(c.request(), c.result) << c.what;
    EXPECT_TRUE(codes(1, 100ms).empty());
}

TEST_F(corerestPlayRecord, RefusalsAndFailures) {
    // The unit refuses the call.
    refuseCall = true;
    ASSERT_EQ(player->Connect("201"), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_CALL_REFUSED});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kIdle);
    refuseCall = false;
    call();

    // The unit cannot play the prompt.
    ASSERT_EQ(player->Play(3, 5), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    unitSends(ap::PromptNg, {7, pa::Play});
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_PLAY_RECORD_FAILED});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kInCall);

    // A play whose command cannot be sent: 11 in place of 4, and the state
    // stays "playing" until the unit or the link says otherwise.
    const size_t before = commandsReceived().size();
    ASSERT_EQ(player->Play(99, 0), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_FAILED});
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kPlaying);
    EXPECT_TRUE(unitCommandsFrom(before).empty());

    // A late confirmation of the play is ignored once the engine moved on.
    player->SetState(CPlayRecordEngine::kInCall);
    unitSends(ap::PromptOk, {pa::Play, 0});
    EXPECT_TRUE(codes(1, 200ms).empty());

    // Done while recording when the unit refuses the stop: 18 and no PA_DONE.
    ASSERT_EQ(player->Record(3, 5), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    refuseStop = true;
    const size_t beforeDone = afterUnitGot(pa::Record);
    ASSERT_EQ(player->Done(), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_STOP_REFUSED});
    EXPECT_EQ(unitCommandsFrom(beforeDone), std::vector<uint32_t>{pa::Stop});
}

TEST_F(corerestPlayRecord, SynchronousStopAndDisconnect) {
    call();
    ASSERT_EQ(player->Record(3, 5), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    const size_t before = afterUnitGot(pa::Record);
    EXPECT_EQ(player->SyncDisconnect(), 0);
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kIdle);
    EXPECT_EQ(unitCommandsFrom(before), (std::vector<uint32_t>{pa::Stop, pa::CallDisconnect}));
    // The client hears that the call ended, as after a hang-up of its own.
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_CALL_ENDED});

    // A stop the unit never confirms times out.
    setSetting("ReceiveTimeout", 200);
    call();
    ASSERT_EQ(player->Record(3, 5), 0);
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_REQUEST_SENT});
    sim.setHandler(pa::Stop, [](unitsim::Session&, const unitsim::Packet&) {});
    EXPECT_EQ(player->SendStopCommand(), 8);
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kRecording);
}

TEST_F(corerestPlayRecord, LostConnectionSetsTheEngineIdle) {
    call();
    engine->Disconnect(0);
    const auto end = std::chrono::steady_clock::now() + 30000ms;
    while (player->GetState() != CPlayRecordEngine::kIdle && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kIdle);
    // With no connection the call cannot be sent: the engine stays idle and
    // keeps the send's result as its last error.
    ASSERT_EQ(player->Connect("201"), 0);
    const auto until = std::chrono::steady_clock::now() + 2000ms;
    while (player->GetLastError() != 3 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(player->GetLastError(), 3);
    EXPECT_EQ(player->GetState(), CPlayRecordEngine::kIdle);
}

TEST_F(corerestPlayRecord, ClientShutdownEndsThePlayRecordThread) {
    shutdown.set();
    EXPECT_EQ(codes(1), std::vector<int>{VM_PR_THREAD_ENDED});
    shutdown.reset();
}

// A client callback that takes its time while `slow` is set.
std::atomic<bool> g_slowCallback{false};
std::atomic<bool> g_inSlowCallback{false};

long slowCallback(uintptr_t) {
    if (g_slowCallback.load()) {
        g_inSlowCallback = true;
        std::this_thread::sleep_for(800ms);
        g_inSlowCallback = false;
    }
    return 0;
}

TEST(corerestPlayRecordLife, ReleasedWhileItsThreadIsInAClientCallback) {
    // The engine is let go while its play/record thread tells the client of
    // a request, in a callback that outlasts every stop time-out. The
    // engine's end waits for the thread (which goes on to use the engine's
    // members once the callback returns), so nothing runs on freed memory.
    coretest::UseOwnRegistry("/tmp/corerest_tests_registry");
    platform::Event shutdown{true, false};
    _OstrellInitParams init;
    init.notificationKind = OSTRELL_NOTIFY_CALLBACK;
    init.callback = &slowCallback;
    init.shutdownEvent = &shutdown;
    auto core = SPtr<ZAZEZIZUDIZuro>::Adopt(new ZAZEZIZUDIZuro());
    core->Initialize(&init);
    auto player = SPtr<CPlayRecordEngine>::Adopt(new CPlayRecordEngine());
    player->SetOstrell(core.get());
    player->FinalConstruct();

    g_slowCallback = true;
    ASSERT_EQ(player->Import(0, 1, "prompt.wav"), 0);
    const auto until = std::chrono::steady_clock::now() + 30s;
    while (!g_inSlowCallback.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(g_inSlowCallback.load());
    player.Reset();
    EXPECT_FALSE(g_inSlowCallback.load()) << "the engine was freed while its thread still ran";
    g_slowCallback = false;
    core->Shutdown();
    core.Reset();
}

TEST(corerestPlayRecordText, Reasons) {
    EXPECT_EQ(CPlayRecordEngine::FormatReason(14), GetCoreText("IDNewMessagePlayRecordEngine00"));
    EXPECT_EQ(CPlayRecordEngine::FormatReason(19), GetCoreText("IDNewMessagePlayRecordEngine05"));
    EXPECT_TRUE(CPlayRecordEngine::FormatReason(13).IsEmpty());
    EXPECT_TRUE(CPlayRecordEngine::FormatReason(20).IsEmpty());
}

}  // namespace
}  // namespace corerest
