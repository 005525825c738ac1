// The report, real-time trace and line off-line engines, the client UI seam,
// and how every engine operation fails against a unit that does not answer
// or a link that is gone.

#include "fixture.h"

#include "core/engines/clientui.h"
#include "core/engines/lineoffline.h"
#include "core/engines/report.h"
#include "core/engines/trace.h"
#include "core/foundation/coretext.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

using namespace engines_test;
namespace pa = unitsim::pa;
namespace ap = unitsim::ap;

namespace {

// ---------------------------------------------------------------- reports

class enginesReport : public EngineTest {
protected:
    // The base set-up comes first: bind needs the core object, and the report calls go over the
    // transport connected there. TearDown runs the other way round and drops the engine before the
    // base disconnects.
    void SetUp() override {
        EngineTest::SetUp();
        report = bind(new CReportEngine());
    }
    void TearDown() override {
        report.Reset();
        EngineTest::TearDown();
    }
    SPtr<CReportEngine> report;
};

TEST_F(enginesReport, ReadsByMailboxAllMailboxesOrTheWholeReport) {
    // One BCD word serves twice: as the key the table is stored under in the simulator, and as the
    // third word the unit must see in the read command.
    const uint32_t mailbox123 = static_cast<uint32_t>(CVMCmdRead::DecodeBCD("123"));
    // The three lengths differ (216, 640 and 23532 bytes), so an answer taken from the wrong table
    // already fails on its size.
    sim.setTable(25, mailbox123, pattern(4 + 212, 1));             // mailbox usage, one mailbox
    sim.setTable(25, unitsim::kNoKey, pattern(4 + 3 * 212, 2));    // all mailboxes
    sim.setTable(32, unitsim::kNoKey, pattern(12 + 60 * 392, 3));  // hourly statistics, no mailbox range
    // `sent` is the first command expected at the unit, code word included, and `data` the bytes
    // the buffer must hold afterwards. A request for one mailbox or for all has three words, the
    // plain one two.
    struct Case {
        const char* name;
        std::function<long(CReportEngine&, CDataBuffer&)> run;
        std::vector<uint32_t> sent;
        Bytes data;
    };
    // Built after the setTable calls because the rows copy the stored tables' bytes at this point;
    // a table set later would not show in `data`.
    const std::vector<Case> cases = {
        {"mailbox text",
         [](CReportEngine& r, CDataBuffer& b) { return r.GetReportData(25, b, "123", 0); },
         {pa::Read, 25, mailbox123},
         *sim.table(25, mailbox123)},
        {"mailbox number",
         [](CReportEngine& r, CDataBuffer& b) { return r.GetReportData(25, b, 123u, 0); },
         {pa::Read, 25, mailbox123},
         *sim.table(25, mailbox123)},
        {"all mailboxes",
         [](CReportEngine& r, CDataBuffer& b) { return r.GetReportData(25, b, "", 1); },
         {pa::Read, 25, kAll},
         *sim.table(25)},
        {"mailbox wins over the flag",
         [](CReportEngine& r, CDataBuffer& b) { return r.GetReportData(25, b, "123", 1); },
         {pa::Read, 25, mailbox123},
         *sim.table(25, mailbox123)},
        {"neither: the plain request",
         [](CReportEngine& r, CDataBuffer& b) { return r.GetReportData(32, b, nullptr, 0); },
         {pa::Read, 32},
         *sim.table(32)},
        {"no mailbox number",
         [](CReportEngine& r, CDataBuffer& b) { return r.GetReportData(32, b, kAll, 0); },
         {pa::Read, 32},
         *sim.table(32)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, front() below would still be the first case's command.
        sim.clearTranscript();
        CDataBuffer buffer;
        ASSERT_EQ(c.run(*report, buffer), 0);
        // Only the request is compared; whatever the engine sends later in the exchange does not
        // matter here.
        EXPECT_EQ(commands().front(), c.sent);
        EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), c.data);
    }
}

TEST_F(enginesReport, EveryReportCodeArrivesWhole) {
    const std::vector<std::string> mailboxes = {"100", "2001", "35"};
    unitsim::seedReportData(sim, mailboxes);
    // These seven of the 14 codes from 20 to 33 are asked for twice, once for all mailboxes with
    // the flag and once for mailbox 2001. The other seven are requested plainly and checked by
    // size alone.
    const std::vector<uint32_t> perMailbox = {20, 21, 22, 25, 29, 30, 31};
    for (uint32_t code = 20; code <= 33; ++code) {
        SCOPED_TRACE(code);
        const bool ranged = std::find(perMailbox.begin(), perMailbox.end(), code) != perMailbox.end();
        CDataBuffer buffer;
        ASSERT_EQ(report->GetReportData(code, buffer, nullptr, ranged ? 1 : 0), 0);
        EXPECT_EQ(buffer.GetSize(), unitsim::reportDataSize(code, mailboxes.size()));
        if (!ranged) continue;
        EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), *sim.table(code));
        ASSERT_EQ(report->GetReportData(code, buffer, "2001", 0), 0);
        EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()),
                  *sim.table(code, unitsim::mailboxWord("2001")));
        // The expected table above was looked up with the simulator's key function, so both ways
        // of turning "2001" into a word have to agree for that comparison to mean anything.
        EXPECT_EQ(unitsim::mailboxWord("2001"), static_cast<uint32_t>(CVMCmdRead::DecodeBCD("2001")));
    }
}

