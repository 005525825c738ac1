// The utility engine's LAN settings, quick setup, prompt, console command and
// version operations against the simulated unit.

#include "fixture.h"

#include "core/foundation/coretext.h"
#include "core/foundation/textformat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

using namespace engines_test;
namespace pa = unitsim::pa;
namespace ap = unitsim::ap;

namespace {

// ---------------------------------------------------------------- LAN settings

struct LanCase {
    // Ten times the layout number: 11 is layout 1.1 and 20 is layout 2.0.
    int layout;
    // Length in bytes of the LAN record in this layout. The tests size their buffers by it, and it
    // is the length announced in the write command.
    size_t size;
};

class enginesUtilityLan : public EngineTest, public testing::WithParamInterface<LanCase> {
protected:
    enginesUtilityLan() : EngineTest(config()) {}
    static unitsim::Config config() {
        unitsim::Config c;
        // The unit is built with the layout under test, so that its table 51 has the size which
        // the matching operation expects.
        c.layout = GetParam().layout;
        return c;
    }

    // Reads and writes the record of the layout through its own operations.
    long get(unsigned char* out, unsigned int* error) {
        // Any layout other than 10 and 11 takes the default branch, which is right for 20 only; a
        // new layout needs its own case. The casts assume that the buffer is as long as the
        // record, so callers take its length from GetParam().size.
        switch (GetParam().layout) {
            case 10:
                return utility->GetLANSettings_10(reinterpret_cast<LAN_SETTINGS_10*>(out), error);
            case 11:
                return utility->GetLANSettings_11(reinterpret_cast<LAN_SETTINGS_11*>(out), error);
            default:
                return utility->GetLANSettings(reinterpret_cast<LAN_SETTINGS*>(out), error);
        }
    }
    long set(unsigned char* in, unsigned int* error) {
        switch (GetParam().layout) {
            case 10:
                return utility->SetLANSettings_10(reinterpret_cast<LAN_SETTINGS_10*>(in), error);
            case 11:
                return utility->SetLANSettings_11(reinterpret_cast<LAN_SETTINGS_11*>(in), error);
            default:
                return utility->SetLANSettings(reinterpret_cast<LAN_SETTINGS*>(in), error);
        }
    }
};

TEST_P(enginesUtilityLan, ReadAndWriteTable51) {
    const size_t n = GetParam().size;
    Bytes record(n, 0);
    // 99 is a marker: if it is still there after a call, the call did not store an error word.
    unsigned int error = 99;
    ASSERT_EQ(get(record.data(), &error), 0);
    EXPECT_EQ(record, *sim.table(51));
    EXPECT_EQ(commands().front(), (std::vector<uint32_t>{pa::Read, 51}));
    if (GetParam().layout == 10) {
        const auto* lan = reinterpret_cast<const LAN_SETTINGS_10*>(record.data());
        EXPECT_EQ(lan->address[0], 192);
        EXPECT_EQ(lan->GetPort(), 10000);
    }

    sim.clearTranscript();
    // The operation takes a pointer to non-const data, so the expected bytes are kept in a copy of
    // their own and not compared with the buffer that was handed over.
    const Bytes written = pattern(n, 9);
    record = written;
    ASSERT_EQ(set(record.data(), &error), 0);
    // Layout 1.0 has no error word to give and leaves the variable alone, so the marker survives;
    // the other two store 0 on success.
    EXPECT_EQ(error, GetParam().layout == 10 ? 99u : 0u);
    EXPECT_EQ(commands().front(), (std::vector<uint32_t>{pa::Write, 51, kAll, static_cast<uint32_t>(n)}));
    EXPECT_EQ(dataReceived(), written);
    EXPECT_EQ(*sim.table(51), written);
}

TEST_P(enginesUtilityLan, AnotherSizeIsRefusedBeforeReady) {
    // Four bytes too many, for example 18 where layout 1.0 expects 14.
    sim.setTable(51, Bytes(GetParam().size + 4, 1));
    Bytes record(GetParam().size, 0);
    unsigned int error = 0;
    EXPECT_EQ(get(record.data(), &error), vmresult::kRefused);
    // Only the read command went out. The announced size is compared before READY, so the unit
    // never starts to send a record that would not fit.
    EXPECT_EQ(commandCodes(), std::vector<uint32_t>{pa::Read});
}

// Layouts 1.1 and 2.0 hand back the unit's error word.
class enginesUtilityLanErrors : public enginesUtilityLan {};

// Three failures in turn: a refused data packet, a wrong reply to the command, and a call without
// a place for the error word.
TEST_P(enginesUtilityLanErrors, WriteFailuresGiveTheUnitsErrorWord) {
    Bytes record(GetParam().size, 1);
    unsigned int error = 0;
    // Refused data packet: the error word of its RETURN_NG.
    setFaults([](unitsim::Faults& f) {
        f.ngAtDataPacket = 1;
        f.ngError = 7;
    });
    EXPECT_EQ(set(record.data(), &error), vmresult::kUnexpectedReply);
    EXPECT_EQ(error, 7u);
    // RETURN_OK where READY is due.
    setFaults([](unitsim::Faults& f) {
        // Switches the first fault off, so that only the wrong reply code is at work in the second
        // call.
        f.ngAtDataPacket = 0;
        f.replies[pa::Write] = {unitsim::ReplyFault::Kind::WrongCode, ap::ReturnOk};
    });
    EXPECT_EQ(set(record.data(), &error), vmresult::kUnexpectedReply);
    // The 7 of the call before must not linger: without a RETURN_NG there is no error word, and
    // the variable is set to 0.
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(set(record.data(), nullptr), vmresult::kRefused);
}

// Serves both suites below. The layout alone makes the names unique, since no suite uses one
// twice.
std::string lanName(const testing::TestParamInfo<LanCase>& info) {
    return "layout" + std::to_string(info.param.layout);
}

INSTANTIATE_TEST_SUITE_P(engines, enginesUtilityLan, testing::Values(LanCase{10, 14}, LanCase{11, 24}, LanCase{20, 28}),
                         lanName);
// Layout 1.0 is left out because its write does not touch the error variable, which these tests
// rely on.
INSTANTIATE_TEST_SUITE_P(engines, enginesUtilityLanErrors, testing::Values(LanCase{11, 24}, LanCase{20, 28}), lanName);

class enginesUtilitySettings : public EngineTest {};

TEST_F(enginesUtilitySettings, LanReadRefusedByTheUnitStoresItsErrorWord) {
    // The handler refuses the read itself with error word 3; the tests above cover the same word
    // for writes only.
    sim.setHandler(pa::Read, [](unitsim::Session& s, const unitsim::Packet&) { s.reply(ap::ReturnNg, {3}); });
    LAN_SETTINGS lan;
    unsigned int error = 0;
    EXPECT_EQ(utility->GetLANSettings(&lan, &error), vmresult::kUnexpectedReply);
    EXPECT_EQ(error, 3u);
}

// ---------------------------------------------------------------- quick setup

TEST_F(enginesUtilitySettings, DateAndTimeRoundTrip) {
    const date_time when{8, 3, 15, 10, 30, 0x42};
    ASSERT_EQ(utility->QS_SetDateTime(&when), 0);
    EXPECT_EQ(commands().front(), (std::vector<uint32_t>{pa::QuickSetup, 3, 6}));
    // Each field travels as one plain binary byte in the order of the structure: 15 becomes 0x0F,
    // 10 becomes 0x0A and 30 becomes 0x1E.
    EXPECT_EQ(dataReceived(), (Bytes{0x08, 0x03, 0x0F, 0x0A, 0x1E, 0x42}));
    auto codes = progressCodes();
    // Fatal, because front() and back() on an empty vector are undefined.
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), VM_PROGRESS_START);
    EXPECT_EQ(codes.back(), VM_PROGRESS_DONE);

    date_time read{};
    ASSERT_EQ(utility->QS_GetDateTime(&read), 0);
    EXPECT_EQ(std::memcmp(&read, &when, sizeof when), 0);
    codes = progressCodes();
    EXPECT_EQ(codes.front(), VM_PROGRESS_START);
    // Only the presence of the size report is checked, not its place between start and done.
    EXPECT_NE(std::find(codes.begin(), codes.end(), VM_PROGRESS_SIZE), codes.end());
    EXPECT_EQ(codes.back(), VM_PROGRESS_DONE);
}

