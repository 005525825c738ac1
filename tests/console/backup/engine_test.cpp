// The backup and restore engines against the unit simulator over loopback.

#include <gtest/gtest.h>

#include "console/backup/backup_engine.h"
#include "console/backup/restore_engine.h"
#include "core/engines/utility.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "core/foundation/coretext.h"
#include "core/transport/transportengine.h"
#include "platform/files.h"
#include "tests/support/simulator_fixture.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_maintenance.h"

#include <atomic>
#include <functional>
#include <cerrno>
#include <filesystem>
#include <mutex>
#include <thread>

namespace radurad {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using unitsim::kNoKey;
namespace pa = unitsim::pa;

// Runs the backup and restore engines against a simulated unit and checks what a run leaves on
// both sides: item files and history records here, stored items, cancel counts and received
// commands there. SetUp connects one transport that both engines use and makes a folder of the
// test's own. A test stores items in the unit with Put, fills the selection and calls RunBackup or
// RunRestore, which build a new engine per call but share the run state. Through that state a
// second thread can follow the progress and cancel. The engines' history callbacks append to one
// list, guarded by mu.
class BackupEngineTest : public coretest::SimulatorCoreTest {
protected:
    // The handlers are installed on the simulator here, before SetUp connects to it.
    BackupEngineTest() : coretest::SimulatorCoreTest("/tmp/console_backup_engine_registry") {
        maintenance = unitsim::installMaintenanceHandlers(sim);
        unit = unitsim::installBackupHandlers(sim);
    }