TEST_F(enginesReport, ReadFailuresReturnTheirCodes) {
    CDataBuffer buffer;
    EXPECT_EQ(report->GetReportData(29, buffer, "77", 0), vmresult::kUnexpectedReply);  // the unit has none
    sim.setTable(24, pattern(396, 1));
    // The 396-byte table exceeds the limit of 200, so the read is refused; the same read passes
    // once the setting is gone, on the same engine and connection.
    setSetting("MaxTableSize", 200);
    EXPECT_EQ(report->GetReportData(24, buffer, nullptr, 0), vmresult::kUnexpectedReply);
    deleteSetting("MaxTableSize");
    EXPECT_EQ(report->GetReportData(24, buffer, nullptr, 0), 0);
}

TEST_F(enginesReport, ClearReadsTheDataAndEmptiesTheReport) {
    const Bytes data = pattern(1100, 4);
    sim.setTable(23, data);
    CDataBuffer buffer;
    ASSERT_EQ(report->ClearReportData(23, buffer, nullptr, 0), 0);
    EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), data);
    EXPECT_EQ(commands().front(), (std::vector<uint32_t>{pa::ReportClear, 23}));
    // The unit may empty its table a little after ClearReportData has returned, so the state is
    // polled instead of read once.
    EXPECT_TRUE(eventually([&] { return sim.table(23)->empty(); }));
    const std::vector<int> progress = progressCodes();
    // Guards the accesses below: first, second and last have to be separate records. progressCodes
    // has also emptied the queue, so a second call would not return these codes again.
    ASSERT_GE(progress.size(), 3u);
    EXPECT_EQ(progress.front(), VM_PROGRESS_START);
    EXPECT_EQ(progress[1], VM_PROGRESS_SIZE);
    EXPECT_EQ(progress.back(), VM_PROGRESS_DONE);

    sim.clearTranscript();
    // Four bytes are enough, since only the command is checked: an empty mailbox text with the
    // flag set gives the all-mailboxes word.
    sim.setTable(25, unitsim::kNoKey, pattern(4, 1));
    ASSERT_EQ(report->ClearReportData(25, buffer, "", 1), 0);
    EXPECT_EQ(commands().front(), (std::vector<uint32_t>{pa::ReportClear, 25, kAll}));
}

TEST_F(enginesReport, ClearRefusedAfterTheStartRecord) {
    CDataBuffer buffer;
    // Table 26 is set only further down, so the unit refuses here, when the start record is
    // already queued but no size record has followed.
    EXPECT_EQ(report->ClearReportData(26, buffer, nullptr, 0), vmresult::kUnexpectedReply);
    EXPECT_EQ(progressCodes(), std::vector<int>{VM_PROGRESS_START});
    sim.setTable(26, pattern(800, 1));
    // 800 bytes against a limit of 100: the engine gives up without asking for the data, so the
    // clear command stays the last one sent. The setting may stay behind, as the next SetUp
    // deletes it.
    setSetting("MaxTableSize", 100);
    EXPECT_EQ(report->ClearReportData(26, buffer, nullptr, 0), vmresult::kUnexpectedReply);
    EXPECT_EQ(commandCodes().back(), pa::ReportClear) << "no READY for a size above the limit";
}

