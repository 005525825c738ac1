// The document's maintenance, LAN, date-and-time and quick set-up operations
// against the unit simulator: what each sends and keeps, and that a refusal
// by the unit ends it with its translated text and leaves the document's and
// the caller's records as they were.
#include "tests/console/document/unitops_fixture.h"

#include "core/transport/tcpiplayer.h"

#include <sys/stat.h>

#include <cstring>

namespace doctest {
namespace {

using namespace radurad;
namespace pa = unitsim::pa;

// Each test builds a CRaduradDoc on the connected simulator, runs an operation and compares three
// places: the unit's tables or received commands, the record the caller passed in, and the texts
// that reached the frame. A worker's text arrives only after its window has closed, so
// FrameTexts(n) serves the user-interface thread until n texts are there, while FrameTexts()
// returns what has come so far. Refusals set in the simulator and the recorded commands build up
// during a test, so a test that runs several operations clears or replaces them in between.
class console_document_UnitOps : public UnitOpsTest {};

TEST_F(console_document_UnitOps, MaintenanceOperationsExchangeTheirRecords) {
    sim.setTable(3, unitsim::kNoKey, Bytes(40, 7));  // report 3 holds data
    CRaduradDoc doc(Services());

    ASSERT_TRUE(doc.ReadSoftwareVersion());
    EXPECT_STREQ(doc.UnitData().versions[0].GetVersion().c_str(), "1.02");
    EXPECT_STREQ(doc.UnitData().versions[1].GetDateTime().c_str(), "2008/03/01");
    EXPECT_EQ(doc.UnitData().versionText, "VPU200");

    ASSERT_TRUE(doc.WriteMaintenanceSettings({1, 2, 3, 4}));
    EXPECT_EQ(sim.table(0, 27), (Bytes{1, 2, 3, 4}));

    // Read and write go through one method: true fills the record from unit table 50, false sends
    // it there. Changing byte 4 from 30 to 45 in between lets the table show that the write
    // arrived, and that the other five bytes went back as read.
    ClockRecord clock{};
    ASSERT_TRUE(doc.TransferUnitClock(clock, true));
    EXPECT_EQ(clock, (ClockRecord{8, 3, 15, 10, 30, 0}));
    clock[4] = 45;
    ASSERT_TRUE(doc.TransferUnitClock(clock, false));
    EXPECT_EQ(sim.table(50), (Bytes{8, 3, 15, 10, 45, 0}));

    ASSERT_TRUE(doc.ClearReportData(3));
    // The transcript also holds the other commands and the data frames, so Received picks out this
    // one code. Its word 1 carries the report number.
    const auto clears = Received(pa::ReportClear);
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].word(1), 3u);
    EXPECT_TRUE(FrameTexts().empty());
    EXPECT_EQ(doc.GetOperationState(), opstate::kIdle);
}

TEST_F(console_document_UnitOps, ALongerClockAnswerFillsSixBytesAndAShortOneNone) {
    CRaduradDoc doc(Services());
    // Eight bytes come back for a record of six: 9, 1, 2, 3, 4, 5 are taken, and the trailing 6
    // and 7 are dropped without an error.
    sim.setTable(50, unitsim::kNoKey, Bytes{9, 1, 2, 3, 4, 5, 6, 7});
    ClockRecord clock{};
    ASSERT_TRUE(doc.TransferUnitClock(clock, true));
    EXPECT_EQ(clock, (ClockRecord{9, 1, 2, 3, 4, 5}));
    // Three bytes cannot fill the record, so the read fails as a whole. The record must still hold
    // the values of the read before, not 1, 1, 1 followed by old bytes.
    sim.setTable(50, unitsim::kNoKey, Bytes{1, 1, 1});
    EXPECT_FALSE(doc.TransferUnitClock(clock, true));
    EXPECT_EQ(clock, (ClockRecord{9, 1, 2, 3, 4, 5}));
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc_cpp77")});
}