    void SetUp() override {
        SimulatorCoreTest::SetUp();
        // A fatal failure inside the base SetUp ends only that function, so it has to be looked
        // for here before the core is used.
        if (HasFatalFailure()) return;
        // Room for a loaded machine; the stall case waits with its own time-out.
        coretest::setSetting("ReceiveTimeout", 10000);
        transport = core->GetTransportEngine();
        ASSERT_TRUE(transport);
        utility = SPtr<CUtilityEngine>::Adopt(new CUtilityEngine());
        utility->SetOstrell(core.get());
        params.block = &tcp;
        ASSERT_EQ(transport->Connect(&params), 0);
        // Drops what the connection itself exchanged, so that CommandCodes() starts with the run's
        // own commands.
        sim.clearTranscript();
        // The process id keeps test processes that run at the same time out of each other's
        // folders; the removal below clears what an earlier process with the same id may have
        // left.
        dir = fs::temp_directory_path() / ("backup_engine_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        selection.folder = dir.string();
    }

    void TearDown() override {
        // The transport is still null when SetUp stopped early. Otherwise the link is closed
        // first, then the references go, and the base takes down the core last.
        if (transport) transport->Disconnect(0);
        utility.Reset();
        transport.Reset();
        fs::remove_all(dir);
        SimulatorCoreTest::TearDown();
    }

    // The first option is the pause before READY in milliseconds and the second the time-out that
    // the stall case shortens; the two empty ones are the clock and the overwrite question.
    BackupRunResult RunBackup(BackupEngineOptions options = {0, 0, true, {}, {}}) {
        BackupEngine engine(
            transport, state,
            [this](const BackupHistoryRecord& r) {
                std::lock_guard<std::mutex> lock(mu);
                history.push_back(r);
                return true;
            },
            options);
        UtilityEngineLines lines(utility);
        return engine.Run(selection, "Manual_20240131090407", lines, false, "last");
    }

    // Node 0 names no target slot, so the item goes back to where the file says it came from; an
    // installed prompt can be given the node of another slot.
    RestoreOutcome RunRestore(const std::string& path, int32_t node = 0) {
        RestoreEngine engine(
            transport, state,
            [this](std::string& digits) {
                // The list plays the user at the password window: an ask takes the next entry, and
                // an ask that finds the list empty counts as Cancel.
                if (passwords.empty()) return false;
                digits = passwords.front();
                passwords.erase(passwords.begin());
                return true;
            },
            RestoreEngineOptions{5000, 0, 0, 0});
        engine.SetHistory(
            [this](const BackupHistoryRecord& r) {
                std::lock_guard<std::mutex> lock(mu);
                history.push_back(r);
                return true;
            },
            "Manual_20240131100000");
        UtilityEngineLines lines(utility);
        return engine.Run(path, node, lines);
    }

    std::vector<fs::path> Files() {
        std::vector<fs::path> out;
        for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path());
        // A directory iterator promises no order, so the paths are sorted to make front and back
        // predictable. The order is by name, not by age.
        std::sort(out.begin(), out.end());
        return out;
    }
    Bytes Read(const fs::path& p) {
        Bytes b;
        platform::readFile(p.string(), b, 64 << 20);
        return b;
    }
    std::vector<std::string> Results() {
        std::lock_guard<std::mutex> lock(mu);
        std::vector<std::string> out;
        for (auto& r : history) out.push_back(r.item + ": " + r.result);
        return out;
    }
    // Gives the codes of the commands seen since the transcript was last cleared, in order and
    // without the ReturnOk acknowledgements. Several runs add up unless a test clears the
    // transcript between them.
    std::vector<uint32_t> CommandCodes() {
        std::vector<uint32_t> out;
        for (auto& e : sim.transcript())
            if (e.type == unitsim::kCommand && e.code() != pa::ReturnOk) out.push_back(*e.code());
        return out;
    }
    // The key is kind, item and mailbox, with kNoKey where the kind has no such part. An item
    // already stored under the key is replaced.
    void Put(unitsim::BackupKey key, Bytes bytes) {
        unit->with([&](unitsim::BackupUnitState& st) { st.items[key] = std::move(bytes); });
    }
    // A backup of one item into the folder; its file.
    fs::path BackUp(size_t flag, std::vector<uint32_t> mailboxes = {}) {
        // All flags are reset, so nothing of an earlier selection is backed up as well. An
        // installed prompt cannot be fetched this way, because its group flag 3 would have to be
        // set too.
        selection.flags = {};
        selection.flags[flag] = 1;
        (flag == 29 ? selection.mailboxes2 : selection.mailboxes1) = std::move(mailboxes);
        EXPECT_TRUE(RunBackup().completed);
        // The last file by name is returned. It is the new one for certain only when the folder
        // was empty before; with other files there the caller has to pick it out itself.
        auto files = Files();
        return files.empty() ? fs::path() : files.back();
    }

    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::BackupUnit> unit;
    SPtr<CTransportEngine> transport;
    SPtr<CUtilityEngine> utility;
    fs::path dir;
    CBackupSelection selection;
    // One state serves all runs of a test, and cancelling threads poll it while a run is under
    // way.
    BackupRunState state;
    std::mutex mu;
    std::vector<BackupHistoryRecord> history;
    std::vector<std::string> passwords;
};

TEST_F(BackupEngineTest, ChosenItemsAndMailboxesBecomeItemFilesAndRecords) {
    const Bytes params = unitsim::backupPattern(5000, 1), owner5 = unitsim::backupPattern(1200, 2),
                owner6 = unitsim::backupPattern(508, 3), messages6 = unitsim::backupPattern(70000, 4);
    Put({2, kNoKey, kNoKey}, params);
    Put({4, 130, 5}, owner5);
    Put({4, 130, 6}, owner6);
    // An item that is stored but empty differs from one that is absent: this one completes and
    // gives a file of just the 24 header bytes, while the greetings of mailbox 6 give "No Data"
    // and no file.
    Put({4, 131, 5}, {});
    Put({5, kNoKey, 6}, messages6);
    // Greetings of mailbox 6 and messages of mailbox 5 hold nothing (refusal 23).
    selection.flags[2] = selection.flags[23] = selection.flags[24] = selection.flags[29] = 1;
    selection.mailboxes1 = {5, 6};
    selection.mailboxes2 = {5, 6};
    const BackupRunResult r = RunBackup();
    EXPECT_TRUE(r.completed);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.entryResult, backup_entry_result::kCompleted);
    // Prompts come mailbox by mailbox and messages after them. Items without data are recorded but
    // do not stop the run or change its code 0.
    EXPECT_EQ(Results(), (std::vector<std::string>{"System Parameter: Completed", "Owner Name 05: Completed",
                                                   "Personal Greetings 05: Completed", "Owner Name 06: Completed",
                                                   "Personal Greetings 06: No Data", "Mailbox Messages 05: No Data",
                                                   "Mailbox Messages 06: Completed"}));
    const std::vector<uint32_t> codes = CommandCodes();
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), pa::OffLine);
    EXPECT_EQ(codes.back(), pa::OnLine);
    // One file per completed item, with the header, the size and the bytes.
    std::map<std::string, Bytes> expected = {{"SystemParameters200_", params},
                                             {"OwnerName_05_", owner5},
                                             {"PersonalGreetings_05_", {}},
                                             {"OwnerName_06_", owner6},
                                             {"MailboxMessages_06_", messages6}};
    ASSERT_EQ(Files().size(), expected.size());
    for (const fs::path& p : Files()) {
        const std::string name = p.filename().string();
        // The time of the start at the end of the name is not known to the test, so a file is
        // matched by the part before it.
        auto it = std::find_if(expected.begin(), expected.end(), [&](auto& e) { return name.rfind(e.first, 0) == 0; });
        ASSERT_NE(it, expected.end()) << name;
        const Bytes file = Read(p);
        // This has to be fatal, because the slices below would run past the end of a shorter file.
        ASSERT_GE(file.size(), 24u);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{'V', 'M', 'B', 'K'}));
        EXPECT_EQ(Bytes(file.begin() + 24, file.end()), it->second) << name;
        // The size of the data is read from offset 20 with the lowest byte first. For 70000, which
        // is 0x11170, the bytes are 0x70, 0x11 and 0x01, and 112 + 4352 + 65536 gives 70000 again.
        EXPECT_EQ(file[20] | file[21] << 8 | file[22] << 16, static_cast<int>(it->second.size()));
    }
}