// An answer of 0 bytes is one empty data packet after READY: each reader
// takes it and acknowledges it, so the unit is done with the block and the
// next exchange gets its own answer (a stale packet would be taken for it).
TEST_F(enginesReport, AnAnswerOfNoBytesIsTakenAndAcknowledgedAndTheNextExchangeSucceeds) {
    // `arrange` empties one source in the simulator and `read` runs the engine call for it. `read`
    // gives 0 on success, the engine's own code on failure, -1 when the call succeeded but bytes
    // came, and -2 when no temporary file could be made.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<long()> read;
    };
    const Case cases[] = {
        {"a table", [&] { sim.setTable(60, Bytes{}); },
         [&] {
             CVMCmdRead read(60);
             CDataBuffer buffer;
             const long rc = transport->ReadTable(&read, buffer, 1500);
             return rc ? rc : buffer.GetSize() == 0 ? 0L : -1L;
         }},
        {"a report block", [&] { sim.setTable(25, unitsim::kNoKey, Bytes{}); },
         [&] {
             CDataBuffer buffer;
             const long rc = report->GetReportData(25, buffer, nullptr, 0);
             return rc ? rc : buffer.GetSize() == 0 ? 0L : -1L;
         }},
        {"a report cleared", [&] { sim.setTable(23, unitsim::kNoKey, Bytes{}); },
         [&] {
             CDataBuffer buffer;
             return report->ClearReportData(23, buffer, nullptr, 0);
         }},
        {"the prompt list into a file", [&] { state([](unitsim::MaintenanceState& st) { st.promptCustomization.clear(); }); },
         [&] {
             std::FILE* file = std::tmpfile();
             if (!file) return -2L;
             VMEvent cancel(true, false);
             const long rc = utility->SystemPromptsCustomization(file, cancel);
             // A position still at 0 shows that nothing was written; it has to be read before
             // fclose ends the stream.
             const long size = std::ftell(file);
             std::fclose(file);
             return rc ? rc : size == 0 ? 0L : -1L;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        sim.clearTranscript();
        ASSERT_EQ(c.read(), 0);
        // READY, the empty packet, then the PC's acknowledgement of it.
        ASSERT_TRUE(eventually([&] {
            // One copy per try, so that both searches walk the same vector while the simulator
            // goes on recording. commands() cannot serve here because it leaves ReturnOk out.
            const auto t = sim.transcript();
            const auto ready = std::find_if(t.begin(), t.end(), [](const unitsim::TranscriptEntry& e) {
                return e.type == unitsim::kCommand && e.code() == pa::Ready;
            });
            // The search starts at READY, so an acknowledgement from before it does not count.
            return ready != t.end() && std::any_of(ready, t.end(), [](const unitsim::TranscriptEntry& e) {
                       return e.type == unitsim::kCommand && e.code() == pa::ReturnOk;
                   });
        })) << "the empty packet was not acknowledged";
        // The next exchange gets its own answer: the administration table whole.
        CVMCmdRead read(0);
        CDataBuffer admin;
        ASSERT_EQ(transport->ReadTable(&read, admin, 1500), 0);
        EXPECT_EQ(Bytes(admin.GetBytes(), admin.GetBytes() + admin.GetSize()), *sim.table(0));
    }
}

TEST(enginesReportSettings, CopiesOwnTheirBytes) {
    REPORT_SETTINGS a;
    a.reportCode = 21;
    a.mailbox = "100";
    ASSERT_TRUE(a.data.Alloc(3));
    a.data.Fill('x', -1, 0);
    REPORT_SETTINGS b = a;
    // Changes the copy after the copying: with shared bytes a.data[0] would turn into 'y' as well.
    b.data[0] = 'y';
    EXPECT_EQ(a.data[0], 'x');
    EXPECT_EQ(b.mailbox.str(), "100");
}

// ---------------------------------------------------------------- real-time trace

// The texts the console acknowledged (one trace command's RETURN_OK each).
size_t TraceAcks(const unitsim::Unit& unit) {
    // Counts from the last clearTranscript on, so a test either clears first or adds up the
    // acknowledgements of its earlier rounds.
    return unit.countTranscript([](const unitsim::TranscriptEntry& e) {
        return e.type == unitsim::kTraceCommand && e.code() == pa::TraceReturnOk;
    });
}

// Runs the trace engine against a recording window. The engine posts a notice to the window and
// holds the texts itself until TakeTraceTexts fetches them, so takeTexts waits for notices and
// then collects. The counting helpers tell apart posted (1, 0) notices, sent messages and posted
// (0, 0) end notices.
class enginesTrace : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        trace = bind(new CSystemTraceEngine());
        // Makes the window keep the text of a sent (msg, 1, text), so a text that came by send
        // would show in its entries.
        window.copyTexts = true;
    }
    void TearDown() override {
        // The trace has to stop while the transport and the window still exist; only then can the
        // engine and the connection go.
        if (trace) trace->StopRealtimeTrace();
        trace.Reset();
        EngineTest::TearDown();
    }
    // The texts the window took on the notices that reached it, until n came.
    std::vector<std::string> takeTexts(size_t n, std::chrono::milliseconds timeout = 2000ms) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        // Gives up at the time-out and returns what has come so far, so a missing text shows as a
        // failed comparison and not as a hang.
        while (m_taken.size() < n && std::chrono::steady_clock::now() < end) {
            // Texts are fetched only upon a new notice, which makes the test depend on the engine
            // announcing them. One notice may stand for several texts.
            if (notices() > m_noticesSeen) {
                // Stored before the take: a notice that comes during it still counts as new in the
                // next round, so its texts are fetched too if some are missing.
                m_noticesSeen = notices();
                for (std::string& t : trace->TakeTraceTexts()) m_taken.push_back(std::move(t));
            }
            std::this_thread::sleep_for(5ms);
        }
        return m_taken;
    }
    size_t notices() {
        size_t n = 0;
        for (auto& e : window.entries()) n += !e.sent && e.wparam == 1 && e.lparam == 0;
        return n;
    }
    size_t sends() {
        size_t n = 0;
        for (auto& e : window.entries()) n += e.sent;
        return n;
    }
    size_t endNotices() {
        size_t n = 0;
        for (auto& e : window.entries()) n += !e.sent && e.wparam == 0 && e.lparam == 0;
        return n;
    }
    SPtr<CSystemTraceEngine> trace;
    RecordingWindow window;
    // Not emptied between calls of takeTexts, so a second call returns the earlier texts too, and
    // its n counts from the start of the test.
    std::vector<std::string> m_taken;
    size_t m_noticesSeen = 0;
};

