// Scheduled backups end to end: the schedule loop reads a due schedule,
// connects with its stored profile to the unit simulator over loopback,
// receives the selected items into item files and records each in the
// model's backup history; refused items, a lost link, failed connections
// and the console's refusal and abort.

#include "schedbackup/engine/schedule_loop.h"

#include "console/backup/history.h"
#include "core/foundation/ostrell.h"
#include "core/transport/transportengine.h"
#include "platform/files.h"
#include "schedbackup/engine/profiles.h"
#include "tests/schedbackup/engine/engine_test_support.h"
#include "tests/support/core_settings.h"
#include "tests/support/simulator_fixture.h"
#include "tools/unitsim/handlers_backup.h"
#include "tools/unitsim/handlers_maintenance.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace tressavel {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using enginetest::Local;
using unitsim::kNoKey;

// Text fields of the history come back padded with spaces at the end, which would break
// comparisons. Spaces in front are kept.
std::string Trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

class ScheduledRunTest : public coretest::SimulatorCoreTest {
protected:
    explicit ScheduledRunTest(unitsim::Config cfg = {})
        : coretest::SimulatorCoreTest("/tmp/tressavel_run_registry", std::move(cfg)) {
        maintenance = unitsim::installMaintenanceHandlers(sim);
        unit = unitsim::installBackupHandlers(sim);
    }

    void SetUp() override {
        SimulatorCoreTest::SetUp();
        // A fatal check in the base's SetUp returns from that function alone, so the failure has
        // to be looked for here before the simulator's port is used.
        if (HasFatalFailure()) return;
        coretest::setSetting("ReceiveTimeout", 10000);
        root = enginetest::TestRoot("scheduled_run");
        folder = DataFolder(root);
        out = root + "/out";
        fs::create_directories(fs::path(folder.Path(kProfile50File)).parent_path());
        fs::create_directories(fs::path(folder.Path(kSchedule200File)).parent_path());
        // The profile is stored in the 50 model's file while the schedules below belong to the 200
        // model, so the runs that connect also show that a profile is found in the other model's
        // file.
        ASSERT_TRUE(WriteProfileFile(folder.Path(kProfile50File), {Profile("Office", sim.port())}));
    }

    void TearDown() override {
        // The loop goes first, while the core it was given still exists. It is also declared ahead
        // of the mutex and the lists its hooks write to, and would otherwise outlive them.
        loop.reset();
        SimulatorCoreTest::TearDown();
    }

    static ConnectionProfileRecord Profile(const std::string& name, uint16_t port) {
        ConnectionProfileRecord p;
        p.name = name;
        p.kind = ConnectionProfileRecord::kLan;
        p.address = "127.0.0.1";
        p.port = std::to_string(port);
        return p;
    }

    // A daily schedule of the 200 model at 10:00 with these record bytes.
    void Schedule(std::initializer_list<int> recordBytes, std::vector<std::string> listA = {},
                  std::vector<std::string> listB = {}, const std::string& profile = "Office") {
        ScheduleRecord r = enginetest::Daily(10, 0, scheduleName);
        r.folder = out;
        r.profile = profile;
        for (int b : recordBytes) r.flags[static_cast<size_t>(b - 1049)] = 1;
        r.listA = std::move(listA);
        r.listB = std::move(listB);
        ASSERT_TRUE(WriteScheduleFile(folder.Path(kSchedule200File), {r}));
    }