TEST_F(enginesUtilitySettings, DateAndTimeIsSixBytesWhateverTheUnitAnnounces) {
    // Six bytes are read whatever data word the RETURN_OK carries; more end
    // in 10, fewer in the transfer's time-out, and the record is changed
    // only by a good read. The next exchange gets its own answer every time.
    struct Case {
        const char* name;
        Bytes sent;
        std::optional<uint32_t> announced;
        long result;
    };
    // The eight-byte answers below begin with these same six bytes. A reader that simply stopped
    // after six would look right, so the error code is what tells the cases apart.
    const Bytes good = {9, 12, 31, 23, 59, 1};
    const std::vector<Case> cases = {
        {"six bytes, data word 0", good, 0u, vmresult::kOk},
        {"six bytes, data word 100", good, 100u, vmresult::kOk},
        {"eight bytes", {9, 12, 31, 23, 59, 1, 0xAA, 0xBB}, std::nullopt, vmresult::kUnexpectedReply},
        {"eight bytes, data word 6", {9, 12, 31, 23, 59, 1, 0xAA, 0xBB}, 6u, vmresult::kUnexpectedReply},
        {"four bytes", {9, 12, 31, 23}, std::nullopt, vmresult::kTimeout},
        {"four bytes, data word 6", {9, 12, 31, 23}, 6u, vmresult::kTimeout},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state([&](unitsim::MaintenanceState& st) {
            st.dateTime = c.sent;
            st.announcedSize = c.announced;
        });
        date_time read;
        std::memset(&read, 0xEE, sizeof read);
        EXPECT_EQ(utility->QS_GetDateTime(&read), c.result);
        if (c.result == vmresult::kOk)
            EXPECT_EQ(Bytes(reinterpret_cast<uint8_t*>(&read), reinterpret_cast<uint8_t*>(&read) + 6), good);
        else
            EXPECT_EQ(read.year, 0xEE) << "a failed read changed the record";
        state([](unitsim::MaintenanceState& st) { st.announcedSize.reset(); });
        VMEvent unused;
        // Any other exchange serves as the follow-up: bytes left from a too long or too short
        // answer would be taken as the reply to the reboot.
        EXPECT_EQ(utility->RebootSystem(1, unused), 0);
    }
}