TEST_F(enginesTrace, TextsReachTheWindowAndAreAcknowledged) {
    EXPECT_EQ(trace->StopRealtimeTrace(), 0);  // without a start: nothing happens
    EXPECT_FALSE(trace->IsRealtimeTraceStarted());
    ASSERT_EQ(trace->StartRealtimeTrace(&window, 0x401), 0);
    EXPECT_TRUE(trace->IsRealtimeTraceStarted());
    sim.sendTrace("port 1 off hook");
    sim.sendTrace("port 1 dtmf 5");
    EXPECT_EQ(takeTexts(2), (std::vector<std::string>{"port 1 off hook", "port 1 dtmf 5"}));
    EXPECT_EQ(window.entries()[0].msg, 0x401u);
    // Posted, never sent: the thread does not wait for the window.
    EXPECT_EQ(sends(), 0u);
    // One acknowledgement (type 3) per text.
    auto acks = [&] { return TraceAcks(sim); };
    EXPECT_TRUE(eventually([&] { return acks() == 2; })) << acks();
    EXPECT_EQ(trace->StopRealtimeTrace(), 0);
    EXPECT_FALSE(trace->IsRealtimeTraceStarted());
    // A stop asked for by the test posts no end notice; that notice belongs to a connection that
    // closes under a running trace.
    EXPECT_EQ(endNotices(), 0u);
}

TEST_F(enginesTrace, LongTextIsCutToTheBuffer) {
    ASSERT_EQ(trace->StartRealtimeTrace(&window, 0x401), 0);
    // 600 has to stay above kTextBufferSize - 1, or the text would pass uncut and the expected
    // length would be wrong.
    sim.sendTrace(std::string(600, 'x'));
    ASSERT_EQ(takeTexts(1).size(), 1u);
    EXPECT_EQ(m_taken.front(), std::string(CSystemTraceEngine::kTextBufferSize - 1, 'x'));
}

// A window that takes nothing (its thread busy, or gone): one notice waits
// for it, the thread holds at most kMaxQueuedTexts and waits for room, and a
// stop still ends it at once.
TEST_F(enginesTrace, AWindowThatTakesNothingHoldsNeitherTheThreadNorMemory) {
    ASSERT_EQ(trace->StartRealtimeTrace(&window, 0x401), 0);
    // Twenty more than the queue holds. The thread fills the queue, acknowledges one more text and
    // waits, which leaves 19 unacknowledged.
    const size_t sent = CSystemTraceEngine::kMaxQueuedTexts + 20;
    for (size_t i = 0; i < sent; ++i) sim.sendTrace("line " + std::to_string(i));
    auto acks = [&] { return TraceAcks(sim); };
    // The text after the last one that fits is acknowledged; then the thread waits.
    ASSERT_TRUE(eventually([&] { return acks() == CSystemTraceEngine::kMaxQueuedTexts + 1; }, 20000ms)) << acks();
    // Gives a further acknowledgement time to turn up in case the thread did not really wait; the
    // count must stay put.
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(acks(), CSystemTraceEngine::kMaxQueuedTexts + 1);
    EXPECT_EQ(notices(), 1u);
    // Taking them makes room: the rest arrive, with a second notice.
    const std::vector<std::string> first = trace->TakeTraceTexts();
    ASSERT_EQ(first.size(), CSystemTraceEngine::kMaxQueuedTexts);
    EXPECT_EQ(first.front(), "line 0");
    ASSERT_TRUE(eventually([&] { return acks() == sent; }, 20000ms)) << acks();
    ASSERT_TRUE(eventually([&] { return notices() == 2; }));
    const std::vector<std::string> rest = trace->TakeTraceTexts();
    // Twenty texts: the one the thread was holding when the queue was full, and the 19 behind it.
    ASSERT_EQ(rest.size(), sent - first.size());
    EXPECT_EQ(rest.back(), "line " + std::to_string(sent - 1));
    // Full again and never taken: the stop does not wait for the window.
    for (size_t i = 0; i < sent; ++i) sim.sendTrace("again");
    // The transcript is not cleared in this test, so the `sent` acknowledgements of the first
    // round are added to the kMaxQueuedTexts + 1 of the second.
    ASSERT_TRUE(eventually([&] { return acks() == sent + CSystemTraceEngine::kMaxQueuedTexts + 1; }, 20000ms))
        << acks();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(trace->StopRealtimeTrace(), 0);
    // The stop has to come back sooner than kStopWaitMs although the thread is waiting on a full
    // queue at that moment.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(CSystemTraceEngine::kStopWaitMs));
    EXPECT_TRUE(trace->TakeTraceTexts().empty()) << "a stopped trace keeps no texts";
    EXPECT_EQ(sends(), 0u);
}