    // The loop, read at 09:59:30; its run starts at 10:00:15.
    void StartLoop() {
        ScheduleLoopOptions options;
        options.run.folder = folder;
        options.run.text = text;
        options.run.clock = [this] { return now.load(); };
        options.run.readyDelayMs = 0;
        options.resultPollMs = 2;
        options.answerPollMs = 2;
        ScheduleLoopHooks hooks;
        hooks.queueResult = [this](int r) {
            std::lock_guard<std::mutex> lock(mu);
            results.push_back(r);
        };
        hooks.runStarted = [this](const std::string& name) {
            if (onRunStarted) onRunStarted(name);
        };
        hooks.message = [this](const std::string& text) {
            std::lock_guard<std::mutex> lock(mu);
            messages.push_back(text);
        };
        now = Local(2026, 12, 13, 9, 59, 30);
        loop = std::make_unique<ScheduleLoop>(core, options, hooks);
        ASSERT_TRUE(loop->AnnounceStart());
        ASSERT_EQ(loop->Begin(), ScheduleLoop::Outcome::kContinue);
        ASSERT_EQ(loop->Schedules().Size(), 1u);
    }

    void RunDue() {
        // Fifteen seconds late on purpose: file names and history records carry the actual start,
        // 10:00:15, while the schedule's last run is noted as the due time, 10:00.
        now = Local(2026, 12, 13, 10, 0, 15);
        ASSERT_EQ(loop->Step(), ScheduleLoop::Outcome::kContinue);
        EXPECT_TRUE(loop->Schedules().IsEmpty());
        // The schedule has run for this due time.
        EXPECT_EQ(ReadScheduleFile(folder.Path(kSchedule200File))[0].lastRun, Local(2026, 12, 13, 10, 0));
    }

    // The three parts of the key come back in the item file as its kind, item number and mailbox;
    // kNoKey stands for a part the item does not have.
    void Put(unitsim::BackupKey key, Bytes bytes) {
        unit->with([&](unitsim::BackupUnitState& st) { st.items[key] = std::move(bytes); });
    }