TEST_F(console_document_UnitOps, EveryRefusalEndsWithItsTextAndKeepsTheRecords) {
    // One row per operation: refuse prepares the simulator, run calls the operation and returns
    // its result, and key names the text the frame must receive.
    struct Case {
        const char* name;
        std::function<void()> refuse;
        std::function<bool(CRaduradDoc&)> run;
        const char* key;
    };
    sim.setTable(3, unitsim::kNoKey, Bytes(40, 7));
    const std::vector<Case> cases = {
        {"versions", [this] { Refuse(pa::Versions); }, [](CRaduradDoc& d) { return d.ReadSoftwareVersion(); },
         "IDExceptRaduradDoc_cpp75"},
        {"maintenance", [this] { RefuseTable(0, 27); },
         [](CRaduradDoc& d) {
             return d.WriteMaintenanceSettings({9, 9, 9, 9});
         },
         "IDExceptRaduradDoc_cpp76"},
        {"clock read", [this] { RefuseTable(50, unitsim::kNoKey); },
         [](CRaduradDoc& d) {
             // The record starts with values that differ from the unit's clock, so a refused read
             // that still touched it would show in the comparison below.
             ClockRecord c{1, 2, 3, 4, 5, 6};
             const bool ok = d.TransferUnitClock(c, true);
             EXPECT_EQ(c, (ClockRecord{1, 2, 3, 4, 5, 6}));
             return ok;
         },
         "IDExceptRaduradDoc_cpp77"},
        {"clock write", [this] { Refuse(pa::Write); },
         [](CRaduradDoc& d) {
             ClockRecord c{1, 2, 3, 4, 5, 6};
             return d.TransferUnitClock(c, false);
         },
         "IDExceptRaduradDoc_cpp78"},
        {"report clear", [this] { Refuse(pa::ReportClear); }, [](CRaduradDoc& d) { return d.ClearReportData(3); },
         "IDExceptRaduradDoc_cpp87"},
        {"LAN read", [this] { RefuseTable(51, unitsim::kNoKey); },
         [](CRaduradDoc& d) {
             LAN_SETTINGS s{};
             return d.GetLanSettings(s);
         },
         "IDExceptRaduradDoc2_cpp29"},
        // Over the LAN a refusal is a failure all the same.
        {"LAN write", [this] { Refuse(pa::Write); },
         [](CRaduradDoc& d) {
             LAN_SETTINGS s{};
             return d.SetLanSettings(s);
         },
         "IDExceptRaduradDoc2_cpp30"},
        {"date and time", [this] { ops->with([](unitsim::UnitOpsState& st) { st.refusedQuickSetup.insert(2); }); },
         [](CRaduradDoc& d) {
             date_time t{};
             return d.GetDateTime(t);
         },
         "IDExceptRaduradDoc2_cpp35"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Refuse and RefuseTable only insert into these sets. Without the clearing, the refusal of
        // Versions from the first row would stay in force for all later rows.
        ops->with([](unitsim::UnitOpsState& st) {
            st.refused.clear();
            st.refusedTables.clear();
            st.refusedQuickSetup.clear();
        });
        // The texts of the row before must go first, or FrameTexts(1) would return at once with
        // the old text instead of waiting for the new one.
        ClearRecords();
        CRaduradDoc doc(Services());
        c.refuse();
        EXPECT_FALSE(c.run(doc));
        EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T(c.key)});
        // A successful version read puts VPU200 here, so the empty text shows that the refused one
        // kept nothing. The document is new for each row, so nothing can be left from an earlier
        // one.
        EXPECT_EQ(doc.UnitData().versionText, "");
        EXPECT_EQ(doc.GetOperationState(), opstate::kIdle);
    }
    // The table has no entry until a maintenance write succeeds. The only such write in this test,
    // 9, 9, 9, 9, was refused.
    EXPECT_FALSE(sim.table(0, 27)) << "no maintenance settings reached the unit";
}

TEST_F(console_document_UnitOps, EditingTheClockWritesOnlyWhatTheDialogAccepted) {
    CRaduradDoc doc(Services());
    std::vector<ClockRecord> shown;
    // EditUnitClock reads the clock, hands it to the callback as the dialog, and writes it back
    // only if the callback returns true.
    EXPECT_FALSE(doc.EditUnitClock([&](ClockRecord& c) {
        shown.push_back(c);
        return false;
    }));
    EXPECT_TRUE(Received(pa::Write).empty()) << "a cancelled dialog writes nothing";
    EXPECT_EQ(sim.table(50), (Bytes{8, 3, 15, 10, 30, 0}));
    EXPECT_TRUE(doc.EditUnitClock([&](ClockRecord& c) {
        c[3] = 23;
        return true;
    }));
    EXPECT_EQ(sim.table(50), (Bytes{8, 3, 15, 23, 30, 0}));
    // Only the first callback adds to shown, so one entry means the cancelled dialog ran exactly
    // once. It was given the clock as read from the unit.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], (ClockRecord{8, 3, 15, 10, 30, 0}));

    RefuseTable(50, unitsim::kNoKey);
    bool dialogRan = false;
    // The callback would both set the flag and accept, so a dialog shown after the failed read
    // could not go unnoticed.
    EXPECT_FALSE(doc.EditUnitClock([&](ClockRecord&) { return dialogRan = true; }));
    EXPECT_FALSE(dialogRan) << "a failed read shows no dialog";
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc_cpp77")});
}