TEST_F(enginesTrace, ClosingTheConnectionEndsTheTraceOnce) {
    struct Case {
        const char* name;
        std::function<void()> close;
    };
    const std::vector<Case> cases = {
        {"disconnect", [this] { EXPECT_EQ(transport->Disconnect(0), 0); }},
        {"link lost", [this] { sim.dropConnections(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window per round, so that one round's notice is not counted in the next. It goes
        // at the end of the loop body, hence the trace has to be stopped before that.
        RecordingWindow w;
        ASSERT_EQ(trace->StartRealtimeTrace(&w, 0x402), 0);
        c.close();
        ASSERT_TRUE(w.waitFor(1, 30000ms));
        // Leaves time for a second notice, which the size check below would catch.
        std::this_thread::sleep_for(100ms);
        auto entries = w.entries();
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_FALSE(entries[0].sent);
        EXPECT_EQ(entries[0].msg, 0x402u);
        EXPECT_EQ(entries[0].wparam, 0u);
        EXPECT_TRUE(trace->IsRealtimeTraceStarted()) << "started until StopRealtimeTrace";
        EXPECT_EQ(trace->StopRealtimeTrace(), 0);
        EXPECT_FALSE(trace->IsRealtimeTraceStarted());
        // Whichever way the link was closed, the transport is disconnected before connect opens it
        // for the next round; connect also clears the transcript.
        transport->Disconnect(0);
        connect();
    }
}

TEST_F(enginesTrace, RestartKeepsOneReader) {
    ASSERT_EQ(trace->StartRealtimeTrace(&window, 0x401), 0);
    RecordingWindow second;
    second.copyTexts = true;
    // Started again without a stop: the trace moves to the second window, and the first gets
    // nothing at all, not even an end notice.
    ASSERT_EQ(trace->StartRealtimeTrace(&second, 0x403), 0);
    sim.sendTrace("one");
    ASSERT_TRUE(second.waitFor(1, 2000ms));
    EXPECT_EQ(second.entries()[0].wparam, 1u);
    EXPECT_EQ(trace->TakeTraceTexts(), std::vector<std::string>{"one"});
    EXPECT_TRUE(window.entries().empty());
    trace->StopRealtimeTrace();  // before the window goes: the thread may still be in its call
}

// The unit floods trace texts while a table is read and another written:
// the reader acknowledges every text in between the transfers' packets, and
// both still end whole (the acknowledgements belong to the trace, not to the
// transfer).
TEST_F(enginesTrace, TablesGoBothWaysWhileTheTraceFloods) {
    const Bytes table = pattern(4000, 7);
    sim.setTable(2, unitsim::kNoKey, table);
    ASSERT_EQ(trace->StartRealtimeTrace(&window, 0x401), 0);
    // The window's thread, taking what comes.
    struct Taker {
        CSystemTraceEngine& trace;
        std::atomic<bool> done{false};
        // Members are initialised in the order of their declaration, so `trace` and `done` are
        // ready when the thread starts; this member has to stay last.
        std::thread thread{[this] {
            // Without this loop the queue would fill up and the reader would stop acknowledging
            // after kMaxQueuedTexts + 1 texts, as the test with the idle window shows.
            while (!done) {
                trace.TakeTraceTexts();
                std::this_thread::sleep_for(1ms);
            }
        }};
        // Also runs when a failed ASSERT leaves the test early, so the thread is joined before
        // TearDown resets the engine it uses.
        ~Taker() {
            done = true;
            thread.join();
        }
    } taker{*trace};
    unitsim::Faults f = sim.faults();
    f.floodTraces = true;
    sim.setFaults(f);
    auto acks = [&] { return TraceAcks(sim); };
    // More than 100 acknowledgements show that the flood is under way before the read begins. The
    // transcript is then cleared, so the check after the read counts only newer ones.
    EXPECT_TRUE(eventually([&] { return acks() > 100; }, 20000ms)) << acks();
    sim.clearTranscript();
    CDataBuffer buffer;
    CVMCmdRead read(2);
    ASSERT_EQ(transport->ReadTable(&read, buffer, 5000), 0);
    EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), table);
    EXPECT_GT(acks(), 0u) << "no trace came during the read";
    // And a table written meanwhile reaches the unit whole.
    const Bytes written = pattern(1500, 3);
    // The size goes into the command because WriteTable gets a bare pointer. The key, 31, is the
    // one under which the simulator's table 0 is looked up below.
    CVMCmdWrite write;
    write.SetTableID(0);
    write.SetKeyParameter(31);
    write.SetSizeOfData(static_cast<uint32_t>(written.size()));
    ASSERT_EQ(transport->WriteTable(&write, written.data(), 5000), 0);
    EXPECT_EQ(sim.table(0, 31), written);
    // `f` still holds the other faults as they were first read, so only the flood is switched off.
    f.floodTraces = false;
    sim.setFaults(f);
}

// ---------------------------------------------------------------- line off-line scope

class enginesLineOffline : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The owner window lends the utility engine with one reference.
        owner.onSend = [this](uint32_t msg, uintptr_t wparam, intptr_t) -> intptr_t {
            // Anything but message 0x410 with wparam 1 gets 0, the same answer as from a window
            // that lends nothing.
            if (msg != 0x410 || wparam != 1 || !lend) return 0;
            // The receiver takes over this reference and has to release it; without the AddRef
            // that release would use up the test's own one.
            utility->AddRef();
            return reinterpret_cast<intptr_t>(utility.get());
        };
    }
    RecordingWindow owner;
    bool lend = true;
};