    std::vector<std::string> Files() {
        std::vector<std::string> names;
        if (fs::exists(out))
            for (auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
        // Directory order is unspecified, so the names are sorted for comparison. A folder that
        // was never created counts as no files.
        std::sort(names.begin(), names.end());
        return names;
    }

    // "item: result" of every history record of the model's file.
    std::vector<std::string> History(const char* model = "QMORV200",
                                     std::vector<radurad::BackupHistoryRecord>* all = nullptr) {
        std::vector<std::string> lines;
        radurad::CHistoryDatabase db(root + "/" + model + "/" + radurad::kHistoryFileName);
        const std::optional<uint32_t> count = db.GetRecordCount();
        // A missing or empty history gives an empty list, so tests can expect "no record" without
        // caring whether the file was made.
        if (!count || *count == 0) return lines;
        EXPECT_TRUE(db.Open());
        // Records are numbered from 1, and the count is passed along with each read.
        for (uint32_t n = 1; n <= *count; ++n) {
            radurad::BackupHistoryRecord r;
            EXPECT_TRUE(db.ReadRecord(n, *count, r));
            r = {Trimmed(r.description), Trimmed(r.item), Trimmed(r.result), Trimmed(r.start), Trimmed(r.elapsed)};
            lines.push_back(r.item + ": " + r.result);
            // Records are appended, so the caller passes an empty vector when it wants this file's
            // records alone.
            if (all) all->push_back(r);
        }
        db.Close();
        return lines;
    }

    std::vector<int> Results() {
        std::lock_guard<std::mutex> lock(mu);
        return results;
    }

    unsigned BackupRequests() {
        return unit->with([](unitsim::BackupUnitState& st) { return st.backupRequests; });
    }

    std::shared_ptr<unitsim::Maintenance> maintenance;
    std::shared_ptr<unitsim::BackupUnit> unit;
    std::string root, out;
    DataFolder folder{"/nonexistent"};
    std::atomic<std::time_t> now{0};
    std::unique_ptr<ScheduleLoop> loop;
    std::mutex mu;
    std::vector<int> results;
    std::vector<std::string> messages;
    std::function<void(const std::string&)> onRunStarted;
    std::string scheduleName = "Nightly";
    std::function<std::string(const std::string&, const std::string&)> text = enginetest::FakeText;
};

TEST_F(ScheduledRunTest, ADueScheduleBecomesItemFilesAndHistoryRecords) {
    const Bytes program = unitsim::backupPattern(3000, 1), owner = unitsim::backupPattern(700, 2),
                messages123 = unitsim::backupPattern(1500, 3);
    Put({1, 1, kNoKey}, program);
    Put({4, 130, 123}, owner);
    Put({5, kNoKey, 123}, messages123);
    // 1049 selects H1, 1072 selects H22 for the mailboxes of the first list and 1078 selects H28
    // for those of the second. With "123" in both lists that makes three items, one for each Put
    // above.
    Schedule({1049, 1072, 1078}, {"123"}, {"123"});
    StartLoop();
    RunDue();

    EXPECT_EQ(Results(), std::vector<int>{2});
    // The start of the run, 13 December 2026 10:00:15, as year to second without separators.
    const std::string stamp = "_20261213100015";
    const std::string programFile = "F1200" + stamp + "-2_0.bkp", ownerFile = "F22_123" + stamp + ".bkp",
                      messagesFile = "F28123" + stamp + ".bkp";
    std::vector<std::string> expected{programFile, ownerFile, messagesFile};
    std::sort(expected.begin(), expected.end());
    ASSERT_EQ(Files(), expected);

    // An item file is a 24-byte header followed by the data as received. The header holds four
    // letters, version, kind, item, four mailbox bytes and the data's length, so the 3000-byte
    // program makes a file of 3024 bytes.
    struct FileCase {
        std::string name;
        uint32_t version, kind, item;
        // The mailbox digits are packed two to a byte and the rest is filled with F: "123" becomes
        // 12 3F FF FF, and an item without a mailbox has F throughout.
        uint8_t mailbox[4];
        const Bytes& data;
    };
    const FileCase files[] = {
        {programFile, 109, 1, 1, {0xFF, 0xFF, 0xFF, 0xFF}, program},
        {ownerFile, 101, 4, 130, {0x12, 0x3F, 0xFF, 0xFF}, owner},
        {messagesFile, 101, 5, 0xFFFFFFFF, {0x12, 0x3F, 0xFF, 0xFF}, messages123},
    };
    for (const FileCase& f : files) {
        Bytes b;
        ASSERT_TRUE(platform::readFile(out + "/" + f.name, b, 1 << 20));
        ASSERT_EQ(b.size(), 24 + f.data.size()) << f.name;
        // The numbers are read as 32-bit words in the machine's own byte order. The mailbox, word
        // 4, is compared as bytes instead, since its digits stand in reading order.
        uint32_t words[6];
        std::memcpy(words, b.data(), sizeof words);
        EXPECT_EQ(std::memcmp(b.data(), "VMBK", 4), 0) << f.name;
        EXPECT_EQ(words[1], f.version) << f.name;
        EXPECT_EQ(words[2], f.kind) << f.name;
        EXPECT_EQ(words[3], f.item) << f.name;
        EXPECT_EQ(std::memcmp(b.data() + 16, f.mailbox, 4), 0) << f.name;
        EXPECT_EQ(words[5], f.data.size()) << f.name;
        EXPECT_TRUE(std::equal(f.data.begin(), f.data.end(), b.begin() + 24)) << f.name;
    }

    std::vector<radurad::BackupHistoryRecord> records;
    // The history follows the order in which the items were asked for, whereas the file list above
    // is sorted by name.
    EXPECT_EQ(History("QMORV200", &records), (std::vector<std::string>{"H1: Completed", "H22 123: Completed", "H28123: Completed"}));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records[0].start, "13/12/2026 10:00:15");
    // The schedule's name is the run's name, as the console's scheduled runs have it.
    for (const auto& r : records) EXPECT_EQ(r.description, "ManuallyBackup_Nightly");
    // Zero because the test's clock does not move during the run, not because the transfer took no
    // time.
    EXPECT_EQ(records[0].elapsed, "00 h 00 min 00 s");
    // The run is over: the unit is let go and the program's backup word is down.
    EXPECT_FALSE(core->GetTransportEngine()->IsConnected());
    ConsoleStatusSide console(folder);
    EXPECT_EQ(console.ProgramState().words[SchedulerStatusBlock::kBackupActive], 0);
}

