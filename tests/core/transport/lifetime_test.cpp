// The engine's life end racing its own threads: released at once after a
// disconnect, or while the connection-lost thread is still closing a link
// the unit dropped. Every thread must be joined, none left running on freed
// memory (the sanitizer builds catch a use after free here).
#include "tests/core/transport/fixture.h"

#include <string>

namespace transport_test {
namespace {

class transportLifetime : public TransportTest {
protected:
    // A new engine bound to the core; the caller holds its only reference.
    SPtr<CTransportEngine> makeEngine() {
        auto made = SPtr<CTransportEngine>::Adopt(new CTransportEngine());
        made->SetOstrell(core.get());
        return made;
    }

    // Runs `round` `rounds` times while watching standard error: an engine
    // that had to leave one of its threads running says so there.
    void runRounds(int rounds, const std::function<void(int)>& round) {
        engine.Reset();
        ASSERT_TRUE(threadsBackTo(baseline - 1));
        const int before = threadCount();
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < rounds && !HasFatalFailure(); ++i) {
            SCOPED_TRACE("round " + std::to_string(i));
            round(i);
        }
        const std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(errors.find("did not stop"), std::string::npos) << errors;
        EXPECT_TRUE(threadsBackTo(before)) << "an engine thread outlived its engine";
        EXPECT_TRUE(sim.waitForOpenSessions(0, 3000ms));
    }
};

TEST_F(transportLifetime, ReleasedAtOnceAfterDisconnect) {
    runRounds(25, [&](int) {
        SPtr<CTransportEngine> own = makeEngine();
        ASSERT_EQ(own->Connect(&params), 0) << own->GetLastConnectError().c_str();
        EXPECT_EQ(own->Disconnect(0), 0);
        own.Reset();
    });
}

TEST_F(transportLifetime, ReleasedWhileTheLinkIsLost) {
    // The unit drops the link and the client lets go of the engine at once,
    // with or without a disconnect of its own, at a different moment of the
    // connection-lost thread's work in every round.
    runRounds(24, [&](int i) {
        SPtr<CTransportEngine> own = makeEngine();
        ASSERT_EQ(own->Connect(&params), 0) << own->GetLastConnectError().c_str();
        ASSERT_TRUE(sim.waitForOpenSessions(1, 2000ms));
        ASSERT_EQ(sim.dropConnections(), 1u);
        std::this_thread::sleep_for(std::chrono::microseconds(250 * (i % 8)));
        if (i % 2) own->Disconnect(0);
        own.Reset();
    });
}

}  // namespace
}  // namespace transport_test