TEST_F(enginesLineOffline, TakesTheLinesOffAndBringsThemBack) {
    {
        // This form sends 1 as the command's second word; the form that begins with a number sends
        // that number, 2 further down.
        CLineOFLNAndRestore scope(&owner, 0x410, 0);
        EXPECT_FALSE(scope.OfflineFailed());
        EXPECT_EQ(commands(), (std::vector<std::vector<uint32_t>>{{pa::OffLine, 1, kAll, kAll}}));
    }
    // The scope has ended and its destructor has sent the OnLine. The transcript was not cleared
    // in between, so the OffLine still stands in front.
    EXPECT_EQ(commandCodes(), (std::vector<uint32_t>{pa::OffLine, pa::OnLine}));

    sim.clearTranscript();
    {
        CLineOFLNAndRestore scope(2, &owner, 0x410);
        // Tells the destructor to leave the lines off, so the OffLine stays the only command.
        scope.DontRestoreOnDestroy();
    }
    EXPECT_EQ(commands(), (std::vector<std::vector<uint32_t>>{{pa::OffLine, 2, kAll, kAll}}));
    EXPECT_EQ(utility->GetRefCount(), 1) << "every lent reference is given back";
}

TEST_F(enginesLineOffline, FailedOffLineStepRestoresNothing) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases = {
        {"unit refuses", [this] { state([](unitsim::MaintenanceState& st) { st.lineRefusal = 5; }); }},
        {"window lends no engine",
         [this] {
             // The refusal of the first case is taken back, so that this time the missing engine
             // alone makes the step fail.
             state([](unitsim::MaintenanceState& st) { st.lineRefusal.reset(); });
             lend = false;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        sim.clearTranscript();
        {
            CLineOFLNAndRestore scope(&owner, 0x410, 0);
            EXPECT_TRUE(scope.OfflineFailed());
        }
        auto codes = commandCodes();
        // The scope did not take the lines off, so its destructor must not bring them back.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), pa::OnLine), 0);
    }
}

// Stands in for the client's user interface: it answers a message box with `answer` and keeps the
// text and type it was asked with, while a file dialog counts as cancelled.
class RecordingUI : public IOstrellClientUI {
public:
    int MessageBox(const _VM::CString& text, const _VM::CString&, uint32_t type) override {
        lastText = text.str();
        lastType = type;
        return answer;
    }
    bool FileDialog(const VMFileDialogRequest&, _VM::CString&) override { return false; }
    int answer = VM_IDOK;
    std::string lastText;
    uint32_t lastType = 0;
};

TEST(enginesClientUI, ConfirmOffLineAsksTheClient) {
    EXPECT_FALSE(CLineOFLNAndRestore::ConfirmOFLNIsOK()) << "without an interface the answer is Cancel";
    auto ui = std::make_shared<RecordingUI>();
    OstrellSetClientUI(ui);
    EXPECT_TRUE(CLineOFLNAndRestore::ConfirmOFLNIsOK());
    EXPECT_EQ(ui->lastText, GetCoreText("IDNewMessageLineOFLNAndRestore00").str());
    EXPECT_EQ(ui->lastType, VM_MB_OKCANCEL | VM_MB_ICONWARNING);
    // `ui` is the registered object itself, so the new answer takes effect without registering
    // again.
    ui->answer = VM_IDCANCEL;
    EXPECT_FALSE(CLineOFLNAndRestore::ConfirmOFLNIsOK());
    // The registered interface outlasts the test, so it is taken out here; the first check of this
    // test relies on none being set.
    OstrellSetClientUI(nullptr);
}

TEST(enginesClientUI, DefaultAnswersWithoutAnInterface) {
    OstrellSetClientUI(nullptr);
    // Each default is the button that agrees to least: Cancel where there is one, else No, and OK
    // only for a box that offers nothing else.
    EXPECT_EQ(OstrellMessageBox("t", "c", VM_MB_OK), VM_IDOK);
    EXPECT_EQ(OstrellMessageBox("t", "c", VM_MB_OKCANCEL | VM_MB_ICONWARNING), VM_IDCANCEL);
    EXPECT_EQ(OstrellMessageBox("t", "c", VM_MB_YESNO), VM_IDNO);
    EXPECT_EQ(OstrellMessageBox("t", "c", VM_MB_YESNOCANCEL), VM_IDCANCEL);
    _VM::CString path = "kept";
    EXPECT_FALSE(OstrellFileDialog(VMFileDialogRequest{}, path));
}

// ---------------------------------------------------------------- failures common to every operation

struct Operation {
    // Also the key by which WrongAnswerIsRefused finds an operation, so a name changed here has to
    // change there too.
    const char* name;
    std::function<long(CUtilityEngine&, CReportEngine&)> run;
};

// Gives the failure tests one list of calls that take their engines as arguments, so the same list
// runs against a silent unit, a closed link and engines without a core. Each entry returns the
// engine's result code unchanged.
std::vector<Operation> operations() {
    // Static, because the functions run after operations() has returned and, having no captures,
    // could not reach ordinary locals. The 24 entries match the line range 0 to 23. Every list
    // shares these buffers.
    static LINE_STATUS lines[24];
    static LAN_SETTINGS lan;
    static date_time when{8, 1, 1, 0, 0, 0};
    return {
        {"GetLineStatus", [](CUtilityEngine& u, CReportEngine&) { return u.GetLineStatus(lines, 0, 23); }},
        {"SetLine_OnLine", [](CUtilityEngine& u, CReportEngine&) { return u.SetLine_OnLine(0, 23); }},
        {"SetLine_OffLine",
         [](CUtilityEngine& u, CReportEngine&) { return u.SetLine_OffLine(CVMCmdOfLn::OffLine, 1, 0, 23, 300); }},
        {"RebootSystem",
         [](CUtilityEngine& u, CReportEngine&) {
             VMEvent e;
             return u.RebootSystem(1, e);
         }},
        {"CancelRebootSystem", [](CUtilityEngine& u, CReportEngine&) { return u.CancelRebootSystem(); }},
        {"BackupCancel", [](CUtilityEngine& u, CReportEngine&) { return u.SystemManuallyBackupRequestCancel(); }},
        {"GetLANSettings",
         [](CUtilityEngine& u, CReportEngine&) {
             unsigned int e = 0;
             return u.GetLANSettings(&lan, &e);
         }},
        {"SetLANSettings",
         [](CUtilityEngine& u, CReportEngine&) {
             unsigned int e = 0;
             return u.SetLANSettings(&lan, &e);
         }},
        {"QS_GetDateTime", [](CUtilityEngine& u, CReportEngine&) { return u.QS_GetDateTime(&when); }},
        {"QS_SetDateTime", [](CUtilityEngine& u, CReportEngine&) { return u.QS_SetDateTime(&when); }},
        {"TurnOnOff", [](CUtilityEngine& u, CReportEngine&) { return u.TurnOnOff(16, 1, 1); }},
        {"DeletePrompt", [](CUtilityEngine& u, CReportEngine&) { return u.DeletePrompt(3, 1); }},
        {"GetSoftwareVersion",
         [](CUtilityEngine& u, CReportEngine&) {
             CSoftwareVersion v[3];
             _VM::CString p;
             return u.GetSoftwareVersion(v, p);
         }},
        {"GetReportData",
         [](CUtilityEngine&, CReportEngine& r) {
             CDataBuffer b;
             return r.GetReportData(23, b, nullptr, 0);
         }},
        {"ClearReportData",
         [](CUtilityEngine&, CReportEngine& r) {
             CDataBuffer b;
             return r.ClearReportData(23, b, nullptr, 0);
         }},
    };
}

class enginesFailures : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        report = bind(new CReportEngine());
        // The two report operations ask for code 23, so with this table in place their failure
        // comes from the fault under test and not from a missing report.
        sim.setTable(23, pattern(1200, 1));
    }
    void TearDown() override {
        report.Reset();
        EngineTest::TearDown();
    }
    SPtr<CReportEngine> report;
};

