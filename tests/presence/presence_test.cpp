/*
 * Tests how the presence program finds out whether the backup program runs and what it records.
 * The backup program is played by this process, which holds the named mutex of that program's
 * instance. Some tests call the functions directly; others start the real binary and compare its
 * exit code with the values it left in the registry. The binary has to see the same registry as
 * the test, so the private home is set up before either is used.
 */
#include "presence/presence.h"

#include "platform/process.h"
#include "platform/registry.h"
#include "platform/sync.h"
#include "tests/support/private_home.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using platform::RegKey;
using platform::RegResult;
using platform::RegRoot;

// Each test begins with the presence key there but without values, and removes it at the end.
class PresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        test_support::UsePrivateHome();
        // Deleting first clears values left by an earlier run; the open with true then creates the
        // key anew.
        RegKey::deleteKey(RegRoot::CurrentUser, gantrel::kPresenceKey);
        RegKey key;
        ASSERT_EQ(RegKey::open(RegRoot::CurrentUser, gantrel::kPresenceKey, key, true), RegResult::Ok);
    }
    void TearDown() override { RegKey::deleteKey(RegRoot::CurrentUser, gantrel::kPresenceKey); }

    // Gives nullopt for a missing key as well as a missing value, so a test can tell "never
    // written" from a recorded 0.
    static std::optional<uint32_t> value(const char* name) {
        RegKey key;
        uint32_t v = 0;
        if (RegKey::open(RegRoot::CurrentUser, gantrel::kPresenceKey, key) != RegResult::Ok ||
            key.getDword(name, v) != RegResult::Ok)
            return std::nullopt;
        return v;
    }

    // Runs the real binary to its end, for at most 20 s. A failed start or a time-out is reported
    // here, so callers only compare the exit code.
    static int runReporter(const std::vector<std::string>& args) {
        const platform::ProcessResult r = platform::runProcess(GANTREL_BIN, args, 20000);
        EXPECT_TRUE(r.started);
        EXPECT_FALSE(r.timedOut);
        return r.exitCode;
    }
};

TEST_F(PresenceTest, CheckVistaModeNeedsTheExactSingleArgument) {
    struct Case {
        std::vector<std::string> args;
        gantrel::Mode mode;
    };
    // Other case, a trailing space, a second argument or a leading slash all fall back to the
    // presence mode.
    const Case cases[] = {
        {{}, gantrel::Mode::Presence},
        {{"CheckVista"}, gantrel::Mode::CheckVista},
        {{"checkvista"}, gantrel::Mode::Presence},
        {{"CheckVista "}, gantrel::Mode::Presence},
        {{"CheckVista", "x"}, gantrel::Mode::Presence},
        {{"/CheckVista"}, gantrel::Mode::Presence},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gantrel::ModeFromArguments(c.args), c.mode) << (c.args.empty() ? "" : c.args[0]);
}

TEST_F(PresenceTest, TheBackupProgramIsSeenWhileItsLockIsHeld) {
    EXPECT_FALSE(gantrel::BackupProgramRuns());
    {
        // Held by the same thread that then asks, so the check must report a held lock even to its
        // owner.
        platform::NamedMutex lock(gantrel::kBackupInstanceName);
        ASSERT_TRUE(lock.lock(1000));
        EXPECT_TRUE(gantrel::BackupProgramRuns());
        lock.unlock();
        // The lock file stays behind; only a held lock counts.
        EXPECT_FALSE(gantrel::BackupProgramRuns());
    }
    // A lock of another name is not the backup program's.
    platform::NamedMutex other("QM-ESQ 2.0 Quenbrook2");
    ASSERT_TRUE(other.lock(1000));
    EXPECT_FALSE(gantrel::BackupProgramRuns());
    other.unlock();
}

TEST_F(PresenceTest, TheProgramRecordsBothAnswersAndReturnsThem) {
    EXPECT_EQ(runReporter({}), 0);
    // A recorded 0, not an absent value: the negative answer is written too.
    EXPECT_EQ(value(gantrel::kValueIsGantrel), 0u);

    platform::NamedMutex lock(gantrel::kBackupInstanceName);
    ASSERT_TRUE(lock.lock(1000));
    EXPECT_EQ(runReporter({}), 1);
    EXPECT_EQ(value(gantrel::kValueIsGantrel), 1u);

    // Another spelling runs the presence mode too.
    EXPECT_EQ(runReporter({"checkvista"}), 1);
    // The lower-case spelling has not written the other value, so it really ran as presence mode.
    EXPECT_FALSE(value(gantrel::kValueIsWinVista).has_value());

    // CheckVista records the data layout; the exit code stays the presence answer.
    EXPECT_EQ(runReporter({"CheckVista"}), 1);
    EXPECT_EQ(value(gantrel::kValueIsWinVista), 1u);
    lock.unlock();
    // The lock is free now, so the exit code is 0, while the stored value stays 1 from the last
    // presence run.
    EXPECT_EQ(runReporter({"CheckVista"}), 0);
    EXPECT_EQ(value(gantrel::kValueIsGantrel), 1u) << "CheckVista leaves IsGantrel alone";
}

TEST_F(PresenceTest, WithoutTheKeyNothingIsWrittenAndTheAnswerStillComesBack) {
    // Undoes what SetUp created, so the program meets a registry without its key.
    RegKey::deleteKey(RegRoot::CurrentUser, gantrel::kPresenceKey);
    platform::NamedMutex lock(gantrel::kBackupInstanceName);
    ASSERT_TRUE(lock.lock(1000));
    EXPECT_EQ(runReporter({}), 1);
    RegKey key;
    // Opened without the create flag, so this shows whether the program made the key itself.
    EXPECT_EQ(RegKey::open(RegRoot::CurrentUser, gantrel::kPresenceKey, key), RegResult::NotFound);
    lock.unlock();
}

}  // namespace