// Three items are selected and the unit refuses the second. An ordinary refusal ends the run as
// failed after two requests; 0x17 is noted as "No Data", the third item is still fetched and the
// run counts as successful.
TEST_F(ScheduledRunTest, ARefusedItemStopsTheWalkUnlessItHoldsNoData) {
    struct Case {
        const char* name;
        uint32_t refusal;
        std::vector<std::string> history;
        unsigned requests;
        int result;
    };
    const Case cases[] = {
        {"refused with 0x05", 5, {"H1: Completed", "H2: Error(0x00000005)"}, 2, -2},
        {"no data (0x17)", 0x17, {"H1: Completed", "H2: No Data", "H3: Completed"}, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one fixture, so the files, history, results and request counter of the
        // first must be gone before the second is judged.
        fs::remove_all(out);
        fs::remove_all(root + "/QMORV200/" + radurad::kHistoryFileName);
        results.clear();
        unit->with([&](unitsim::BackupUnitState& st) {
            st.items.clear();
            st.refusals.clear();
            st.backupRequests = 0;
            st.items[{1, 1, kNoKey}] = unitsim::backupPattern(900, 1);
            st.items[{2, kNoKey, kNoKey}] = unitsim::backupPattern(600, 2);
            // The refusal is keyed like an item: this is H2, for which no data is stored. H3 is
            // the item of kind 2 above.
            st.refusals[{1, 2, kNoKey}] = c.refusal;
        });
        Schedule({1049, 1050, 1051});
        StartLoop();
        RunDue();
        EXPECT_EQ(History(), c.history);
        EXPECT_EQ(BackupRequests(), c.requests) << "no item after a failure is asked for";
        EXPECT_EQ(Results(), std::vector<int>{c.result});
        // The completed items' files stay; the refused one leaves none.
        EXPECT_EQ(Files().size(), c.requests == 2 ? 1u : 2u);
    }
}

// A unit whose login code is not the built-in one: the program logs in
// with the LAN code of the setting "DefaultLoginCodes".
class ScheduledRunLoginTest : public ScheduledRunTest {
protected:
    // Static because it is called to build the argument of the base constructor, when no object
    // exists yet.
    static unitsim::Config OwnLogin() {
        unitsim::Config cfg;
        cfg.loginCode = "unit0001";
        return cfg;
    }
    ScheduledRunLoginTest() : ScheduledRunTest(OwnLogin()) {}
};

TEST_F(ScheduledRunLoginTest, TheLoginCodeIsTheSettingsCodeOfTheProfilesKind) {
    Put({1, 1, kNoKey}, unitsim::backupPattern(900, 1));
    struct Case {
        const char* name;
        // The three codes follow one another without separators, eight characters each; the LAN
        // profile of this test takes the first eight, "unit0001".
        std::string codes;  // LAN, USB, modem
        int result;
        std::vector<std::string> history;
    };
    // A refused login is reported like a failed connection: result -2, and "Not Connected" for the
    // selected item.
    const Case cases[] = {
        {"the built-in codes", "", -2, {"H1: Not Connected"}},
        {"the unit's code for the LAN", "unit0001usb00002mdm00003", 2, {"H1: Completed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        fs::remove_all(out);
        fs::remove_all(root + "/QMORV200/" + radurad::kHistoryFileName);
        // An empty column means that the setting is absent, not that it is stored as an empty
        // text.
        if (c.codes.empty())
            coretest::deleteSetting(vmconnect::kDefaultLoginCodesValue);
        else
            coretest::setSetting(vmconnect::kDefaultLoginCodesValue, c.codes);
        Schedule({1049});
        StartLoop();
        RunDue();
        EXPECT_EQ(Results(), std::vector<int>{c.result});
        EXPECT_EQ(History(), c.history);
    }
}

TEST_F(ScheduledRunTest, AScheduleWithNothingSelectedFailsAndLeavesNoRecord) {
    // The unit does hold an item, so the missing requests below come from the empty selection and
    // not from an empty unit.
    Put({1, 1, kNoKey}, unitsim::backupPattern(900, 1));
    Schedule({});
    StartLoop();
    RunDue();
    EXPECT_EQ(Results(), std::vector<int>{-2});
    EXPECT_EQ(BackupRequests(), 0u);
    EXPECT_TRUE(History().empty());
    EXPECT_TRUE(Files().empty());
    EXPECT_FALSE(core->GetTransportEngine()->IsConnected());
}

// A schedule that has no name runs under the program's dated run name, which
// the history keeps as the console keeps its own dated runs.
TEST_F(ScheduledRunTest, AScheduleWithoutANameRunsUnderItsDatedRunName) {
    text = [](const std::string& section, const std::string& key) {
        return key == "ID_QuenbrookDlg_Description1" ? std::string("ScheduledBackup_")
                                                     : enginetest::FakeText(section, key);
    };
    scheduleName.clear();
    Put({1, 1, kNoKey}, unitsim::backupPattern(100, 1));
    Put({1, 2, kNoKey}, unitsim::backupPattern(100, 2));
    Schedule({1049, 1050});
    StartLoop();
    RunDue();
    EXPECT_EQ(Results(), std::vector<int>{2});
    std::vector<radurad::BackupHistoryRecord> records;
    ASSERT_EQ(History("QMORV200", &records), (std::vector<std::string>{"H1: Completed", "H2: Completed"}));
    // The moment the run began, as 14 digits after the last underscore.
    for (const auto& r : records) EXPECT_EQ(r.description, "ManuallyBackup_20261213100015");
}

// A work item that throws does not end the worker: the next item runs.
TEST(BackupWorkerTest, AnItemThatThrowsLeavesTheWorkerRunning) {
    BackupWorker worker;
    std::atomic<int> ran{0};
    // One exception derived from std::exception and one plain int: the worker has to catch both
    // kinds, since an exception that leaves a thread's function ends the whole process.
    worker.Post([] { throw std::runtime_error("refused"); });
    worker.Post([] { throw 7; });
    worker.Post([&ran] { ran.store(1); });
    // Waits for the third item for at least ten seconds before giving up, and goes on as soon as
    // it has run.
    for (int i = 0; i < 10000 && ran.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(ran.load(), 1);
    // The flag is declared after the worker and destroyed before it, so the worker is stopped
    // while the flag still exists.
    worker.Stop();
}

TEST_F(ScheduledRunTest, ALostLinkFailsTheItemAndLeavesNoFile) {
    Put({1, 1, kNoKey}, unitsim::backupPattern(900, 1));
    unitsim::Faults faults = sim.faults();
    // The unit falls silent from the backup request on. Login and connection still work, and the
    // program is left waiting for the item's reply, the moment at which the link is to break.
    faults.silentFrom = unitsim::pa::MakeBackup;
    sim.setFaults(faults);
    // Two items are selected, but the history below has one entry: a link lost during an item ends
    // the walk, and the second item is neither tried nor recorded.
    Schedule({1049, 1050});
    StartLoop();
    // RunDue keeps the test's thread busy until the run is over, so the link has to be cut from
    // another one. It is started after StartLoop because it uses the loop at once.
    std::thread cut([this] {
        // Once the program waits for the unit's answer, the unit goes away.
        while (!loop->Backup().AwaitingItemReply()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        sim.stop();
    });
    RunDue();
    cut.join();
    EXPECT_EQ(Results(), std::vector<int>{-2});
    EXPECT_EQ(History(), std::vector<std::string>{"H1: Not Connected"});
    EXPECT_TRUE(Files().empty());
}

TEST_F(ScheduledRunTest, ConnectionFailuresAreRecordedForEverySelectedItem) {
    struct Case {
        const char* name;
        std::string profile;
        int result;
        const char* historyFolder;
        std::string resultText;
        std::string runName;
        std::vector<std::string> messages;
        bool saved;  // the profile's connect record became the saved connection
    };
    // Cases that save no connect record come first: the saved one stays.
    const Case cases[] = {
        {"no such profile", "Nowhere", kNoProfileResult, "QMORV200", "Profile Error", "Nightly", {}, false},
        {"a USB profile without a unit on the USB port", "Usb", -2, "QMORV200", "Not Connected", "Nightly",
         {"IDMsgDornleth1"}, false},
        {"a modem profile that names no modem", "NoModem", -2, "QMORV200", "Not Connected", "Nightly",
         {"IDMsgDornleth2"}, false},
        {"a profile of no connection kind", "Odd", -2, "QMORV200", "Not Connected", "Nightly", {}, false},
        {"the unit cannot be reached", "Closed", -2, "QMORV200", "Not Connected", "Nightly", {}, true},
    };
    // The records start as LAN profiles, and the changes below make each of them fail at a
    // different step. The port does not matter for these three, which fail before any address is
    // used.
    ConnectionProfileRecord usb = Profile("Usb", 0), modem = Profile("NoModem", 0), odd = Profile("Odd", 0);
    usb.kind = ConnectionProfileRecord::kUsb;
    modem.kind = ConnectionProfileRecord::kModem;
    modem.modemIndex = ConnectionProfileRecord::kNoModem;
    // A kind that the run does not know fails like a missing connection, but without a message.
    odd.kind = 9;
    // A profile whose port nothing listens on.
    ASSERT_TRUE(WriteProfileFile(folder.Path(kProfile200File), {Profile("Closed", 1), usb, modem, odd}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        results.clear();
        messages.clear();
        fs::remove_all(root + "/QMORV200/" + radurad::kHistoryFileName);
        // One flag and two mailboxes make three selected items in all. A connection that fails
        // before the first item still leaves a record for each of the three, unlike a link lost
        // later on.
        Schedule({1049, 1072}, {"101", "102"}, {}, c.profile);
        StartLoop();
        RunDue();
        EXPECT_EQ(Results(), std::vector<int>{c.result});
        {
            std::lock_guard<std::mutex> lock(mu);
            EXPECT_EQ(messages, c.messages);
        }
        _VMConnectParams saved;
        const bool hasSaved = core->GetTransportEngine()->LoadConnectParams(&saved) != 0;
        // The unreachable unit is the one case that expects a saved record: the parameters are
        // saved even though the connection then fails. The other cases fail before there is
        // anything to save.
        EXPECT_EQ(hasSaved, c.saved);
        if (hasSaved) {
            EXPECT_EQ(saved.kind, VM_CONNECT_TCPIP);
            // A loaded block has to be released by the caller, and is released here only when
            // loading reported success.
            vmconnect::FreeConnectBlock(saved);
        }
        std::vector<radurad::BackupHistoryRecord> records;
        EXPECT_EQ(
            History(c.historyFolder, &records),
            (std::vector<std::string>{"H1: " + c.resultText, "H22 101: " + c.resultText, "H22 102: " + c.resultText}));
        // The stored description is derived from the schedule's name, so the expected text is made
        // by the history's own function.
        for (const auto& r : records) EXPECT_EQ(r.description, radurad::CHistoryDatabase::StoredDescription(c.runName));
        EXPECT_EQ(BackupRequests(), 0u);
    }
}

TEST_F(ScheduledRunTest, TheConsoleMayRefuseTheUnitOrAbortTheBackup) {
    ConsoleStatusSide console(folder);
    // Once a console has announced itself, the run asks it for the unit and waits for the answer.
    // The answer therefore comes from a second thread while RunDue is blocked.
    ASSERT_TRUE(console.Announce(true, true));

    // Refused: the schedule is dropped for this due time without a trace.
    Put({1, 1, kNoKey}, unitsim::backupPattern(900, 1));
    Schedule({1049});
    StartLoop();
    std::thread refuser([&] {
        while (!console.UnitRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // True means that the console keeps the unit; the false given further down lets it go.
        console.Answer(true);
    });
    RunDue();
    refuser.join();
    // Not even a result is queued, so a refusal differs from a failed run, which queues -2 and
    // records its items.
    EXPECT_TRUE(Results().empty());
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(BackupRequests(), 0u);
    // The answer word is cleared after use, so an old refusal cannot decide the next request.
    EXPECT_EQ(console.ConsoleState().words[ConsoleStatusBlock::kAnswer], 0);

    // Let go, then aborted by the console while the item's data arrives.
    Put({1, 1, kNoKey}, unitsim::backupPattern(2 << 20, 9));
    // Given before the loop starts, so the answer is already there when the run asks and no helper
    // thread is needed for it. The two megabytes put into the unit keep the transfer going long
    // enough to be aborted.
    console.Answer(false);
    Schedule({1049});
    StartLoop();
    // Lets the helper thread leave its loops if the run ends before the abort is noticed;
    // otherwise the join below could wait for ever.
    std::atomic<bool> done{false};
    std::thread aborter([&] {
        // Two acknowledged data packets show the transfer under way.
        for (size_t acks = 0; !done && acks < 2;) {
            // The whole transcript is read again on each pass, so the count starts from zero every
            // time.
            acks = 0;
            bool asked = false;
            for (const auto& e : sim.transcript()) {
                // Acknowledgements are counted only after the backup request; earlier ones belong
                // to the exchange before the transfer.
                asked = asked || e.code() == unitsim::pa::MakeBackup;
                if (asked && e.code() == unitsim::pa::ReturnOk) ++acks;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The request stays in the shared words until the loop looks at them. RunDue occupies the
        // main thread, so this thread calls ListenForAbort until it reports the request.
        console.RequestAbort();
        while (!done && !loop->ListenForAbort()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    RunDue();
    done = true;
    aborter.join();
    EXPECT_EQ(Results(), std::vector<int>{-2});
    EXPECT_EQ(History(), std::vector<std::string>{"H1: Abandoned"});
    EXPECT_TRUE(Files().empty()) << "no partial item file";
    // The unit is told of the abort exactly once, so it does not go on sending an item that nobody
    // receives.
    EXPECT_EQ(unit->with([](unitsim::BackupUnitState& st) { return st.backupCancels; }), 1u);
    // The abort word is cleared again, or it would also end the next run.
    EXPECT_EQ(console.ConsoleState().words[ConsoleStatusBlock::kAbort1], 0);
}

TEST_F(ScheduledRunTest, AnExitWhileTheReplyIsAwaitedEndsTheRunWhenTheReplyComes) {
    // Both selected items exist in the unit, so a single request shows that the exit held back the
    // second one.
    Put({1, 1, kNoKey}, unitsim::backupPattern(900, 1));
    Put({1, 2, kNoKey}, unitsim::backupPattern(900, 2));
    Schedule({1049, 1050});
    std::atomic<int> exits{0};
    std::string started;
    onRunStarted = [&](const std::string& name) {
        started = name;
        // The exit chosen while the first item's reply is awaited: the
        // program records the item as cancelled and hands over the rest.
        loop->SetExitRequested();
        // The function is handed over when the run starts but called once the first reply is in;
        // it writes the history entry itself.
        loop->Backup().SetExitPending([&] {
            loop->Backup().RecordExitOfCurrentItem();
            ++exits;
        });
    };
    StartLoop();
    RunDue();
    EXPECT_EQ(started, "Nightly");
    EXPECT_EQ(exits.load(), 1);
    EXPECT_EQ(BackupRequests(), 1u) << "no item after the exit";
    EXPECT_TRUE(Files().empty()) << "the item's file is dropped";
    // The interrupted run must not add a record of its own, or H1 would appear twice.
    EXPECT_EQ(History(), std::vector<std::string>{"H1: Abandoned"}) << "one entry, the exit's";
}

}  // namespace
}  // namespace tressavel