TEST_F(console_document_UnitOps, LanSettingsOfTheUnitsLayoutAndDateAndTime) {
    CRaduradDoc doc(Services());
    LAN_SETTINGS settings{};
    ASSERT_TRUE(doc.GetLanSettings(settings));
    const uint8_t head[14] = {192, 168, 1, 10, 255, 255, 255, 0, 192, 168, 1, 1, 0x10, 0x27};
    EXPECT_EQ(std::memcmp(settings.data, head, 14), 0) << "the 14-byte record of the 1.0 layout";
    // One byte is changed from 10 to 77 and the record sent back. Table 51 must then hold that
    // byte and still be 14 bytes long, the size this layout uses.
    settings.data[3] = 77;
    ASSERT_TRUE(doc.SetLanSettings(settings));
    const auto stored = sim.table(51);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->size(), 14u);
    EXPECT_EQ((*stored)[3], 77);

    date_time when{};
    // This does not read clock table 50 as TransferUnitClock does: it is a quick set-up request,
    // which the refusal test blocks with number 2. The year comes as 8, not as four digits.
    ASSERT_TRUE(doc.GetDateTime(when));
    EXPECT_EQ(when.year, 8);
    EXPECT_EQ(when.minute, 30);
    EXPECT_TRUE(FrameTexts().empty());
}

TEST_F(console_document_UnitOps, LanSettingsOverTheLanSucceedWhenTheAnswerNeverComes) {
    CRaduradDoc doc(Services());
    // The unit takes its new address at once: nothing more comes back.
    unitsim::Faults f;
    // From the write command on, the simulator stays silent. Silence counts as success for this
    // one operation, while an explicit refusal of the same write is a failure, as the LAN write
    // row above expects.
    f.silentFrom = pa::Write;
    sim.setFaults(f);
    LAN_SETTINGS settings{};
    // The streamed text is evaluated only if the check fails, so the wait inside FrameTexts(1)
    // costs nothing when the test passes.
    EXPECT_TRUE(doc.SetLanSettings(settings)) << testing::PrintToString(FrameTexts(1));
}

TEST_F(console_document_UnitOps, QuickSetupStartsAndIsAbandonedWithTheDocumentRestored) {
    CRaduradDoc doc(Services());
    ASSERT_TRUE(doc.OnNewDocument());
    // This unit serves no group tables: the groups the quick set-up needs count as read.
    for (int group : {0, 1, 3, 4}) doc.SetGroupRead(group, true);
    // A mark set only in the document. It is overwritten after the start, and abandoning must
    // bring it back.
    doc.AdminTable()[100] = 0x5A;
    const std::string snapshot = CRaduradDoc::QuickSetupSnapshotPath();

    ASSERT_TRUE(doc.StartQuickSetup());
    // The answer script is empty, so the box returns OK and the start goes on to take the lines
    // off line.
    EXPECT_EQ(boxes.Texts(), std::vector<std::string>{T("IDNewMessageLineOFLNAndRestore00")});
    EXPECT_TRUE(AllLinesOffline());
    auto qs = Received(pa::QuickSetup);
    ASSERT_EQ(qs.size(), 1u);
    // Word 1 of the quick set-up command tells the step: 0 enters the mode, and 1, checked after
    // abandoning, leaves it.
    EXPECT_EQ(qs[0].word(1), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(snapshot.c_str(), &st), 0);
    // The copy holds the document's data in a file, so only its owner may read and write it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    doc.AdminTable()[100] = 0;  // what the wizard changed
    ASSERT_TRUE(doc.AbandonQuickSetup()) << testing::PrintToString(FrameTexts(1));
    qs = Received(pa::QuickSetup);
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(qs[1].word(1), 1u);
    EXPECT_EQ(doc.AdminTable()[100], 0x5A);
    // The lines come back after the window has closed.
    EXPECT_TRUE(coretest::eventually([this] { return AllLinesOnline(); }));
    EXPECT_FALSE(std::filesystem::exists(snapshot));
    EXPECT_TRUE(FrameTexts().empty());
}