TEST_F(BackupEngineTest, ReplacingAnItemFileIsAskedFirst) {
    Put({2, kNoKey, kNoKey}, unitsim::backupPattern(700, 61));
    selection.flags[2] = 1;
    BackupEngineOptions options{0, 0, true, {}, {}};
    // The file name ends in the start time, so a fixed clock makes the later runs meet the file of
    // the first one. With the real clock they could get a new name and nothing would be asked.
    options.clock = [] { return std::time_t{1706688247}; };  // every item starts in the same second
    ASSERT_TRUE(RunBackup(options).completed);
    ASSERT_EQ(Files().size(), 1u);
    const Bytes first = Read(Files()[0]);
    Put({2, kNoKey, kNoKey}, unitsim::backupPattern(900, 62));
    // The refusal has to come first: it leaves the 724 bytes of the first run (700 and the header)
    // in place, and the second round then replaces them with 900 + 24 = 924.
    for (bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        std::vector<std::string> asked;
        options.confirmOverwrite = [&](const std::string& path) {
            asked.push_back(path);
            return replace;
        };
        history.clear();
        const BackupRunResult r = RunBackup(options);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0], Files()[0].string());
        ASSERT_EQ(Files().size(), 1u);
        EXPECT_EQ(Read(Files()[0]).size(), replace ? 924u : first.size());
        EXPECT_EQ(Results(),
                  std::vector<std::string>{replace ? "System Parameter: Completed" : "System Parameter: File Error"});
        // Declining the replacement counts as a file error of the item, not as a cancel.
        EXPECT_EQ(r.code, replace ? 0 : backup_code::kFileError);
    }
}

TEST_F(BackupEngineTest, NothingSelectedStillTakesTheLinesOfflineAndSendsNoRequest) {
    const BackupRunResult r = RunBackup();
    EXPECT_FALSE(r.completed);
    EXPECT_EQ(r.entryResult, backup_entry_result::kUnchanged);
    EXPECT_EQ(r.endMessage, text::GetTranslatedText("IDS_RaduradDoc_cpp_Bckp10"));
    // Exactly these two commands may appear, so a request for an item would make the comparison
    // fail.
    EXPECT_EQ(CommandCodes(), (std::vector<uint32_t>{pa::OffLine, pa::OnLine}));
    EXPECT_TRUE(Results().empty());
}

