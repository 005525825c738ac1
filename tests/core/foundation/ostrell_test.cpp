/*
 * Tests the core object: its queue of notification codes, the ways it wakes the client, the
 * Windows version checks, and the creation and shutdown of its engines. A code raised with
 * NotifyClient goes into the queue, and the client is then woken by event, window message or
 * callback, or not at all, as the init parameters say. The client takes codes with
 * GetNextNotification until it returns -1. The engine tests register fake factories that record
 * their shutdown and destruction in a shared event list, which lets them check the order.
 * Factories and that list are global, so they are set up and cleared around each engine test.
 */
#include "core/foundation/ostrell.h"
#include "core/foundation/ostrellconfig.h"
#include "platform/messages.h"
#include "platform/sync.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <future>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Takes codes in queue order up to the first -1, which marks an empty queue and is not stored.
std::vector<int> drain(ZAZEZIZUDIZuro& core) {
    std::vector<int> codes;
    for (int code; (code = core.GetNextNotification()) != -1;) codes.push_back(code);
    return codes;
}

// Raises the codes from a thread that isn't the client's, and joins it, so when this returns every
// code has been through NotifyClient and the caller can check the queue without waiting.
void raiseFromThread(ZAZEZIZUDIZuro& core, std::vector<int> codes, int send = 0) {
    std::thread([&core, codes, send] {
        for (int code : codes) EXPECT_EQ(0, core.NotifyClient(code, send));
    }).join();
}

class CoreFoundationNotify : public ::testing::Test {
protected:
    // m_env is declared before m_core, so the registry directory is already redirected when the
    // core is constructed and stays so until after it is destroyed.
    CoreFoundationNotify() : m_env("VP_REGISTRY_DIR", cftest::makeTempDir("reg")) {}
    cftest::ScopedEnv m_env;
    ZAZEZIZUDIZuro m_core;
};

TEST_F(CoreFoundationNotify, EmptyQueueAndUninitialisedCore) {
    EXPECT_EQ(-1, m_core.GetNextNotification());
    EXPECT_EQ(nullptr, m_core.GetOstrellParameters());
    EXPECT_FALSE(m_core.GetEngine(OstrellEngine::Transport));
}

TEST_F(CoreFoundationNotify, EventKindSetsTheEvent) {
    platform::Event event(false, false);
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_EVENT;
    params.event = &event;
    // This fixture registers no engine factories and the result isn't checked here. What counts is
    // that the notification settings take effect.
    m_core.Initialize(&params);
    raiseFromThread(m_core, {0, 3, 3});
    EXPECT_TRUE(event.wait(0));
    // The repeated 3 must come out twice: equal codes are not merged, even though the event was
    // set only once for the client to see.
    EXPECT_EQ((std::vector<int>{0, 3, 3}), drain(m_core));
    // One wake-up may find several codes, the next none.
    EXPECT_EQ(-1, m_core.GetNextNotification());
}

TEST_F(CoreFoundationNotify, MessageKindPostsWithZeroParameters) {
    platform::ThreadMessageQueue window([](const platform::Message&) -> intptr_t { return 0; });
    platform::Message m;
    window.pumpOne(0);  // this thread owns the queue
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_MESSAGE;
    params.messageId = 1025;
    params.window = &window;
    m_core.Initialize(&params);
    raiseFromThread(m_core, {2, 1});
    // One wake-up stands for both codes until the client finds the queue empty.
    ASSERT_TRUE(window.getMessage(m, 1000));
    EXPECT_EQ(1025u, m.msg);
    EXPECT_EQ(0u, m.wparam);
    EXPECT_EQ(0, m.lparam);
    EXPECT_FALSE(window.getMessage(m, 0));
    EXPECT_EQ((std::vector<int>{2, 1}), drain(m_core));
    // The drain above reached -1, which ends the first wake-up, so this code has to post a new
    // message.
    raiseFromThread(m_core, {3});
    ASSERT_TRUE(window.getMessage(m, 1000));
    EXPECT_EQ((std::vector<int>{3}), drain(m_core));
}