TEST_F(enginesFailures, SilentUnitTimesOut) {
    // Keeps the test short, as 15 operations run one after the other and each is expected to end
    // in a time-out.
    setSetting("ReceiveTimeout", 150);
    setFaults([](unitsim::Faults& f) { f.silent = true; });
    for (const Operation& op : operations()) {
        EXPECT_EQ(op.run(*utility, *report), vmresult::kTimeout) << op.name;
        // Anything left in the queue could otherwise be taken for the answer to the next
        // operation.
        transport->EmptyReceiveQueue();
    }
}

TEST_F(enginesFailures, WithoutAConnection) {
    transport->Disconnect(0);
    for (const Operation& op : operations()) EXPECT_EQ(op.run(*utility, *report), vmresult::kNotConnected) << op.name;
    // Adopted without bind, so SetOstrell is not called and the engines have no core to get a
    // transport from. That gives kNotInitialized, while the bound engines above get as far as the
    // closed link.
    auto unbound = SPtr<CUtilityEngine>::Adopt(new CUtilityEngine());
    auto unboundReport = SPtr<CReportEngine>::Adopt(new CReportEngine());
    for (const Operation& op : operations())
        EXPECT_EQ(op.run(*unbound, *unboundReport), vmresult::kNotInitialized) << op.name;
}