TEST_F(BackupEngineTest, FailuresStopTheRunLeaveNoFileAndARecord) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        int32_t code;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"refusal 5", [&] { unit->with([](unitsim::BackupUnitState& st) {
                                // The refusal is tied to the key of the system parameters; the
                                // second item chosen below would still be served.
                                st.refusals[{2, kNoKey, kNoKey}] = 5;
                            }); },
         backup_code::kRefused, "Error(0x00000005)"},
        {"unit stalls in the transfer",
         [&] {
             unitsim::Faults f = sim.faults();
             // Two data packets pass before the unit falls silent, so the item has been partly
             // received when the time-out strikes.
             f.stallAtDataPacket = 3;
             sim.setFaults(f);
         },
         8, "Error(0x00000008)"},
        {"unit sends only empty packets",
         [&] {
             unitsim::Faults f = sim.faults();
             // The link stays alive here but brings no more bytes from the second data packet on,
             // so the run has to end by noticing the lack of progress.
             f.emptyDataFrom = 2;
             sim.setFaults(f);
         },
         backup_code::kUnexpected, "Error(0x0000000a)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Put({2, kNoKey, kNoKey}, unitsim::backupPattern(5000, 7));
        Put({3, 0, kNoKey}, unitsim::backupPattern(100, 8));
        c.arrange();
        selection.flags = {};
        // Two items are chosen although one record is expected: a failure of the first must keep
        // the second, which the unit could deliver, from being tried.
        selection.flags[2] = selection.flags[15] = 1;
        history.clear();
        // The time-out of 1500 replaces the 10000 from SetUp, so the stalled case ends soon.
        const BackupRunResult r = RunBackup({0, 1500, true, {}, {}});
        EXPECT_EQ(r.code, c.code);
        EXPECT_EQ(r.entryResult, backup_entry_result::kFailed);
        EXPECT_FALSE(r.endMessage.empty());
        // For a refusal the record carries the unit's own reason, 5, as eight hexadecimal digits,
        // while the run's code is kRefused.
        EXPECT_EQ(Results(), std::vector<std::string>{std::string("System Parameter: ") + c.result});
        EXPECT_TRUE(Files().empty());
        if (c.code == backup_code::kRefused) EXPECT_EQ(r.endMessage, vmGetBackupErrorDescription(5).str());
        sim.setFaults({});
        unit->with([](unitsim::BackupUnitState& st) { st.refusals.clear(); });
        // The stalled transfer leaves the link: connect again for the next case.
        transport->Disconnect(0);
        ASSERT_EQ(transport->Connect(&params), 0);
    }
}

// An item file that cannot be made ends the run with a message that names
// the folder and the system's reason.
TEST_F(BackupEngineTest, AnItemFileThatCannotBeMadeNamesTheFolderAndTheReason) {
    Put({2, kNoKey, kNoKey}, unitsim::backupPattern(700, 5));
    // The folder is never created, so making the file fails with ENOENT, which the message and the
    // probe below both have to pass on.
    selection.folder = (dir / "gone").string();
    selection.flags = {};
    selection.flags[2] = 1;
    const BackupRunResult r = RunBackup();
    EXPECT_EQ(r.code, backup_code::kFileError);
    EXPECT_EQ(r.endMessage, text::FormatTranslatedText("IDMsgBackupFileNotMade",
                                                       {selection.folder, platform::errorText(ENOENT)}));
    EXPECT_EQ(Results(), std::vector<std::string>{"System Parameter: File Error"});
    EXPECT_EQ(BackupFolderWriteError(selection.folder), ENOENT);
    EXPECT_EQ(BackupFolderWriteError(dir.string()), 0);
    EXPECT_TRUE(Files().empty()) << "the probe leaves nothing behind";
}

TEST_F(BackupEngineTest, LinesThatStayOnlineLeaveOneRecord) {
    // The unit refuses to take its lines out of service. Nothing may be requested then, and no
    // OnLine follows, since the lines never went off line.
    maintenance->with([](unitsim::MaintenanceState& st) { st.lineRefusal = 1; });
    selection.flags[2] = 1;
    const BackupRunResult r = RunBackup();
    EXPECT_TRUE(r.offlineFailed);
    EXPECT_EQ(r.entryResult, backup_entry_result::kNotOffline);
    EXPECT_EQ(Results(), std::vector<std::string>{"System Parameter: Not Completed (Can not Offline)"});
    EXPECT_EQ(CommandCodes(), std::vector<uint32_t>{pa::OffLine});
}

TEST_F(BackupEngineTest, CancelDropsTheItemAndTellsTheUnit) {
    // Two mebibytes (2 << 20) make the transfer long enough for the cancel to arrive in the middle
    // of it.
    Put({1, 1, kNoKey}, unitsim::backupPattern(2 << 20, 9));
    selection.flags[0] = 1;
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        // Cancel is pressed once 1016 bytes (2 * 508) are through, and tried again for as long as
        // RequestCancel returns false. The stop flag ends the loop when the run finishes without a
        // cancel; otherwise the join below would never return.
        while (!stop && !(state.Progress() >= 2 * 508 && state.RequestCancel()))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    const BackupRunResult r = RunBackup();
    stop = true;
    canceller.join();
    EXPECT_EQ(r.code, backup_code::kCancelled);
    EXPECT_EQ(r.entryResult, backup_entry_result::kCancelled);
    // A cancelled run still counts as succeeded, so a caller has to look at the code or the entry
    // result to tell it from a completed one.
    EXPECT_TRUE(r.succeeded);
    EXPECT_EQ(Results(), std::vector<std::string>{"System Program: Abandoned"});
    EXPECT_TRUE(Files().empty()) << "no partial item file";
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.backupCancels; }), 1u);
}