// The caller's command object decides the operation. Kind 1 is sent with no further words, and a
// success overwrites the 99 in data with 0; kind 9 is refused.
TEST_F(enginesUtilitySettings, QuickSetupCommandOfTheClient) {
    CVMCmdQSet command;
    command.SetKindOfOperation(1);
    unsigned int data = 99;
    EXPECT_EQ(utility->QS_SendQSet(&command, &data), 0);
    EXPECT_EQ(data, 0u);
    EXPECT_EQ(commands().front(), (std::vector<uint32_t>{pa::QuickSetup, 1}));
    command.SetKindOfOperation(9);
    EXPECT_EQ(utility->QS_SendQSet(&command, nullptr), vmresult::kRefused);

    auto unbound = SPtr<CUtilityEngine>::Adopt(new CUtilityEngine());
    // The command still holds the refused kind 9, so kNotInitialized shows that the engine looks
    // for its connection before it looks at the command.
    EXPECT_EQ(unbound->QS_SendQSet(&command, nullptr), vmresult::kNotInitialized);
}

// ---------------------------------------------------------------- prompts

TEST_F(enginesUtilitySettings, TurnOnOffAndDeletePrompt) {
    EXPECT_EQ(utility->TurnOnOff(16, 3, 1), 0);
    EXPECT_EQ(utility->TurnOnOff(5, 3, 1), vmresult::kRefused);  // no guidance kind
    EXPECT_EQ(utility->DeletePrompt(3, 5), 0);
    // For 130 the second argument is not passed on: the command carries 0 where the call gave 5.
    EXPECT_EQ(utility->DeletePrompt(130, 5), 0);
    // The full list also shows that the refused guidance kind 5 caused no traffic.
    EXPECT_EQ(commands(), (std::vector<std::vector<uint32_t>>{
                              {pa::Turn, 16, 3, 1}, {pa::PromptDelete, 3, 5}, {pa::PromptDelete, 130, 0}}));

    state([](unitsim::MaintenanceState& st) { st.promptOk = false; });
    EXPECT_EQ(utility->TurnOnOff(16, 3, 1), vmresult::kUnexpectedReply);
    EXPECT_EQ(utility->DeletePrompt(3, 5), vmresult::kUnexpectedReply);
    // A prompt answer for another command is not the delete's.
    sim.setHandler(pa::PromptDelete, [](unitsim::Session& s, const unitsim::Packet&) {
        s.reply(ap::PromptOk, {pa::Turn, 0});
    });
    // The answer is a PromptOk, but its first word names the turn command. The engine must compare
    // that word as well as the reply code.
    EXPECT_EQ(utility->DeletePrompt(3, 5), vmresult::kUnexpectedReply);
}