TEST_F(console_document_UnitOps, QuickSetupFailuresLeaveNoSnapshot) {
    CRaduradDoc doc(Services());
    ASSERT_TRUE(doc.OnNewDocument());
    const std::string snapshot = CRaduradDoc::QuickSetupSnapshotPath();

    // This unit serves no group tables: a group the quick set-up needs cannot
    // be read, and it stops before the user is asked about the lines.
    EXPECT_FALSE(doc.StartQuickSetup());
    // Other boxes may have been shown by now, so the check looks for the one question about the
    // lines instead of expecting an empty list.
    const std::vector<std::string> asked = boxes.Texts();
    EXPECT_TRUE(std::find(asked.begin(), asked.end(), T("IDNewMessageLineOFLNAndRestore00")) == asked.end());
    EXPECT_TRUE(Received(pa::OffLine).empty());
    EXPECT_TRUE(Received(pa::QuickSetup).empty());
    EXPECT_FALSE(std::filesystem::exists(snapshot));
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc2_cpp1")});
    ClearRecords();

    // From here the groups count as read.
    for (int group : {0, 1, 3, 4}) doc.SetGroupRead(group, true);

    // The user keeps the lines on line: nothing is sent, no copy is written.
    boxes.answers = {mb::kIdCancel};
    // The single Cancel in the script is used up here, so the later starts get OK again. No text
    // may come either: the next check of the frame expects exactly one, from the refused mode.
    EXPECT_FALSE(doc.StartQuickSetup());
    EXPECT_TRUE(Received(pa::OffLine).empty());
    EXPECT_TRUE(Received(pa::QuickSetup).empty());
    EXPECT_FALSE(std::filesystem::exists(snapshot));

    // The unit refuses the quick set-up mode: the lines come back on line.
    ops->with([](unitsim::UnitOpsState& s) { s.refusedQuickSetup.insert(0); });
    EXPECT_FALSE(doc.StartQuickSetup());
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc2_cpp31")});
    EXPECT_TRUE(AllLinesOnline());
    EXPECT_FALSE(std::filesystem::exists(snapshot));

    // The lines cannot go off line: the start ends without a text.
    ClearRecords();
    // The refusal of step 0 is still set, but it plays no part here: the start must stop at the
    // lines, before a quick set-up command is sent.
    maintenance->with([](unitsim::MaintenanceState& s) { s.lineRefusal = 3; });
    EXPECT_FALSE(doc.StartQuickSetup());
    EXPECT_TRUE(FrameTexts().empty());
    EXPECT_TRUE(Received(pa::QuickSetup).empty());
    EXPECT_FALSE(std::filesystem::exists(snapshot));
    maintenance->with([](unitsim::MaintenanceState& s) { s.lineRefusal.reset(); });

    // Leaving the mode is refused: the copy goes all the same.
    ops->with([](unitsim::UnitOpsState& s) { s.refusedQuickSetup = {1}; });
    // The assignment above replaced the whole set, so entering the mode works again and only
    // leaving it is refused.
    ASSERT_TRUE(doc.StartQuickSetup());
    ASSERT_TRUE(std::filesystem::exists(snapshot));
    EXPECT_FALSE(doc.AbandonQuickSetup());
    EXPECT_EQ(FrameTexts(1).back(), T("IDExceptRaduradDoc2_cpp33"));
    EXPECT_FALSE(std::filesystem::exists(snapshot));
}

TEST_F(console_document_UnitOps, AbandoningWhileNotConnectedDoesNothingAndSucceeds) {
    CRaduradDoc doc(Services());
    ASSERT_TRUE(doc.OnNewDocument());
    // Ten bytes that are no real copy stand for one left behind. Abandoning must delete the file
    // even though it restores nothing from it.
    WriteFile(CRaduradDoc::QuickSetupSnapshotPath(), Bytes(10, 1));
    transport->Disconnect(0);
    sim.clearTranscript();
    EXPECT_TRUE(doc.AbandonQuickSetup());
    // The fixture sets lastView whenever a progress view is made, so null means none was made
    // since the test began.
    EXPECT_EQ(lastView, nullptr) << "no progress window";
    EXPECT_FALSE(std::filesystem::exists(CRaduradDoc::QuickSetupSnapshotPath()));
}

}  // namespace
}  // namespace doctest