TEST_F(enginesFailures, WrongAnswerIsRefused) {
    // Each command is answered with READY in place of its own answer.
    struct Case {
        uint32_t code;
        const char* operation;
        long result;
    };
    // The result depends on the operation: switching lines on or off and cancelling a backup turn
    // a wrong answer into kUnitNG, the others listed into kUnexpectedReply.
    const std::vector<Case> cases = {
        {pa::LineMonitor, "GetLineStatus", vmresult::kUnexpectedReply},
        {pa::OnLine, "SetLine_OnLine", vmresult::kUnitNG},
        {pa::OffLine, "SetLine_OffLine", vmresult::kUnitNG},
        {pa::Reboot, "RebootSystem", vmresult::kUnexpectedReply},
        {pa::RebootCancel, "CancelRebootSystem", vmresult::kUnexpectedReply},
        {pa::BackupCancel, "BackupCancel", vmresult::kUnitNG},
        {pa::Read, "GetLANSettings", vmresult::kUnexpectedReply},
        {pa::QuickSetup, "QS_GetDateTime", vmresult::kUnexpectedReply},
        {pa::Turn, "TurnOnOff", vmresult::kUnexpectedReply},
        {pa::PromptDelete, "DeletePrompt", vmresult::kUnexpectedReply},
        {pa::Versions, "GetSoftwareVersion", vmresult::kUnexpectedReply},
        {pa::ReportClear, "ClearReportData", vmresult::kUnexpectedReply},
    };
    // Kept in a variable because the iterators from find_if point into it.
    const auto all = operations();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        setFaults([&](unitsim::Faults& f) {
            f.replies.clear();
            f.replies[c.code] = {unitsim::ReplyFault::Kind::WrongCode, ap::Ready};
        });
        auto op = std::find_if(all.begin(), all.end(),
                               [&](const Operation& o) { return std::string(o.name) == c.operation; });
        ASSERT_NE(op, all.end());
        EXPECT_EQ(op->run(*utility, *report), c.result);
        // The link stays usable: the next exchange gets its own answer.
        setFaults([](unitsim::Faults& f) { f.replies.clear(); });
        EXPECT_EQ(utility->SetLine_OnLine(0, 23), 0);
    }
}

TEST_F(enginesFailures, LinkLostDuringATransferFails) {
    // The unit closes the link where the second data packet of a block is due.
    setFaults([](unitsim::Faults& f) { f.dropAtDataPacket = 2; });
    CDataBuffer buffer;
    // Code 23 is the 1200-byte table from SetUp; the fault can only strike if the block takes at
    // least two packets. Which of the three codes comes back depends on how the loss is noticed.
    const long rc = report->GetReportData(23, buffer, nullptr, 0);
    EXPECT_TRUE(rc == vmresult::kNotConnected || rc == vmresult::kDisconnected || rc == vmresult::kTimeout) << rc;
    // By now the loss has to be known, so a time-out no longer counts as a valid result, as it did
    // for the interrupted transfer.
    const long next = utility->SetLine_OnLine(0, 23);
    EXPECT_TRUE(next == vmresult::kNotConnected || next == vmresult::kDisconnected) << next;
}

TEST_F(enginesFailures, LinkLostWhereAnAnswerIsDue) {
    // Takes the place of the simulator's handler for this command: the unit receives it and closes
    // the session without answering.
    sim.setHandler(pa::OffLine, [](unitsim::Session& s, const unitsim::Packet&) { s.close(); });
    const long rc = utility->SetLine_OffLine(CVMCmdOfLn::OffLine, 1, 0, 23, 1500);
    // kTimeout is not accepted: the wait for the answer has to end because the link closed, not
    // because the time ran out.
    EXPECT_TRUE(rc == vmresult::kNotConnected || rc == vmresult::kDisconnected) << rc;
}

}  // namespace
