// The fetches of the unit's trace buffer, error log and mailbox address
// list over loopback TCP against the simulated unit: the bytes arrive whole,
// an empty buffer is no error, a refusal is a failure, and a size no trace
// buffer can have is a failure, or an empty error log.
#include "console/trace/trace_fetch.h"
#include "console/trace/trace_utility.h"
#include "tests/core/transport/fixture.h"
#include "tools/unitsim/handlers_tracelist.h"

#include "core/foundation/coretext.h"

namespace {

using transport_test::Bytes;
namespace trace = radurad::trace;

class console_trace_Fetch : public transport_test::TransportTest {
protected:
    void SetUp() override {
        TransportTest::SetUp();
        if (HasFatalFailure()) return;
        unit = unitsim::installTraceListHandlers(sim);
    }
    std::shared_ptr<unitsim::TraceUnit> unit;
};

TEST_F(console_trace_Fetch, TraceErrorLogAndMailboxListArriveWhole) {
    connect();
    Bytes bytes;
    std::vector<uint32_t> announced;
    const trace::BlockStart start = [&](uint32_t size) { announced.push_back(size); };
    ASSERT_EQ(trace::ReadTraceLog(*engine, bytes, start), vmresult::kOk);
    EXPECT_EQ(bytes, unitsim::sampleTraceBuffer());
    ASSERT_EQ(trace::ReadErrorLog(*engine, bytes, start), vmresult::kOk);
    EXPECT_EQ(bytes, unitsim::sampleErrorLog());
    ASSERT_EQ(trace::ReadMailboxAddressList(*engine, bytes, start), vmresult::kOk);
    EXPECT_EQ(trace::DecodeMailboxAddressList(bytes), (std::vector<std::string>{"201", "202", "203"}));
    EXPECT_EQ(announced, (std::vector<uint32_t>{static_cast<uint32_t>(unitsim::sampleTraceBuffer().size()),
                                                static_cast<uint32_t>(unitsim::sampleErrorLog().size()), 9u}));
    std::vector<uint32_t> kinds;
    unit->with([&](unitsim::TraceState& st) { kinds = st.kinds; });
    EXPECT_EQ(kinds, (std::vector<uint32_t>{0, 1}));
}

TEST_F(console_trace_Fetch, EmptyRefusedAndOversizedAnswers) {
    connect();
    Bytes bytes = {1, 2, 3};
    unit->with([](unitsim::TraceState& st) { st.traceBuffer.clear(); });
    EXPECT_EQ(trace::ReadTraceLog(*engine, bytes), vmresult::kOk);
    EXPECT_TRUE(bytes.empty());

    unit->with([](unitsim::TraceState& st) { st.refusal = 9; });
    bytes = {1};
    EXPECT_NE(trace::ReadErrorLog(*engine, bytes), vmresult::kOk);
    EXPECT_TRUE(bytes.empty());

    // A unit that announces more than any trace buffer holds is not asked
    // for the bytes.
    sim.setHandler(unitsim::pa::Trace, [](unitsim::Session& s, const unitsim::Packet&) {
        s.offerBlock(Bytes(64, 0), false, {}, trace::kMaxTraceBlock + 1);
    });
    EXPECT_EQ(trace::ReadTraceLog(*engine, bytes), vmresult::kException) << "no memory for it";
    EXPECT_TRUE(bytes.empty());
    // The error log without room for it is an empty log, and said so.
    bytes = {1};
    bool noMemory = false;
    EXPECT_EQ(trace::ReadErrorLog(*engine, bytes, {}, &noMemory), vmresult::kOk);
    EXPECT_TRUE(noMemory);
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