TEST_F(enginesUtilitySettings, PromptCustomizationGoesToTheFile) {
    const Bytes block = pattern(1200, 5);
    state([&](unitsim::MaintenanceState& st) { st.promptCustomization = block; });
    // The deleter closes the file on every way out, a failed ASSERT included, and a tmpfile
    // disappears when it is closed.
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    // The event is never set in this test, so the transfer runs to its end.
    VMEvent cancel(true, false);
    ASSERT_EQ(utility->SystemPromptsCustomization(file.get(), cancel), 0);
    EXPECT_EQ(commands().front(), std::vector<uint32_t>{pa::List});
    // C requires a repositioning between writing to a stream and reading from it.
    std::rewind(file.get());
    // The buffer is larger than the 1200-byte block, so surplus bytes in the file would be read
    // too and fail the comparison.
    Bytes read(2000);
    read.resize(std::fread(read.data(), 1, read.size(), file.get()));
    EXPECT_EQ(read, block);
}

// A list announced larger than any table may be ("MaxTableSize", 16 MiB by
// default) is refused before READY: nothing is asked for, nothing written.
TEST_F(enginesUtilitySettings, PromptCustomizationAnnouncedBeyondTheTableBoundIsRefused) {
    state([&](unitsim::MaintenanceState& st) {
        st.promptCustomization = pattern(1200, 5);
        // One byte above the bound, 16,777,217, is the smallest size to be refused. The block
        // itself has only 1200 bytes, so the announced word alone decides.
        st.announcedSize = (16u << 20) + 1;
    });
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
    ASSERT_TRUE(file);
    VMEvent cancel(true, false);
    EXPECT_EQ(utility->SystemPromptsCustomization(file.get(), cancel), vmresult::kUnexpectedReply);
    EXPECT_EQ(commandCodes(), std::vector<uint32_t>{pa::List}) << "READY went out";
    std::fseek(file.get(), 0, SEEK_END);
    EXPECT_EQ(std::ftell(file.get()), 0);
}

TEST_F(enginesUtilitySettings, PromptCustomizationCancelledKeepsWhatCame) {
    state([&](unitsim::MaintenanceState& st) { st.promptCustomization = pattern(1200, 5); });
    // The first packet arrives whole and the second never completes, which leaves the transfer
    // waiting when the cancel comes.
    setFaults([](unitsim::Faults& f) { f.stallAtDataPacket = 2; });
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::tmpfile(), &std::fclose);
    VMEvent cancel(true, false);
    // Cancelling before the first packet was acknowledged could leave an empty file, so the thread
    // waits for that RETURN_OK. If it does not come within two seconds, the event is set all the
    // same.
    std::thread canceller([&] {
        sim.waitForCommand(pa::ReturnOk, 2000ms);  // the first packet was taken
        std::this_thread::sleep_for(100ms);
        cancel.SetEvent();
    });
    // This must stay an EXPECT: a fatal check would leave the test before join(), and destroying a
    // thread that is still joinable ends the whole program.
    EXPECT_EQ(utility->SystemPromptsCustomization(file.get(), cancel), vmresult::kCancelled);
    canceller.join();
    // The position after the last write equals the bytes kept: one full packet of 508 out of a
    // block of 508 + 508 + 184.
    EXPECT_EQ(std::ftell(file.get()), 508);
}

// ---------------------------------------------------------------- console command