// A unit that floods the link with notifications while the client's thread
// is busy: one wake-up waits for the client, the unit notifications queued
// stop at the bound, and the codes that matter are all kept. A client that
// stops taking before the queue is empty is woken again for the rest.
TEST_F(CoreFoundationNotify, AFloodWaitsInOneWakeUpAndABoundedQueue) {
    platform::ThreadMessageQueue window([](const platform::Message&) -> intptr_t { return 0; });
    platform::Message m;
    window.pumpOne(0);
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_MESSAGE;
    params.messageId = 1025;
    params.window = &window;
    m_core.Initialize(&params);
    // Two codes of other kinds are placed among the unit notifications, one early and one deep in
    // the flood, to show that the bound applies to unit notifications only.
    std::vector<int> raised(50000, OSTRELL_UNIT_NOTIFICATION);
    raised[100] = OSTRELL_PROGRESS;
    raised[30000] = OSTRELL_LINK_LOST;
    raiseFromThread(m_core, raised);
    EXPECT_EQ(1u, window.pending());

    std::vector<int> taken;
    // Takes a part of the queue and stops before -1, as a client would that limits its work per
    // message.
    for (int i = 0; i < 64; ++i) taken.push_back(m_core.GetNextNotification());
    m_core.WakeClientForWaitingCodes();
    // The first message was never pumped, so the second wake-up brings the count to 2.
    EXPECT_EQ(2u, window.pending());
    for (int code : drain(m_core)) taken.push_back(code);
    // The bound's worth of unit notifications plus the two other codes, counted over both rounds
    // of taking.
    EXPECT_EQ(ZAZEZIZUDIZuro::kMaxQueuedUnitNotices + 2, taken.size());
    EXPECT_EQ(1, std::count(taken.begin(), taken.end(), OSTRELL_PROGRESS));
    EXPECT_EQ(1, std::count(taken.begin(), taken.end(), OSTRELL_LINK_LOST));
    // Nothing waits: no further wake-up.
    m_core.WakeClientForWaitingCodes();
    EXPECT_EQ(2u, window.pending());
    // Empties the window's messages so that the next pending count starts from zero.
    while (window.getMessage(m, 0)) {}
    // Taken, they make room again; the next code wakes the client.
    raiseFromThread(m_core, {OSTRELL_UNIT_NOTIFICATION});
    EXPECT_EQ(1u, window.pending());
    while (window.getMessage(m, 0)) {}
    // A client that took the last code without looking once more, then asks
    // to be woken for the rest: the next code still wakes it.
    EXPECT_EQ(OSTRELL_UNIT_NOTIFICATION, m_core.GetNextNotification());
    // With nothing queued this posts no message, but it must also end the earlier wake-up.
    // Otherwise the core would still count the client as woken, and the next code would wait
    // unnoticed.
    m_core.WakeClientForWaitingCodes();
    EXPECT_EQ(0u, window.pending());
    raiseFromThread(m_core, {OSTRELL_LINK_LOST});
    EXPECT_EQ(1u, window.pending());
    EXPECT_EQ((std::vector<int>{OSTRELL_LINK_LOST}), drain(m_core));
}

// A notice needs no answer: raised on another thread it is queued and the
// raiser goes on while the client's thread is busy (it may be waiting for a
// lock the raiser holds); on the client's own thread it is handled at once.
TEST_F(CoreFoundationNotify, MessageKindNoticeNeverWaitsForTheClientsThread) {
    std::vector<int> seenInHandler;
    ZAZEZIZUDIZuro* core = &m_core;
    platform::ThreadMessageQueue window([&](const platform::Message& m) -> intptr_t {
        // The code is already queued when the client handles the message.
        for (int code; (code = core->GetNextNotification()) != -1;) seenInHandler.push_back(code);
        return 0;
    });
    window.pumpOne(0);
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_MESSAGE;
    params.messageId = 1025;
    params.window = &window;
    m_core.Initialize(&params);

    // The promise is fulfilled only after NotifyClient returns, so the future shows whether the
    // raiser got through without this thread pumping.
    std::promise<void> returned;
    std::future<void> raised = returned.get_future();
    std::thread raiser([&] {
        EXPECT_EQ(0, m_core.NotifyClient(OSTRELL_DISCONNECTED, 1));
        returned.set_value();
    });
    // The client's thread does not pump until the raiser has returned.
    const bool wentOn = raised.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
    EXPECT_TRUE(wentOn) << "the raiser waited for the client's thread";
    ASSERT_TRUE(window.pumpOne(2000));
    raiser.join();
    // The code raised by name above arrives as 22, the number used directly below.
    EXPECT_EQ((std::vector<int>{22}), seenInHandler);
    // This thread owns the window, so the handler has run by the time the call returns and the
    // second 22 is there without a pump.
    EXPECT_EQ(0, m_core.NotifyClient(22, 1));
    EXPECT_EQ((std::vector<int>{22, 22}), seenInHandler);
}