// Cancel while the unit prepares the item (its answer would come after half
// a minute), and in the pause between its size answer and READY: the window
// named the item meanwhile, the run ends at once as "Abandoned", no file
// remains, no READY went out, the unit was told, and a later backup of the
// same item reads it whole.
TEST_F(BackupEngineTest, CancelWhileTheUnitPreparesEndsAtOnceAndLeavesTheUnitUsable) {
    const Bytes params = unitsim::backupPattern(3000, 71);
    Put({2, kNoKey, kNoKey}, params);
    struct Case {
        const char* name;
        unsigned prepareMs;
        bool finishOnCancel;  // the unit's size answer crosses the cancel
        uint32_t readyDelayMs;
        // The unit's count of preparations it broke off. It stays 0 in the last case, because the
        // item was already prepared when Cancel came.
        unsigned cancelledPreparations;
    };
    const Case cases[] = {
        {"while the unit prepares", 30000, false, 0, 1},
        {"as the unit's size answer crosses it", 30000, true, 0, 1},
        {"in the pause before READY", 0, false, 30000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The unit lives through all cases, so its counters start again from zero here and the
        // checks below count one run.
        unit->with([&](unitsim::BackupUnitState& st) {
            st.prepareMs = c.prepareMs;
            st.finishOnCancel = c.finishOnCancel;
            st.backupCancels = st.cancelledPreparations = 0;
        });
        selection.flags = {};
        selection.flags[2] = 1;
        history.clear();
        sim.clearTranscript();
        std::string shown;
        std::atomic<bool> stop{false};
        std::thread canceller([&] {
            // The request has reached the unit (and its size answer, if any,
            // the console) before Cancel is pressed.
            if (!sim.waitForCommand(pa::MakeBackup, std::chrono::seconds(10))) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            while (!stop) {
                // The name is copied before the cancel is requested, because the state no longer
                // holds it once the run has ended. An empty name means that the item has not been
                // announced yet, so Cancel waits for it.
                const std::string item = state.PreparingItem();
                if (!item.empty() && state.RequestCancel()) {
                    shown = item;
                    return;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        const auto started = std::chrono::steady_clock::now();
        const BackupRunResult r = RunBackup({c.readyDelayMs, 0, true, {}, {}});
        const auto took = std::chrono::steady_clock::now() - started;
        stop = true;
        canceller.join();
        // The preparation and the pause last 30 seconds, so a run that sat them out could not stay
        // below 10.
        EXPECT_LT(took, std::chrono::seconds(10)) << "the run waited for the unit";
        // The other thread wrote this string without a lock; the join above makes reading it here
        // well defined.
        EXPECT_EQ(shown, "System Parameter");
        EXPECT_EQ(r.code, backup_code::kCancelled);
        EXPECT_EQ(r.entryResult, backup_entry_result::kCancelled);
        EXPECT_TRUE(r.succeeded);
        EXPECT_EQ(Results(), std::vector<std::string>{"System Parameter: Abandoned"});
        EXPECT_TRUE(Files().empty()) << "no partial item file";
        EXPECT_TRUE(state.PreparingItem().empty());
        auto st = unit->with([](unitsim::BackupUnitState& s) { return s; });
        EXPECT_EQ(st.backupCancels, 1u);
        EXPECT_EQ(st.cancelledPreparations, c.cancelledPreparations);
        const std::vector<uint32_t> codes = CommandCodes();
        EXPECT_EQ(std::count(codes.begin(), codes.end(), pa::Ready), 0) << "READY went out";
        EXPECT_EQ(std::count(codes.begin(), codes.end(), pa::BackupCancel), 1);
        ASSERT_FALSE(codes.empty());
        EXPECT_EQ(codes.back(), pa::OnLine);

        // The unit and the link are fit for more: the item, prepared a
        // moment this time, reads back whole.
        unit->with([](unitsim::BackupUnitState& s) {
            s.prepareMs = 200;
            s.finishOnCancel = false;
        });
        history.clear();
        ASSERT_TRUE(RunBackup().completed);
        ASSERT_EQ(Files().size(), 1u);
        const Bytes file = Read(Files()[0]);
        ASSERT_GE(file.size(), 24u);
        EXPECT_EQ(Bytes(file.begin() + 24, file.end()), params);
        // The next case expects an empty folder after its cancel, so the file of this check has to
        // go.
        fs::remove(Files()[0]);
    }
}

TEST_F(BackupEngineTest, RestoreSendsExactlyTheFilesBytes) {
    const Bytes params = unitsim::backupPattern(3000, 11), greeting = unitsim::backupPattern(40000, 12);
    Put({2, kNoKey, kNoKey}, params);
    Put({4, 131, 7}, greeting);
    Put({3, 18, kNoKey}, unitsim::backupPattern(600, 13));
    Put({3, 1, kNoKey}, {});
    struct Case {
        const char* name;
        size_t flag;
        std::vector<uint32_t> prompts;
        int32_t node;
        // The key under which the unit must have stored the bytes. It differs from the source for
        // the installed prompt: the file holds item 18, prompt 3, and node 2839 sends it to item
        // 22, which is prompt 7 (22 - 15).
        unitsim::BackupKey restoredAs;
        // Expected to be true for the system parameters and the installed prompt, and false for a
        // mailbox's greetings and the system prompt selection.
        bool admin;
    };
    const std::vector<Case> cases = {
        {"system parameters", 2, {}, 0, {2, kNoKey, kNoKey}, true},
        {"a mailbox's greetings", 24, {7}, 0, {4, 131, 7}, false},
        {"installed prompt 3 into slot 7", 6, {}, 2839, {3, 22, kNoKey}, true},
        {"empty prompt selection", 19, {}, 0, {3, 1, kNoKey}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.flag == 6) selection.flags[3] = 1;
        // The folder is emptied so that Files()[0] is the file of this case.
        fs::remove_all(dir);
        fs::create_directories(dir);
        std::array<uint8_t, 30> flags{};
        // Flag 6 yields its item only together with the group flag 3.
        if (c.flag == 6) flags[3] = 1;
        selection.flags = flags;
        selection.flags[c.flag] = 1;
        selection.mailboxes1 = c.prompts;
        ASSERT_TRUE(RunBackup().completed);
        ASSERT_EQ(Files().size(), 1u);
        const Bytes file = Read(Files()[0]);
        const RestoreOutcome o = RunRestore(Files()[0].string(), c.node);
        EXPECT_EQ(o.status, RestoreOutcome::kSucceeded) << o.message;
        EXPECT_EQ(o.restoredAdminData, c.admin);
        auto restored = unit->with([&](unitsim::BackupUnitState& st) {
            // The key is looked up with count first, since operator[] would create an empty entry.
            // That keeps an item restored with no bytes, as in the last case, apart from one that
            // was never restored.
            return st.restored.count(c.restoredAs) ? std::optional<Bytes>(st.restored[c.restoredAs]) : std::nullopt;
        });
        ASSERT_TRUE(restored);
        // The 24 header bytes stay behind; what the unit stores begins after them.
        EXPECT_EQ(*restored, Bytes(file.begin() + 24, file.end()));
    }
}

TEST_F(BackupEngineTest, RestoreRefusalsEndWithTheUnitsReason) {
    Put({4, 130, 5}, unitsim::backupPattern(3000, 21));
    Put({5, kNoKey, 5}, unitsim::backupPattern(3000, 22));
    // One file serves all cases, because a restore does not use it up.
    const fs::path ownerName = BackUp(23, {5});
    struct Case {
        const char* name;
        uint32_t atPacket, code;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"code 7 on the third packet", 3, 7, vmGetBackupErrorDescription(7).str()},
        {"code 37 on a mailbox prompt", 2, 37, vmGetBackupErrorDescription(37).str()},
        {"code 3 on a later packet", 2, 3, vmGetBackupErrorDescription(3).str()},
        {"code 24 on the first packet", 1, 24, text::GetTranslatedText("IDExceptRaduradDoc_cpp46")},
        {"code 99 on the first packet", 1, 99, vmGetBackupErrorDescription(99).str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit->with([&](unitsim::BackupUnitState& st) {
            st.restoreRefuseAtPacket = c.atPacket;
            st.restoreRefusal = c.code;
            st.restored.clear();
        });
        const RestoreOutcome o = RunRestore(ownerName.string());
        EXPECT_EQ(o.status, RestoreOutcome::kFailed);
        // The outcome's code says just that the unit refused; which reason it gave can be told
        // from the message alone.
        EXPECT_EQ(o.code, restore_code::kRefusedByUnit);
        EXPECT_EQ(o.message, c.message);
        // Nothing may be kept even when the refusal comes after packets that the unit had
        // accepted.
        EXPECT_TRUE(unit->with([](unitsim::BackupUnitState& st) { return st.restored.empty(); }));
        EXPECT_EQ(CommandCodes().back(), pa::OnLine) << "the lines come back";
    }
    // The count is not reset between the cases, so this covers all of them: a unit that has
    // refused is not sent a cancel as well.
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.restoreCancels; }), 0u);
}

TEST_F(BackupEngineTest, RestorePasswordIsAskedSentInBcdAndLimitedToThreeTries) {
    Put({5, kNoKey, 5}, unitsim::backupPattern(2000, 31));
    const fs::path messages = BackUp(29, {5});
    ASSERT_FALSE(messages.empty());
    struct Case {
        const char* name;
        std::vector<std::string> typed;
        RestoreOutcome::Status status;
        // A cancel goes out when the user gives up and also after the third wrong password, but
        // not after a success.
        unsigned cancels;
        size_t passwordPackets;
    };
    const std::vector<Case> cases = {
        {"wrong, then right", {"9999", "12345"}, RestoreOutcome::kSucceeded, 0, 2},
        {"cancelled at the second ask", {"1"}, RestoreOutcome::kCancelled, 1, 1},
        {"wrong three times", {"1", "2", "3"}, RestoreOutcome::kFailed, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unit->with([](unitsim::BackupUnitState& st) {
            // The password and the counters are set anew, as the unit keeps its state from one
            // case to the next.
            st.restorePassword = "12345";
            st.passwordPackets.clear();
            st.restored.clear();
            st.restoreCancels = 0;
        });
        passwords = c.typed;
        const RestoreOutcome o = RunRestore(messages.string());
        EXPECT_EQ(o.status, c.status) << o.message;
        auto st = unit->with([](unitsim::BackupUnitState& s) { return s; });
        EXPECT_EQ(st.restoreCancels, c.cancels);
        ASSERT_EQ(st.passwordPackets.size(), c.passwordPackets);
        EXPECT_EQ(st.passwordPackets[0].size(), 8u);
        if (c.status == RestoreOutcome::kSucceeded) {
            // Two digits go into a byte, the first in the upper half, and unused halves are filled
            // with F. "12345" gives 12 34 5F and then five times FF, 8 bytes in all. Index 1 is
            // the second try, after "9999".
            EXPECT_EQ(st.passwordPackets[1], (Bytes{0x12, 0x34, 0x5F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
            const Bytes file = Read(messages);
            EXPECT_EQ((st.restored[unitsim::BackupKey{5, kNoKey, 5}]), Bytes(file.begin() + 24, file.end()));
        }
        if (c.status == RestoreOutcome::kFailed)
            EXPECT_EQ(o.message, text::GetTranslatedText("IDExceptRaduradDoc_cpp52"));
    }
}

TEST_F(BackupEngineTest, ShortOrMissingFileIsRefusedBeforeAnythingIsSent) {
    Put({2, kNoKey, kNoKey}, unitsim::backupPattern(3000, 41));
    const fs::path file = BackUp(2);
    // The header still announces 3000 bytes while 2999 are left, so the lack can be found from the
    // file alone.
    fs::resize_file(file, fs::file_size(file) - 1);
    // Forgets the commands of the backup above, so that the last check speaks for both restores:
    // not even OffLine may go out for a file that cannot be used.
    sim.clearTranscript();
    RestoreOutcome o = RunRestore(file.string());
    EXPECT_EQ(o.status, RestoreOutcome::kFailed);
    EXPECT_EQ(o.message, text::GetTranslatedText("IDMsgBackupFileShort"));
    o = RunRestore((dir / "none.bkp").string());
    EXPECT_EQ(o.message, text::GetTranslatedText("IDExceptRaduradDoc_cpp48"));
    EXPECT_TRUE(CommandCodes().empty());
}

// Each restore leaves one record once the file names its item: its item
// after the restore prefix and the result in the backups' words.
TEST_F(BackupEngineTest, EachRestoreLeavesOneRecordOfItsItemAndResult) {
    Put({2, kNoKey, kNoKey}, unitsim::backupPattern(3000, 61));
    Put({5, kNoKey, 5}, unitsim::backupPattern(2000, 62));
    const fs::path system = BackUp(2);
    BackUp(29, {5});
    // The path that BackUp returns is the last by name, which need not be the newer file, so the
    // messages file is found as the one that is not the system file. This has to happen before the
    // short copy joins the folder.
    fs::path messages;
    for (const fs::path& f : Files())
        if (f != system) messages = f;
    const fs::path shortFile = dir / "short.bkp";
    fs::copy_file(system, shortFile);
    fs::resize_file(shortFile, fs::file_size(shortFile) - 1);
    struct Case {
        const char* name;
        fs::path file;
        std::function<void()> arrange;
        std::vector<std::string> passwords;
        std::vector<std::string> records;
    };
    const std::vector<Case> cases = {
        {"restored", system, [] {}, {}, {"Restore System Parameter: Completed"}},
        {"refused by the unit", system,
         [this] { unit->with([](unitsim::BackupUnitState& st) { st.restoreRefuseAtPacket = 1; }); }, {},
         {"Restore System Parameter: " + BackupErrorResult(7)}},
        {"the password asked and cancelled", messages,
         [this] { unit->with([](unitsim::BackupUnitState& st) { st.restorePassword = "12345"; }); }, {},
         {"Restore Mailbox Messages 05: Abandoned"}},
        {"the password wrong three times", messages,
         [this] { unit->with([](unitsim::BackupUnitState& st) { st.restorePassword = "12345"; }); }, {"1", "2", "3"},
         {"Restore Mailbox Messages 05: " + BackupErrorResult(restore_code::kPasswordRefused)}},
        {"the lines stay on line", system,
         [this] { maintenance->with([](unitsim::MaintenanceState& st) { st.lineRefusal = 1; }); }, {},
         {"Restore System Parameter: Not Completed (Can not Offline)"}},
        {"a file shorter than it says", shortFile, [] {}, {}, {"Restore System Parameter: File Error"}},
        {"no file", dir / "none.bkp", [] {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Back to a unit that accepts everything: packet 0 means no refusal, and without a
        // password none is asked for. This must run before arrange, which changes single settings.
        unit->with([](unitsim::BackupUnitState& st) {
            st.restoreRefuseAtPacket = 0;
            st.restoreRefusal = 7;
            st.restorePassword.reset();
        });
        maintenance->with([](unitsim::MaintenanceState& st) { st.lineRefusal.reset(); });
        c.arrange();
        passwords = c.passwords;
        {
            std::lock_guard<std::mutex> lock(mu);
            history.clear();
        }
        RunRestore(c.file.string());
        EXPECT_EQ(Results(), c.records);
        std::lock_guard<std::mutex> lock(mu);
        for (const BackupHistoryRecord& r : history) {
            // The description is the one RunRestore hands to SetHistory, not that of the backup
            // which made the file.
            EXPECT_EQ(r.description, "Manual_20240131100000");
            EXPECT_FALSE(r.start.empty());
            EXPECT_NE(r.elapsed.find(" h "), std::string::npos);
        }
    }
}

TEST_F(BackupEngineTest, RestoreCancelTellsTheUnit) {
    Put({1, 1, kNoKey}, unitsim::backupPattern(1 << 20, 51));
    const fs::path program = BackUp(0);
    std::atomic<bool> stop{false};
    std::thread canceller([&] {
        // Waits for 2032 bytes (4 * 508) of the one mebibyte, so the unit has taken in part of the
        // item when Cancel comes.
        while (!stop && !(state.Progress() >= 4 * 508 && state.RequestCancel()))
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    });
    const RestoreOutcome o = RunRestore(program.string());
    stop = true;
    canceller.join();
    EXPECT_EQ(o.status, RestoreOutcome::kCancelled);
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.restoreCancels; }), 1u);
    // The part already sent must not remain in the unit as a restored item.
    EXPECT_TRUE(unit->with([](unitsim::BackupUnitState& st) { return st.restored.empty(); }));
}

}  // namespace
}  // namespace radurad