TEST_F(enginesUtilitySettings, ConsoleCommandAnswersAndPostsTheMessage) {
    state([](unitsim::MaintenanceState& st) {
        st.consoleAnswers["stat"] = "ports: 24 idle";
        st.consoleRefusal = 7;
    });
    RecordingWindow window;
    struct Case {
        const char* line;
        long result;
        std::string answer;
        std::vector<uint32_t> codes;
    };
    // Built from the same text resource with the unit's error word 7, so the test does not depend
    // on the wording.
    const std::string refused = vm::FormatText(GetCoreText("IDNewMessageUtilityEngine01").str(), {7u});
    const std::vector<Case> cases = {
        {"stat", 0, "ports: 24 idle", {pa::ConsoleCommand, pa::Ready}},
        {"bogus", vmresult::kUnexpectedReply, refused, {pa::ConsoleCommand}},
        {"", 0, "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        sim.clearTranscript();
        size_t before = window.entries().size();
        // The old content has to go in every case, also for the empty line, which sends nothing
        // and answers with an empty text.
        _VM::CString answer = "left over";
        EXPECT_EQ(utility->ConsoleCommand(answer, &window, 0x500, c.line), c.result);
        EXPECT_EQ(answer.str(), c.answer);
        EXPECT_EQ(commandCodes(), c.codes);
        auto entries = window.entries();
        // Each call posts exactly one message, whether it succeeded, was refused or had nothing to
        // send. Its parameters are 0 and 1 every time, so the receiver cannot tell the outcome
        // from them.
        ASSERT_EQ(entries.size(), before + 1);
        EXPECT_FALSE(entries.back().sent);
        EXPECT_EQ(entries.back().msg, 0x500u);
        EXPECT_EQ(entries.back().wparam, 0u);
        EXPECT_EQ(entries.back().lparam, 1);
    }
    // The command text goes as bytes after the code.
    sim.clearTranscript();
    _VM::CString answer;
    // Without a window there is nobody to notify, and the command is sent all the same.
    utility->ConsoleCommand(answer, nullptr, 0, "stat");
    auto first = sim.transcript().front();
    // The first four bytes of the payload are the command code. The comparison includes the
    // length, so a terminating zero after the text would fail it.
    EXPECT_EQ(std::string(first.payload.begin() + 4, first.payload.end()), "stat");
}

// A console command leaves 3 s after it was handed over unless the settings
// give another pause.
TEST_F(enginesUtilitySettings, ConsoleCommandPauseComesFromTheSettings) {
    state([](unitsim::MaintenanceState& st) { st.consoleAnswers["stat"] = "idle"; });
    deleteSetting(vmutility::kConsolePauseSetting);
    auto start = std::chrono::steady_clock::now();
    _VM::CString answer;
    ASSERT_EQ(utility->ConsoleCommand(answer, nullptr, 0, "stat"), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 3000ms) << "the pause without the setting";
    EXPECT_EQ(answer.str(), "idle");

    setSetting(vmutility::kConsolePauseSetting, 250);
    start = std::chrono::steady_clock::now();
    ASSERT_EQ(utility->ConsoleCommand(answer, nullptr, 0, "stat"), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3000ms) << "the setting replaces the pause";
}

TEST_F(enginesUtilitySettings, ConsoleCommandFailuresAnswerWithTheErrorText) {
    const std::string failed = GetCoreText("IDCmmandsErr1").str();
    // A size that cannot be an answer is refused before anything is allocated.
    sim.setHandler(pa::ConsoleCommand,
                   [](unitsim::Session& s, const unitsim::Packet&) { s.reply(ap::ReturnOk, {0xFFFFFFFF}); });
    _VM::CString answer;
    EXPECT_EQ(utility->ConsoleCommand(answer, nullptr, 0, "dump"), vmresult::kUnexpectedReply);
    EXPECT_EQ(answer.str(), failed);
    EXPECT_EQ(commandCodes(), std::vector<uint32_t>{pa::ConsoleCommand}) << "no READY for an impossible size";

    setSetting("ReceiveTimeout", 200);
    setFaults([](unitsim::Faults& f) { f.silent = true; });
    EXPECT_EQ(utility->ConsoleCommand(answer, nullptr, 0, "dump"), vmresult::kTimeout);
    // The text is the same as for the impossible size above, so only the result code tells a
    // time-out from a bad reply. A refusal by the unit gets a text of its own with the error word.
    EXPECT_EQ(answer.str(), failed);
}

TEST_F(enginesUtilitySettings, MsckOneWaitsWithoutLimit) {
    setSetting("ReceiveTimeout", 200);
    // The unit takes longer than the reply time-out to answer.
    sim.setHandler(pa::ConsoleCommand, [](unitsim::Session&, const unitsim::Packet&) {});
    // The two lines differ only in the capital letter, yet just the first one is exempt from the
    // reply time-out.
    for (const char* line : {"msck 1", "Msck 1"}) {
        SCOPED_TRACE(line);
        sim.clearTranscript();
        // This thread plays the unit. It answers 500 ms after the command, well past the 200 ms
        // time-out, announces two bytes and sends them once READY arrives.
        std::thread unit([&] {
            if (!sim.waitForCommand(pa::ConsoleCommand, 2000ms)) return;
            std::this_thread::sleep_for(500ms);
            sim.sendPacket(unitsim::kCommand, unitsim::commandPayload(ap::ReturnOk, std::vector<uint32_t>{2}));
            // After a time-out the engine sends no READY, so for "Msck 1" this wait runs out and
            // no data follows.
            if (sim.waitForCommand(pa::Ready, 500ms)) sim.sendPacket(unitsim::kData, Bytes{'o', 'k'});
        });
        _VM::CString answer;
        const long rc = utility->ConsoleCommand(answer, nullptr, 0, line);
        unit.join();
        if (std::string(line) == "msck 1") {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(answer.str(), "ok");
        } else {
            EXPECT_EQ(rc, vmresult::kTimeout);
            // The late RETURN_OK came after the engine had given up. Left in the queue, it would
            // be taken as the answer to the next command.
            transport->EmptyReceiveQueue();
        }
    }
}

// The match is not a general case-insensitive one: all small or all capital letters count, while
// mixed case, a trailing blank or a doubled blank does not.
TEST(enginesConsoleLine, OnlyTheExactMsckOneIsUnlimited) {
    for (auto [line, unlimited] : std::vector<std::pair<const char*, bool>>{{"msck 1", true},
                                                                            {"MSCK 1", true},
                                                                            {"Msck 1", false},
                                                                            {"msck 1 ", false},
                                                                            {"msck  1", false},
                                                                            {"", false}})
        EXPECT_EQ(vmutility::IsUnlimitedConsoleCommand(line), unlimited) << '"' << line << '"';
}

// ---------------------------------------------------------------- versions

TEST_F(enginesUtilitySettings, SoftwareVersionsFromTheVersionBlock) {
    // One call fills three entries from a single block, so the caller's array must have room for
    // three.
    CSoftwareVersion versions[3];
    _VM::CString product;
    ASSERT_EQ(utility->GetSoftwareVersion(versions, product), 0);
    EXPECT_EQ(versions[0].GetVersion().str(), "1.02");
    EXPECT_EQ(versions[0].GetDateTime().str(), "2008/01/15");
    EXPECT_EQ(versions[1].GetVersion().str(), "2.00");
    // The FF byte ends the text, which leaves the three characters before it.
    EXPECT_EQ(versions[2].GetVersion().str(), "3.1");  // 33 2E 31 FF
    EXPECT_EQ(versions[2].GetDateTime().str(), "2007/12/24");
    EXPECT_EQ(product.str(), "VPU200");

    state([](unitsim::MaintenanceState& st) { st.versions.resize(40); });
    EXPECT_EQ(utility->GetSoftwareVersion(versions, product), vmresult::kRefused);
    EXPECT_EQ(commandCodes().back(), pa::Versions) << "no READY for a block of another size";
}

// The separators go in after the fourth and the sixth character even when nothing follows, so
// "2008" becomes "2008//" and an empty text becomes "//".
TEST(enginesSoftwareVersion, DateTextGetsItsSeparators) {
    for (auto [stored, shown] : std::vector<std::pair<const char*, const char*>>{
             {"20080315", "2008/03/15"}, {"2008", "2008//"}, {"200803", "2008/03/"}, {"", "//"}}) {
        CSoftwareVersion v;
        v.SetDateTime(stored);
        EXPECT_EQ(v.GetDateTime().str(), shown) << stored;
        // The separators are added to the returned text only. If they went into the stored one, a
        // second call would insert them again.
        EXPECT_EQ(v.GetDateTime().str(), shown) << "the stored text must not change";
    }
}

}  // namespace
