// The utility engine's line, system and backup operations against the
// simulated unit.

#include "fixture.h"

#include "core/codec/records.h"
#include "core/foundation/coretext.h"
#include "platform/files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>

using namespace engines_test;
namespace pa = unitsim::pa;
namespace ap = unitsim::ap;

namespace {

// The class adds nothing to EngineTest; it only groups the line tests. They arrange and inspect
// the simulated unit through state(), which runs a callback on its MaintenanceState, and check the
// traffic through commands().
class enginesUtilityLines : public EngineTest {};

TEST_F(enginesUtilityLines, GetLineStatusReadsTheAnnouncedPorts) {
    state([](unitsim::MaintenanceState& st) {
        // The remainder gives neighbouring ports different values, so an answer shifted by one
        // port shows up: port 5 reads 5, port 11 wraps to 0 and port 23 reads 1.
        for (size_t p = 0; p < 24; ++p) st.lineStatus[p] = static_cast<uint8_t>(p % 11);
    });
    struct Case {
        unsigned char first, last;
        std::vector<uint32_t> sent;
    };
    for (const Case& c : {Case{0, 23, {pa::LineMonitor, 0, 23}}, Case{5, 5, {pa::LineMonitor, 5, 5}}}) {
        SCOPED_TRACE(testing::Message() << int(c.first) << "-" << int(c.last));
        sim.clearTranscript();
        LINE_STATUS out[24];
        // 0xEE is neither a port number (0 to 23) nor one of the statuses set above (0 to 10), so
        // an entry the call did not write stays recognisable.
        std::memset(out, 0xEE, sizeof out);
        ASSERT_EQ(utility->GetLineStatus(out, c.first, c.last), 0);
        EXPECT_EQ(commands().front(), c.sent);
        // Both ends of the range belong to it: 5 to 5 is one port, 0 to 23 is 24.
        const int count = c.last - c.first + 1;
        for (int i = 0; i < count; ++i) {
            EXPECT_EQ(out[i].port, c.first + i);
            EXPECT_EQ(out[i].status, (c.first + i) % 11);
        }
        // The full range fills the array, so out[24] would lie outside it; only the shorter case
        // has an untouched entry to look at.
        if (count < 24) {
            EXPECT_EQ(out[count].port, 0xEE) << "written past the ports asked for";
        }
    }
}

// A line taken off line is reported off line (6) until it is put back on
// line, whatever it did before; the other lines report as they were.
TEST_F(enginesUtilityLines, LinesTakenOffLineAreReportedOffLine) {
    // All ports start at 0, so a 6 read later can only come from the off-line command.
    state([](unitsim::MaintenanceState& st) { st.lineStatus.fill(0); });
    auto status = [&](unsigned char port) {
        LINE_STATUS out[24];
        // This is EXPECT because the lambda returns a value, and the fatal ASSERT macros work only
        // in functions that return void.
        EXPECT_EQ(utility->GetLineStatus(out, 0, 23), 0);
        return out[port].status;
    };
    ASSERT_EQ(utility->SetLine_OffLine(CVMCmdOfLn::OffLine, 1, 3, 4, 30000), 0);
    EXPECT_EQ(status(3), 6);
    EXPECT_EQ(status(4), 6);
    // Port 5 lies just past the range 3 to 4 and shows that the range is not taken one port too
    // far.
    EXPECT_EQ(status(5), 0);
    ASSERT_EQ(utility->SetLine_OnLine(3, 4), 0);
    EXPECT_EQ(status(3), 0);
    EXPECT_EQ(status(4), 0);
}

TEST_F(enginesUtilityLines, ReversedPortRangeIsRefusedWithoutTraffic) {
    LINE_STATUS out[24];
    EXPECT_EQ(utility->GetLineStatus(out, 6, 5), vmresult::kRefused);
    EXPECT_EQ(utility->SetLine_OnLine(6, 5), vmresult::kRefused);
    // The transcript is not cleared between the two calls, so this covers both: the range is
    // checked before anything is sent.
    EXPECT_TRUE(commands().empty());
}

TEST_F(enginesUtilityLines, LineStatusIsReadByThePortCountWhateverTheUnitAnnounces) {
    // Two bytes a port are read whatever data word the RETURN_OK carries;
    // more bytes than that end in 10, fewer in the transfer's time-out, and
    // nothing is written past the ports asked for. The next exchange gets
    // its own answer every time.
    state([](unitsim::MaintenanceState& st) {
        for (size_t p = 0; p < 24; ++p) st.lineStatus[p] = static_cast<uint8_t>(p % 11);
    });
    struct Case {
        const char* name;
        unsigned char first, last;
        // An empty value leaves the data word alone. That differs from 0, which the first case
        // announces explicitly.
        std::optional<uint32_t> announced;
        uint32_t sentSize;  // 0: two bytes a port
        long result;
    };
    // The right length is two bytes a port: 48 for ports 0 to 23, 4 for ports 2 to 3, 2 for a
    // single port. Thus 10 bytes are too many for port 2, 20 are too few for all 24, and a data
    // word of 2 is wrong for ports 2 to 3 but does no harm.
    const std::vector<Case> cases = {
        {"data word 0", 0, 23, 0u, 0, vmresult::kOk},
        {"data word too large", 5, 5, 1000u, 0, vmresult::kOk},
        {"data word of another port count", 2, 3, 2u, 0, vmresult::kOk},
        {"more bytes than the ports", 2, 2, std::nullopt, 10, vmresult::kUnexpectedReply},
        {"more bytes, data word right", 2, 2, 2u, 10, vmresult::kUnexpectedReply},
        {"fewer bytes than the ports", 0, 23, std::nullopt, 20, vmresult::kTimeout},
        {"fewer bytes, data word right", 0, 23, 48u, 20, vmresult::kTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state([&](unitsim::MaintenanceState& st) {
            st.announcedSize = c.announced;
            st.lineStatusSizeOverride = c.sentSize;
        });
        // One entry more than the unit has ports, so that out[count] stays inside the array for
        // the full range, where count is 24.
        LINE_STATUS out[25];
        std::memset(out, 0xEE, sizeof out);
        EXPECT_EQ(utility->GetLineStatus(out, c.first, c.last), c.result);
        const int count = c.last - c.first + 1;
        if (c.result == vmresult::kOk) {
            for (int i = 0; i < count; ++i) {
                EXPECT_EQ(out[i].port, c.first + i);
                EXPECT_EQ(out[i].status, (c.first + i) % 11);
            }
        }
        // Checked outside the success branch on purpose: a failed read must not write past the
        // range either.
        EXPECT_EQ(out[count].port, 0xEE) << "written past the ports asked for";
        // The overrides go before the follow-up calls, so a failure there can only come from what
        // the previous exchange left behind.
        state([](unitsim::MaintenanceState& st) {
            st.announcedSize.reset();
            st.lineStatusSizeOverride = 0;
        });
        // Bytes of a too long or too short answer still waiting in the queue would be taken as the
        // reply to one of these two calls.
        EXPECT_EQ(utility->SetLine_OnLine(0, 23), 0);
        EXPECT_EQ(utility->GetLineStatus(out, 0, 1), 0);
        EXPECT_EQ(out[1].port, 1);
    }
}

TEST_F(enginesUtilityLines, OnAndOffLineCommandsAndRefusals) {
    struct Case {
        const char* name;
        std::function<long(CUtilityEngine&)> run;
        std::vector<uint32_t> sent;
    };
    // The full range 0 to 23 goes out as kAll twice, any smaller one as its port numbers. The
    // off-line command carries its second argument, the cancel does not, and the 30000 appears in
    // none of the commands.
    const std::vector<Case> cases = {
        {"on-line all", [](CUtilityEngine& u) { return u.SetLine_OnLine(0, 23); }, {pa::OnLine, kAll, kAll}},
        {"on-line one", [](CUtilityEngine& u) { return u.SetLine_OnLine(4, 4); }, {pa::OnLine, 4, 4}},
        {"off-line all",
         [](CUtilityEngine& u) { return u.SetLine_OffLine(CVMCmdOfLn::OffLine, 1, 0, 23, 30000); },
         {pa::OffLine, 1, kAll, kAll}},
        {"off-line cancel",
         [](CUtilityEngine& u) { return u.SetLine_OffLine(CVMCmdOfLn::Cancel, 0, 3, 7, 30000); },
         {pa::OffLineCancel, 3, 7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal set at the end of the previous round would otherwise still hold for this
        // case.
        state([](unitsim::MaintenanceState& st) { st.lineRefusal.reset(); });
        sim.clearTranscript();
        EXPECT_EQ(c.run(*utility), 0);
        // The whole list is compared, so an accepted line command is exactly one command with
        // nothing after it.
        EXPECT_EQ(commands(), std::vector<std::vector<uint32_t>>{c.sent});
        state([](unitsim::MaintenanceState& st) { st.lineRefusal = 3; });
        // A refusal by the unit gives kUnitNG. This differs from kRefused, which a reversed port
        // range gets without any traffic.
        EXPECT_EQ(c.run(*utility), vmresult::kUnitNG);
    }
    // This depends on the order of the cases: both on-line cases run before the off-line one, and
    // the cancel after it names only ports 3 to 7, so port 0 is still off line here.
    EXPECT_TRUE(state([](unitsim::MaintenanceState& st) { return st.offline[0]; })) << "the off-line step took";
}

// SaveLineStatus reads the status of the ports into a block, and RestoreLineStatus walks that
// block. Ports saved as 6 were already off line and are skipped; any other status, such as the 2
// of port 9, gets an on-line command.
TEST_F(enginesUtilityLines, RestoreBringsBackEveryPortNotMarkedSix) {
    state([](unitsim::MaintenanceState& st) {
        st.lineStatus[0] = 6;
        st.lineStatus[1] = 6;
        st.lineStatus[9] = 2;
    });
    _VMHandle* saved = nullptr;
    ASSERT_EQ(utility->SaveLineStatus(&saved), 0);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(CUtilityEngine::GetSavedLines(saved)[9].status, 2);
    // Drops the commands of the save itself, so that the comparison below sees only those of the
    // restore.
    sim.clearTranscript();
    ASSERT_EQ(utility->RestoreLineStatus(saved), 0);  // frees the handle (the sanitizer build checks)
    std::vector<std::vector<uint32_t>> expected;
    // Each port gets its own command with equal ends instead of one joined range. Ports 0 and 1
    // are marked 6, which leaves 22 commands for ports 2 to 23.
    for (uint32_t p = 2; p < 24; ++p) expected.push_back({pa::OnLine, p, p});
    EXPECT_EQ(commands(), expected);
}

// The restore frees the handle only when it succeeds. After a failure the caller still owns it and
// must delete it, or may try again.
TEST_F(enginesUtilityLines, FailedRestoreKeepsTheHandleAndNullHandlesAreRefused) {
    _VMHandle* saved = nullptr;
    ASSERT_EQ(utility->SaveLineStatus(&saved), 0);
    state([](unitsim::MaintenanceState& st) { st.lineRefusal = 1; });
    EXPECT_EQ(utility->RestoreLineStatus(saved), vmresult::kUnitNG);
    utility->DeleteSavedLineStatus(saved);  // still the caller's
    // Null must do no harm here, so clean-up code needs no check of its own; saving and restoring
    // refuse it instead.
    utility->DeleteSavedLineStatus(nullptr);
    EXPECT_EQ(utility->SaveLineStatus(nullptr), vmresult::kRefused);
    EXPECT_EQ(utility->RestoreLineStatus(nullptr), vmresult::kRefused);
}

// The handle is set although the call fails, so a caller must delete it after an error too, or the
// block leaks.
TEST_F(enginesUtilityLines, SaveLineStatusHandsOverTheBlockEvenWhenTheReadFails) {
    sim.removeHandler(pa::LineMonitor);
    _VMHandle* saved = nullptr;
    EXPECT_EQ(utility->SaveLineStatus(&saved), vmresult::kUnexpectedReply);
    ASSERT_NE(saved, nullptr);
    utility->DeleteSavedLineStatus(saved);
}

// ---------------------------------------------------------------- system

struct InitCase {
    int layout;
    unsigned char recordVersion;
    // The version of the table the caller expects, which may differ from the layout of the unit;
    // the last case uses that.
    unsigned char admiVersion;
    // Bytes of the reset record that go out, chosen by the record's version: 12 for version 20, 8
    // for 10 and 11.
    uint32_t sentLength;
    long result;
};

class enginesUtilityInit : public EngineTest, public testing::WithParamInterface<InitCase> {
protected:
    enginesUtilityInit() : EngineTest(config()) {}
    // Static because its result is an argument of the base constructor, which runs before any
    // member of this class exists.
    static unitsim::Config config() {
        unitsim::Config c;
        c.layout = GetParam().layout;
        return c;
    }
};

TEST_P(enginesUtilityInit, WritesTheResetRecordResetsAndReadsTheTableBack) {
    const InitCase& c = GetParam();
    VMSystemResetRecord record{};
    // The bytes 0xA0 to 0xAB are all different, so the data received proves both the order and the
    // cut: an 8-byte record ends at 0xA7.
    for (int i = 0; i < 12; ++i) record.bytes[i] = static_cast<unsigned char>(0xA0 + i);
    record.version = c.recordVersion;
    auto admi = std::make_unique<_ADMIEX>();
    std::memset(admi->image, 0x5A, sizeof admi->image);
    admi->version = c.admiVersion;

    EXPECT_EQ(utility->InitializeSystem(&record, admi.get()), c.result);

    auto cmds = commands();
    ASSERT_GE(cmds.size(), 2u);
    EXPECT_EQ(cmds[0], (std::vector<uint32_t>{pa::Write, 0, 26, c.sentLength}));
    EXPECT_EQ(dataReceived(), Bytes(record.bytes, record.bytes + c.sentLength));
    // One reset is expected in the failing case as well. The wrong table size only shows in the
    // read after the reset, so an error from this call does not mean that the unit was left alone.
    EXPECT_EQ(state([](unitsim::MaintenanceState& st) { return st.resets; }), 1u);
    const Bytes table = *sim.table(0);
    if (c.result == 0) {
        EXPECT_EQ(Bytes(admi->image, admi->image + table.size()), table);
    } else {
        for (unsigned char b : admi->image) ASSERT_EQ(b, 0x5A) << "the table must stay untouched";
    }
}

INSTANTIATE_TEST_SUITE_P(engines, enginesUtilityInit,
                         testing::Values(InitCase{20, 20, 20, 12, 0}, InitCase{11, 11, 11, 8, 0},
                                         InitCase{10, 10, 10, 8, 0},
                                         // a 1.1 table expected, an 8,192-byte one read
                                         InitCase{10, 10, 11, 8, vmresult::kUnexpectedReply}),
                         [](const testing::TestParamInfo<InitCase>& info) {
                             // The table version has to be in the name: the last two cases share
                             // unit 10 and record 10, and googletest wants a unique name for each.
                             return "unit" + std::to_string(info.param.layout) + "_record" +
                                    std::to_string(info.param.recordVersion) + "_table" +
                                    std::to_string(info.param.admiVersion);
                         });

class enginesUtilitySystem : public EngineTest {
protected:
    enginesUtilitySystem() : EngineTest(config()) {}
    static unitsim::Config config() {
        unitsim::Config c;
        c.layout = 10;
        return c;
    }
};

// This overload takes records without a version field, so the pointer types alone settle the
// sizes: 8 record bytes and a table of kAdmiImageSize10 bytes.
TEST_F(enginesUtilitySystem, ConsoleFormOfInitializeSystemUsesTheLayout10Records) {
    sysrstclr record;
    for (int i = 0; i < 8; ++i) record.data[i] = static_cast<unsigned char>(i + 1);
    std::vector<unsigned char> table10(kAdmiImageSize10, 0);
    EXPECT_EQ(utility->InitializeSystem(&record, reinterpret_cast<admi_inf*>(table10.data())), 0);
    EXPECT_EQ(commands()[0], (std::vector<uint32_t>{pa::Write, 0, 26, 8}));
    EXPECT_EQ(dataReceived(), Bytes(record.data, record.data + 8));
    EXPECT_EQ(Bytes(table10.begin(), table10.end()), *sim.table(0));
}

TEST_F(enginesUtilitySystem, InitializeSystemStopsAtARefusedStep) {
    VMSystemResetRecord record{};
    record.version = 10;
    auto admi = std::make_unique<_ADMIEX>();
    admi->version = 10;
    // The write still succeeds, so the call fails at the second of its three steps.
    sim.removeHandler(pa::Reset);
    EXPECT_EQ(utility->InitializeSystem(&record, admi.get()), vmresult::kUnexpectedReply);
    EXPECT_EQ(commandCodes(), (std::vector<uint32_t>{pa::Write, pa::Reset})) << "no table read after the refusal";
    EXPECT_EQ(utility->InitializeSystem(nullptr, admi.get()), vmresult::kRefused);
}

TEST_F(enginesUtilitySystem, RebootAndItsCancellation) {
    VMEvent unused;
    EXPECT_EQ(utility->RebootSystem(1, unused), 0);
    // A data packet ahead of the cancel's answer is dropped.
    setFaults([](unitsim::Faults& f) {
        f.replies[pa::RebootCancel] = {unitsim::ReplyFault::Kind::DataPacketFirst, 0};
    });
    EXPECT_EQ(utility->CancelRebootSystem(), 0);
    EXPECT_EQ(commands(), (std::vector<std::vector<uint32_t>>{{pa::Reboot, 1}, {pa::RebootCancel, 0}}));
    sim.removeHandler(pa::Reboot);
    sim.removeHandler(pa::RebootCancel);
    EXPECT_EQ(utility->RebootSystem(1, unused), vmresult::kUnexpectedReply);
    EXPECT_EQ(utility->CancelRebootSystem(), vmresult::kUnexpectedReply);
}

// ---------------------------------------------------------------- backup

class enginesUtilityBackup : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The process id and the test name keep test processes running side by side out of each
        // other's directory.
        dir =
            std::filesystem::path(testing::TempDir()) / ("engines_backup_" + std::to_string(::getpid()) + "_" +
                                                         testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed clean-up cannot end the test
        // with an exception.
        std::filesystem::remove_all(dir, ec);
        EngineTest::TearDown();
    }
    std::filesystem::path dir;
};

// Puts four bytes together, lowest first: 83 00 00 00 gives 131. The cast to uint8_t matters where
// char is signed, since 0x83 would otherwise widen to 0xFFFFFF83. The caller must make sure that
// offset + 4 bytes exist.
uint32_t word(const std::string& s, size_t offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(s[offset + static_cast<size_t>(i)]);
    return v;
}

TEST_F(enginesUtilityBackup, ItemOfTheAnnouncedSizeIsWrittenWithItsBytes) {
    const Bytes item = pattern(1300, 3);  // three data packets, far more than 16 bytes
    CVMCmdMkBkup bcd;
    bcd.SetMailboxes("123");
    // The unit knows the item by the mailbox word as the command encodes it, while the header of
    // the file holds the plain number 123.
    state([&](unitsim::MaintenanceState& st) { st.backupItems[{4, 131, bcd.GetMailboxes()}] = item; });
    const std::string path = (dir / "item.bin").string();

    ASSERT_EQ(utility->SystemManuallyBackupRequest(path.c_str(), 4, 131, 123), 0);

    std::string file;
    ASSERT_TRUE(platform::readTextFile(path, file, 1 << 20));
    // The file is a header of four 32-bit words followed by the item, 16 + 1300 bytes here. The
    // check is fatal because word() reads without looking at the length.
    ASSERT_EQ(file.size(), 16 + item.size());
    EXPECT_EQ(word(file, 0), 4u);
    EXPECT_EQ(word(file, 4), 131u);
    EXPECT_EQ(word(file, 8), 123u);
    EXPECT_EQ(word(file, 12), item.size());
    EXPECT_EQ(Bytes(file.begin() + 16, file.end()), item);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // The lines go off line before the backup and come back only after the item has been fetched.
    EXPECT_EQ(commandCodes(), (std::vector<uint32_t>{pa::OffLine, pa::MakeBackup, pa::Ready, pa::OnLine}));
    EXPECT_EQ(commands()[1], (std::vector<uint32_t>{pa::MakeBackup, 4, 131, bcd.GetMailboxes()}));
}

// None of these errors puts the lines back on line, so a caller that gets one has to do that
// itself.
TEST_F(enginesUtilityBackup, FailuresLeaveTheLinesOffLineAndNoFile) {
    state([&](unitsim::MaintenanceState& st) { st.backupItems[{2, 0, kAll}] = pattern(600, 1); });
    const std::string path = (dir / "item.bin").string();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        unsigned int kind;
        std::string path;
        long result;
    };
    // The order counts. Only kind 2 exists, so kind 3 is unknown. Its 600 bytes are above the
    // limit of 100 in the second case, and the third removes that limit again, or it would fail on
    // the size before reaching the file.
    const std::vector<Case> cases = {
        {"unknown item", [] {}, 3, path, vmresult::kUnitNG},
        {"size above the limit", [] { setSetting("MaxTableSize", 100); }, 2, path, vmresult::kUnexpectedReply},
        {"file cannot be written", [] { deleteSetting("MaxTableSize"); }, 2, (dir / "no" / "x.bin").string(),
         vmtransport::kFileFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        sim.clearTranscript();
        EXPECT_EQ(utility->SystemManuallyBackupRequest(c.path.c_str(), c.kind, kAll, kAll), c.result);
        auto codes = commandCodes();
        EXPECT_EQ(codes.front(), pa::OffLine);
        EXPECT_EQ(std::count(codes.begin(), codes.end(), pa::OnLine), 0);
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST_F(enginesUtilityBackup, CancelsSendTheirCodeAndReportARefusal) {
    struct Case {
        uint32_t code;
        std::function<long(CUtilityEngine&)> run;
    };
    const std::vector<Case> cases = {
        {pa::BackupCancel, [](CUtilityEngine& u) { return u.SystemManuallyBackupRequestCancel(); }},
        {pa::RestoreCancel, [](CUtilityEngine& u) { return u.SystemRestoreBackupRequestCancel(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        sim.clearTranscript();
        EXPECT_EQ(c.run(*utility), 0);
        EXPECT_EQ(commands(), (std::vector<std::vector<uint32_t>>{{c.code, 0}}));
        sim.removeHandler(c.code);
        // A cancel the unit does not know gives kUnitNG here, whereas CancelRebootSystem gives
        // kUnexpectedReply in the same situation.
        EXPECT_EQ(c.run(*utility), vmresult::kUnitNG);
    }
}

// Copying a BACKUP_ITEM must duplicate its buffer. With a shared one, the write through b would
// show in a, and both objects would hold the same memory.
TEST(enginesBackupItem, CopiesOwnTheirBytes) {
    BACKUP_ITEM a;
    a.kindOfData = 2;
    ASSERT_TRUE(a.data.Alloc(4));
    std::memcpy(a.data.GetBytes(), "abcd", 4);
    BACKUP_ITEM b = a;
    b.data[0] = 'z';
    EXPECT_EQ(a.data[0], 'a');
    EXPECT_EQ(b.kindOfData, 2u);
    EXPECT_NE(a.data.GetBytes(), b.data.GetBytes());
}

}  // namespace