// The callback is a plain function with no object to write to, hence globals. They are atomic
// because codes are raised on another thread while the test reads the values on its own.
std::atomic<int> g_callbacks{0};
std::atomic<uintptr_t> g_callbackData{0};
// Returns 1, 2, 3 on successive calls, while raiseFromThread expects 0 from NotifyClient: the
// callback's result is not passed on to the raiser.
long countingCallback(uintptr_t data) {
    g_callbackData = data;
    return ++g_callbacks;
}

TEST_F(CoreFoundationNotify, CallbackKindCallsWithItsData) {
    // The counter outlives the test, so a repeated run in the same process has to start from zero
    // again.
    g_callbacks = 0;
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_CALLBACK;
    params.callback = &countingCallback;
    params.callbackData = 0xC0DE;
    m_core.Initialize(&params);
    raiseFromThread(m_core, {4, 8, 21});
    EXPECT_EQ(3, g_callbacks);
    EXPECT_EQ(0xC0DEu, g_callbackData);
    EXPECT_EQ((std::vector<int>{4, 8, 21}), drain(m_core));
}

TEST_F(CoreFoundationNotify, NoneAndUnknownKindsOnlyQueue) {
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_NONE;
    m_core.Initialize(&params);
    EXPECT_EQ(0, m_core.NotifyClient(0, 0));
    EXPECT_EQ(0, m_core.NotifyClient(22, 1));

    params.notificationKind = 7;
    m_core.Initialize(&params);
    // An unknown kind is reported as 2, yet the code is queued all the same, as the drain below
    // shows. The codes queued before the second Initialize are also still there.
    EXPECT_EQ(2, m_core.NotifyClient(1, 0));
    EXPECT_EQ((std::vector<int>{0, 22, 1}), drain(m_core));
}

TEST_F(CoreFoundationNotify, CodesFromManyThreadsAllArriveInEachThreadsOrder) {
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_NONE;
    m_core.Initialize(&params);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Each thread has its own range of a thousand: 2317 is item 317 of thread 2. With 500
            // items per thread the ranges can't overlap.
            for (int i = 0; i < 500; ++i) m_core.NotifyClient(t * 1000 + i, 0);
        });
    for (auto& th : threads) th.join();
    // Starting at -1 lets item 0 pass the strict comparison, which fails on a repeated code as
    // well as on one out of order. Threads may interleave freely; only the order within each is
    // checked.
    std::vector<int> last(4, -1);
    int count = 0;
    for (int code : drain(m_core)) {
        int t = code / 1000;
        EXPECT_GT(code % 1000, last[t]);
        last[t] = code % 1000;
        ++count;
    }
    EXPECT_EQ(2000, count);
}

TEST(CoreFoundationVersion, WindowsVersionChecks) {
    // The checks build on each other, so a newer system passes the older ones too. The 4.10 row
    // shows that the platform id decides first, whatever the version number.
    struct Case {
        uint32_t platformId, major, minor;
        int nt, w2k, xp;
    } cases[] = {
        {VER_PLATFORM_WIN32_WINDOWS, 4, 10, 0, 0, 0},  // 98
        {VER_PLATFORM_WIN32_NT, 4, 0, 1, 0, 0},        // NT 4
        {VER_PLATFORM_WIN32_NT, 5, 0, 1, 1, 0},        // 2000
        {VER_PLATFORM_WIN32_NT, 5, 1, 1, 1, 1},        // XP
        {VER_PLATFORM_WIN32_NT, 6, 0, 1, 1, 1},        // Vista
    };
    for (const Case& c : cases) {
        OSVERSIONINFOA v;
        v.dwPlatformId = c.platformId;
        v.dwMajorVersion = c.major;
        v.dwMinorVersion = c.minor;
        SCOPED_TRACE(std::to_string(c.major) + "." + std::to_string(c.minor));
        EXPECT_EQ(c.nt, OstrellIsWinNT(v));
        EXPECT_EQ(c.w2k, OstrellIsWin2k(v));
        EXPECT_EQ(c.xp, OstrellIsWinXP(v));
    }
    ZAZEZIZUDIZuro core;
    // Five 32-bit fields and a 128-byte text make 20 + 128 = 148 bytes, the size Windows expects
    // in this field.
    EXPECT_EQ(148u, core.GetWindowsVersion()->dwOSVersionInfoSize);
    EXPECT_TRUE(core.IsWinXP());
}

