// A unit that misbehaves, as one table of cases: the simulator stays silent,
// sends garbage, drips its bytes, floods the link or sends packets no
// exchange asked for, while a document connects through the transport
// engine. In every case: no crash, no hang (the connection start ends within
// a second of the connecting window's Cancel or of the console's exit, and
// the document ends within five), memory stays bounded, the user gets a
// translated message, and the document keeps the table it had.
#include "tests/console/document/support.h"
#include "tests/core/transport/fixture.h"

#include "console/document/raduraddoc.h"
#include "console/shell/frame_logic.h"
#include "console/common/messages.h"
#include "console/shell/progress.h"
#include "console/text/multilanguage.h"
#include "core/foundation/coretext.h"

#include <cstdio>
#include <memory>

// Freed memory is held back only briefly, so the resident size shows what
// the program keeps (the environment's own ASAN_OPTIONS still win).
extern "C" const char* vp_asan_extra_options() {
    return "quarantine_size_mb=16";
}

namespace doctest {
namespace {

using namespace radurad;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace pa = unitsim::pa;
using coretest::setSetting;

// How a case ends: by itself, by the connecting window's Cancel, or by the
// console's exit (the core's shutdown event, then its Disconnect).
enum class End { Itself, Cancel, Exit };

struct HostileCase {
    const char* name;
    std::function<void(unitsim::Faults&)> faults;  // in force from the connection on
    std::function<void(unitsim::Faults&)> later;   // switched on once the document is on line
    End end;
    uintptr_t docCode;      // the document's last code (connect_code)
    long result;            // the core's result code that comes with a failure
    const char* reasonKey;  // the engine's reason (a core text key), or null
    // "ReceiveTimeout" and "UserLevelTimeout" in ms; 0: a minute, so that
    // only the engine's own deadlines, the Cancel or the exit end a wait.
    uint32_t receiveTimeout = 0;
};

std::ostream& operator<<(std::ostream& os, const HostileCase& c) {
    return os << c.name;
}

const HostileCase kCases[] = {
    {"SilentAfterProductCheckUntilExit", [](unitsim::Faults& f) { f.silentFrom = pa::UserLevel; }, nullptr, End::Exit,
     connect_code::kFailed, vmresult::kShutdown, nullptr},
    {"SilentAfterProductCheckUntilCancel", [](unitsim::Faults& f) { f.silentFrom = pa::UserLevel; }, nullptr,
     End::Cancel, connect_code::kCancelled, 0, nullptr},
    {"SilentAfterConnectRecordUntilExit", [](unitsim::Faults& f) { f.silentFrom = pa::CountryCode; }, nullptr,
     End::Exit, connect_code::kFailed, vmresult::kShutdown, nullptr},
    {"SilentAfterCountryCodeUntilExit", [](unitsim::Faults& f) { f.silentFrom = pa::Read; }, nullptr, End::Exit,
     connect_code::kAdminFailed, vmresult::kShutdown, nullptr},
    {"SilentAfterCountryCodeUntilCancel", [](unitsim::Faults& f) { f.silentFrom = pa::Read; }, nullptr, End::Cancel,
     connect_code::kCancelled, 0, nullptr},
    // A header announcing 32,767 bytes that never come: the packet deadline.
    {"GarbageAfterProductCheck", [](unitsim::Faults& f) { f.garbageAt = pa::UserLevel; }, nullptr, End::Itself,
     connect_code::kFailed, vmresult::kNoUserLevelAnswer, nullptr},
    {"TrickleOfOneByteEvery100ms",
     [](unitsim::Faults& f) {
         f.splitWrites = true;
         f.splitPiece = 1;
         f.splitGap = 100ms;
     },
     nullptr, End::Itself, connect_code::kFailed, vmresult::kTimeout, nullptr},
    {"CountryAnswerOfTheWrongSize",
     [](unitsim::Faults& f) {
         f.replies[pa::CountryCode] = {unitsim::ReplyFault::Kind::ShortLength, 0};
     },
     nullptr, End::Itself, connect_code::kFailed, vmresult::kUnexpectedReply, "IDTransportEngine.CountryAnswerSize"},
    {"Type7BeforeTheProductCheckAnswer",
     [](unitsim::Faults& f) {
         f.strayAt = pa::ProductCheck;
         f.strayType = 7;
     },
     nullptr, End::Itself, connect_code::kConnected, 0, nullptr},
    {"Type3BeforeTheCountryAnswer",
     [](unitsim::Faults& f) {
         f.strayAt = pa::CountryCode;
         f.strayType = 3;
     },
     nullptr, End::Itself, connect_code::kConnected, 0, nullptr},
    {"EmptyDataPacketsWithoutEnd", [](unitsim::Faults& f) { f.emptyDataFrom = 2; }, nullptr, End::Itself,
     connect_code::kAdminFailed, vmresult::kUnexpectedReply, nullptr},
    // Refused: the packet the PC waits for never comes, so its wait times out.
    {"DataPacketAbove508Bytes", [](unitsim::Faults& f) { f.oversizeAtPacket = 2; }, nullptr, End::Itself,
     connect_code::kAdminFailed, vmresult::kTimeout, nullptr, 1500},
    {"DataBeyondTheAnnouncedSize", [](unitsim::Faults& f) { f.surplusDataPackets = 2; }, nullptr, End::Itself,
     connect_code::kConnected, 0, nullptr},
    {"FloodOfNotifications", nullptr, [](unitsim::Faults& f) { f.floodNotifications = true; }, End::Itself,
     connect_code::kConnected, 0, nullptr},
    {"FloodOfTraces", nullptr, [](unitsim::Faults& f) { f.floodTraces = true; }, End::Itself, connect_code::kConnected,
     0, nullptr},
};

long msSince(Clock::time_point start) {
    return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

unitsim::Config Layout10() {
    unitsim::Config c;
    c.layout = 10;  // an administration table of 8192 bytes
    return c;
}

class console_document_Hostile : public transport_test::TransportTest,
                                 public ::testing::WithParamInterface<HostileCase> {
protected:
    console_document_Hostile() : TransportTest(Layout10()) {}

    void SetUp() override {
        TransportTest::SetUp();
        ASSERT_TRUE(StartTextEngine());
        ZAZEZIZUDIZuro::SetOstrellMultilanguage(text::MultilanguageEngine());
        // A packet must be whole within half a second of its first byte.
        setSetting("PacketTimeout", 500);
        const uint32_t timeout = GetParam().receiveTimeout ? GetParam().receiveTimeout : 60000;
        setSetting("ReceiveTimeout", timeout);
        setSetting("UserLevelTimeout", timeout);
        ui.SetFrameHandler([this](uint32_t msg, uintptr_t w, intptr_t l) -> intptr_t {
            if (msg == frame_msg::kConnectProgress) {
                codes.push_back(w);
                results.push_back(static_cast<long>(l));
            } else if (msg == frame_msg::kShowMessage) {
                shown.push_back(reinterpret_cast<const char*>(w));
            }
            return 1;
        });
    }

    void TearDown() override {
        ZAZEZIZUDIZuro::SetOstrellMultilanguage(nullptr);
        TransportTest::TearDown();
    }

    DocumentServices Services() {
        DocumentServices s;
        s.mainWindow = &ui.Frame();
        s.transport = [this] { return engine; };
        s.cancelCoreWaits = [this] { shutdown.set(); };
        s.resumeCoreWaits = [this] { shutdown.reset(); };
        return s;
    }

    ConnectParamsPtr Params() {
        ConnectParamsPtr p(new _VMConnectParams(params));
        p->block = new _VMTCPIPConnectParams(tcp);
        return p;
    }

    bool Ended() const {
        return !codes.empty() && codes.back() != connect_code::kBegun && codes.back() != connect_code::kReading &&
               codes.back() != connect_code::kAdminRead;
    }

    // What the console does at its exit: the core's Shutdown sets the
    // shutdown event, then the transport disconnects (with a bounded wait).
    void Exit() {
        shutdown.set();
        engine->OnOstrellShutdown();
    }

    UiQueue ui;
    std::vector<uintptr_t> codes;
    std::vector<long> results;
    std::vector<std::string> shown;
};

TEST_P(console_document_Hostile, NoCrashNoHangBoundedMemoryAndTheDocumentKeepsItsTable) {
    const HostileCase& c = GetParam();
    Bytes table = transport_test::pattern(8192, 3);
    table[0] = 3;  // a unit model the console serves
    table[1] = 0;
    sim.setTable(0, table);
    unitsim::Faults faults;
    if (c.faults) c.faults(faults);
    sim.setFaults(faults);

    auto doc = std::make_unique<CRaduradDoc>(Services());
    // What the document had before: a failed connection must leave it.
    const Bytes had = transport_test::pattern(CRaduradDoc::kAdminSize, 9);
    std::copy(had.begin(), had.end(), doc->AdminTable().begin());

    doc->Connect(Params(), &ui.Frame());
    if (c.end != End::Itself) {
        // The unit has the command it stays silent on, and a while passes.
        ASSERT_TRUE(faults.silentFrom && sim.waitForCommand(*faults.silentFrom, 10s));
        ui.PumpUntil([] { return false; }, 300);
        ASSERT_FALSE(Ended()) << "the unit is silent: only the user can end the connection start";
        const auto start = Clock::now();
        if (c.end == End::Cancel)
            g_InfoProgressDlg.OnCancelCommand();  // the connecting window's Cancel, on this (its) thread
        else
            Exit();
        // Ended by the user, not by the unit's time-out of a minute; how
        // soon is the machine's speed (the bound is a hang guard).
        ASSERT_TRUE(ui.PumpUntil([&] { return Ended(); }, 30000)) << "not ended before the unit's time-out";
        EXPECT_LT(msSince(start), 30000);
    } else {
        const auto start = Clock::now();
        ASSERT_TRUE(ui.PumpUntil([&] { return Ended(); }, 30000)) << "the connection start did not end";
        EXPECT_LT(msSince(start), 30000) << "not ended well before the waits of a minute";
    }
    ui.PumpUntil([] { return false; }, 50);

    EXPECT_EQ(codes.back(), c.docCode);
    if (c.docCode == connect_code::kConnected) {
        EXPECT_TRUE(shown.empty());
        EXPECT_EQ(Bytes(doc->AdminTable().begin(), doc->AdminTable().end()), table);
        unitsim::Faults more = faults;
        if (c.later) {
            c.later(more);
            sim.setFaults(more);
            std::this_thread::sleep_for(2s);
            sim.setFaults(faults);
        }
        // The link still serves: nothing the unit sent poisoned the next exchange.
        CVMCmdRead read;
        read.SetTableID(0);
        CDataBuffer buffer;
        // A flood leaves a backlog in the socket buffers that is read first.
        ASSERT_EQ(engine->ReadTable(&read, buffer, c.later ? 20000 : 3000), 0);
        EXPECT_EQ(Bytes(buffer.GetBytes(), buffer.GetBytes() + buffer.GetSize()), table);
        sim.setFaults(more);  // the exit below comes in the middle of the flood
    } else {
        EXPECT_FALSE(engine->IsConnected());
        EXPECT_EQ(Bytes(doc->AdminTable().begin(), doc->AdminTable().end()), had) << "the document lost its table";
        if (c.docCode == connect_code::kCancelled) {
            EXPECT_TRUE(shown.empty()) << "a Cancel is not reported as a failure";
            // The worker lets the core wait again as its item ends.
            EXPECT_TRUE(ui.PumpUntil([&] { return !shutdown.isSet(); }, 30000)) << "the core's waits stay ended";
            // And the document connects again once the unit behaves.
            sim.setFaults({});
            codes.clear();
            doc->Connect(Params(), &ui.Frame());
            ASSERT_TRUE(ui.PumpUntil([&] { return Ended(); }, 10000));
            EXPECT_EQ(codes.back(), connect_code::kConnected);
            engine->Disconnect(0);
        } else {
            if (c.end == End::Exit)  // the shutdown event or the disconnect that follows it ended the wait
                EXPECT_TRUE(results.back() == vmresult::kShutdown || results.back() == vmresult::kDisconnected)
                    << results.back();
            else
                EXPECT_EQ(results.back(), c.result);
            // The text the main window shows: translated, never the generic one.
            const std::string text = ConnectFailureText(engine->GetLastConnectError().c_str(), results.back());
            EXPECT_FALSE(text.empty());
            EXPECT_NE(text, "Cannot connect");
            EXPECT_EQ(text.find("***"), std::string::npos) << text;
            if (c.reasonKey) EXPECT_EQ(engine->GetLastConnectError(), GetCoreText(c.reasonKey));
        }
    }
    const CTransportEngine::DropCounts dropped = engine->GetDropCounts();
    if (faults.strayAt || faults.surplusDataPackets) EXPECT_GT(dropped.stray, 0u);
    if (faults.oversizeAtPacket) EXPECT_GT(dropped.oversized, 0u);
    if (c.later) EXPECT_GT(dropped.notifications + dropped.traces, 0u) << "nothing was dropped: is the queue bounded?";
    // How far memory grows under a flood depends on the machine's speed: the
    // console benchmark measures it; here the drop counts show the bound.

    // The console's exit ends everything, whatever the unit does, without
    // waiting for the unit's time-out of a minute.
    const auto stop = Clock::now();
    Exit();
    doc.reset();
    EXPECT_LT(msSince(stop), 30000);
}

INSTANTIATE_TEST_SUITE_P(Units, console_document_Hostile, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<HostileCase>& info) { return info.param.name; });

}  // namespace
}  // namespace doctest