// ---- Engines

std::vector<std::string>* g_events = nullptr;

// An engine that does nothing but log its shutdown call and its destruction, so a test can read
// the order from the event list. Its name tells the entries apart.
class FakeEngine : public COstrellModule {
public:
    explicit FakeEngine(std::string name) : m_name(std::move(name)) {}
    ~FakeEngine() override {
        // The list pointer is null outside the engine tests, so an engine destroyed after TearDown
        // logs nothing.
        if (g_events) g_events->push_back("release " + m_name);
    }
    void OnOstrellShutdown() override {
        g_events->push_back("shutdown " + m_name);
        // The transport disconnects with notification here.
        SPtr<ZAZEZIZUDIZuro> core = GetOstrell();
        // Raises a code in the middle of the core's shutdown, when it must still be queued but
        // must no longer wake the client.
        core->NotifyClient(OSTRELL_DISCONNECTED, 1);
    }
    const std::string& name() const { return m_name; }

private:
    std::string m_name;
};

// A factory is a plain function without arguments, so the name is chosen by the template argument:
// makeFake<3> creates "playrecord".
template <int N>
COstrellModule* makeFake() {
    static const char* names[] = {"transport", "codec", "utility", "playrecord", "multimedia", "trace", "report"};
    return new FakeEngine(names[N]);
}
// Reports failure by a null result, one of the two ways a factory can fail.
COstrellModule* failingFactory() {
    return nullptr;
}
// Fails by exception instead, which Initialize has to turn into the same error result.
COstrellModule* throwingFactory() {
    throw std::bad_alloc();
}

// Registers a working fake for each of the seven engines. A test that needs a failure replaces a
// single factory afterwards.
class CoreFoundationEngines : public ::testing::Test {
protected:
    CoreFoundationEngines() : m_env("VP_REGISTRY_DIR", cftest::makeTempDir("reg")) {}
    void SetUp() override {
        g_events = &m_events;
        OstrellRegisterEngineFactory(OstrellEngine::Transport, &makeFake<0>);
        OstrellRegisterEngineFactory(OstrellEngine::EncoderDecoder, &makeFake<1>);
        OstrellRegisterEngineFactory(OstrellEngine::Utility, &makeFake<2>);
        OstrellRegisterEngineFactory(OstrellEngine::PlayRecord, &makeFake<3>);
        OstrellRegisterEngineFactory(OstrellEngine::MultimediaEncoderDecoder, &makeFake<4>);
        OstrellRegisterEngineFactory(OstrellEngine::SystemTrace, &makeFake<5>);
        OstrellRegisterEngineFactory(OstrellEngine::Report, &makeFake<6>);
    }
    void TearDown() override {
        // A null factory removes the registration, so later tests don't create engines whose event
        // list is gone.
        for (int i = 0; i < static_cast<int>(OstrellEngine::Count); ++i)
            OstrellRegisterEngineFactory(static_cast<OstrellEngine>(i), nullptr);
        g_events = nullptr;
    }
    cftest::ScopedEnv m_env;
    std::vector<std::string> m_events;
};

TEST_F(CoreFoundationEngines, InitializeBindsEveryEngineAndShutdownReleasesInOrder) {
    platform::Event shutdownEvent(true, false);
    int callbacks = 0;
    auto* core = new ZAZEZIZUDIZuro;
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_CALLBACK;
    // A lambda without captures converts to the plain function pointer needed here, so the
    // counter's address travels through the callback data.
    params.callback = [](uintptr_t data) -> long { return ++*reinterpret_cast<int*>(data); };
    params.callbackData = reinterpret_cast<uintptr_t>(&callbacks);
    params.shutdownEvent = &shutdownEvent;
    ASSERT_EQ(0, core->Initialize(&params));
    ASSERT_NE(nullptr, core->GetOstrellParameters());
    EXPECT_EQ(params.callbackData, core->GetOstrellParameters()->callbackData);

    {
        // The inner scope ends before Shutdown, so this pointer can't keep the transport alive and
        // upset the release order checked below.
        SPtr<FakeEngine> transport = core->GetTransportEngine<FakeEngine>();
        ASSERT_TRUE(transport);
        EXPECT_EQ("transport", transport->name());
        EXPECT_EQ(core, transport->GetOstrell().get());
        EXPECT_EQ(core->GetOstrellParameters(), transport->GetOstrellParameters());
        EXPECT_EQ("report", core->GetReportEngine<FakeEngine>()->name());
        EXPECT_EQ("trace", core->GetSystemTraceEngine<FakeEngine>()->name());
        EXPECT_EQ("playrecord", core->GetPlayRecordEngine<FakeEngine>()->name());
    }

    core->Shutdown();
    EXPECT_TRUE(shutdownEvent.isSet());
    EXPECT_EQ(0, callbacks);  // code 22 was queued but woke nobody
    // Only the transport gets a shutdown call, before the first release. The trace engine goes
    // last, after the report engine.
    EXPECT_EQ((std::vector<std::string>{"shutdown transport", "release transport", "release codec", "release utility",
                                        "release playrecord", "release multimedia", "release report", "release trace"}),
              m_events);
    // Shutdown leaves the queue intact, so the client can still fetch the transport's last code.
    EXPECT_EQ(22, core->GetNextNotification());
    EXPECT_EQ(nullptr, core->GetOstrellParameters());
    for (int i = 0; i < static_cast<int>(OstrellEngine::Count); ++i)
        EXPECT_FALSE(core->GetEngine(static_cast<OstrellEngine>(i)));
    core->Shutdown();  // a second call is harmless
    delete core;
}

TEST_F(CoreFoundationEngines, FailedCreationKeepsEarlierEnginesUntilShutdown) {
    for (OstrellEngineFactory bad : {&failingFactory, &throwingFactory}) {
        m_events.clear();
        OstrellRegisterEngineFactory(OstrellEngine::PlayRecord, bad);
        ZAZEZIZUDIZuro core;
        _OstrellInitParams params;
        params.notificationKind = OSTRELL_NOTIFY_NONE;
        EXPECT_EQ(1, core.Initialize(&params));
        // Creation stops at the first failure: the utility engine made before it stays, and the
        // report engine is never made although its factory works.
        EXPECT_TRUE(core.GetEngine(OstrellEngine::Utility));
        EXPECT_FALSE(core.GetEngine(OstrellEngine::PlayRecord));
        EXPECT_FALSE(core.GetEngine(OstrellEngine::Report));
        core.Shutdown();
        EXPECT_EQ(4u, m_events.size());  // transport's shutdown and three releases
    }
}

TEST_F(CoreFoundationEngines, NoEnginesRegisteredMeansInitializeFails) {
    // Undoes SetUp's registrations. It also clears the list pointer, which is set again on the
    // next line; the framework's own TearDown afterwards just repeats the clearing.
    TearDown();
    g_events = &m_events;
    ZAZEZIZUDIZuro core;
    _OstrellInitParams params;
    params.notificationKind = OSTRELL_NOTIFY_NONE;
    EXPECT_EQ(1, core.Initialize(&params));
    EXPECT_FALSE(core.GetEngine(OstrellEngine::Transport));
}

TEST_F(CoreFoundationEngines, ClientStartHookKeepsTheIntegrationModeName) {
    {
        cftest::LanguageFixture lang({{"MESSAGEBOX", {{"IDNewMessageOrvPbxIntegrationStructures02", "Serial"}}}});
        ZAZEZIZUDIZuro core;
        EXPECT_EQ(1, core.OnClientInitInstance());
        EXPECT_EQ(1, core.OnClientInitInstance());  // the first name is freed
        EXPECT_EQ("Serial", ZAZEZIZUDIZuro::GetIntegrationModeName());
        core.OnClientExitInstance();
        // The name is read through a static function and doesn't belong to one core, so the exit
        // hook has to clear it.
        EXPECT_EQ("", ZAZEZIZUDIZuro::GetIntegrationModeName());
    }
}

}  // namespace
