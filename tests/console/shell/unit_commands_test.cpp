// The view's unit commands run from the frame's command table against the
// unit simulator: the diagnostics, the software version, the LAN settings
// and the quick set-up, with their dialogs stood in by the host.
#include "tests/console/document/unitops_fixture.h"

#include "console/shell/command_table.h"
#include "console/shell/unit_commands.h"
#include "console/shell/view_logic.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "core/transport/tcpiplayer.h"

#include <cstring>

namespace doctest {
namespace {

using namespace radurad;
namespace pa = unitsim::pa;

// Grants every read and apply and keeps no record, so the view can open a page without a group
// table being served. ITabPage can be created as it stands, so no page class of its own is needed.
class PageHost : public ViewHost {
public:
    bool EnsureGroupRead(int32_t) override { return true; }
    void SetPageVisited() override {}
    bool ApplyActivePage(int32_t) override { return true; }
    std::unique_ptr<ITabPage> CreateTabPage(int32_t) override { return std::make_unique<ITabPage>(); }
    std::string PageCaption(int32_t id) override { return std::to_string(id); }
    void TabAppended(const std::string&, ITabPage*) override {}
    void TabRemoved(int, ITabPage*) override {}
    void TabSelected(int, ITabPage*, ITabPage*) override {}
    void ShowPageButtons(bool) override {}
    void SetNavigationHighlight(int32_t) override {}
    void ShowError(const std::string&) override {}
    void Post(std::function<void()>) override {}
};

// Stands in for the frame: it gives the commands a document and a view, collects the box texts and
// lends them the dialogs a test has set.
class UnitHost : public CommandHost {
public:
    // Answers OK at once, so a command never waits on a box. Only the text is kept; the box type
    // is dropped.
    int MessageBox(const std::string& text, uint32_t) override {
        boxes.push_back(text);
        return mb::kIdOk;
    }
    void ShowConnectionState(int, const std::string&, const std::string&, bool) override {}
    void UpdateCallPane(const std::string&) override {}
    void Flash() override {}
    FrameDocumentLink* ActiveDocument() override { return doc; }
    intptr_t ActiveView() override { return 0; }
    void CloseAllDocuments() override {}
    void NewDocument() override {}
    CRaduradView* ActiveViewLogic() override { return view; }
    bool SaveAllModified() override { return true; }
    void OpenDocument() override {}
    bool SaveDocument(bool) override { return true; }
    void CloseMainWindow() override {}
    // Returns an empty function until a test sets lanDialog, and the command then reports
    // IDMsgShellNotAvailable. The quick set-up runner below follows the same rule.
    std::function<bool(LAN_SETTINGS&)> LanSettingsDialog() override { return lanDialog; }
    std::function<bool(CRaduradDoc&)> QuickSetupRunner() override { return wizard; }

    // Both pointers are borrowed from the fixture, which sets them in SetUp and owns the objects.
    CRaduradDoc* doc = nullptr;
    CRaduradView* view = nullptr;
    std::vector<std::string> boxes;
    std::function<bool(LAN_SETTINGS&)> lanDialog;
    std::function<bool(CRaduradDoc&)> wizard;
};

// Adds a new document, a view without a window and the frame's command table to the unit fixture.
// Tests go through Run, so the mapping from command id to action is tested along with the action.
class console_shell_UnitCommands : public UnitOpsTest {
protected:
    void SetUp() override {
        UnitOpsTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so it has to be asked for
        // here. Without the check a document would be built on services that did not start.
        if (HasFatalFailure()) return;
        doc = std::make_unique<CRaduradDoc>(Services());
        ASSERT_TRUE(doc->OnNewDocument());
        // This unit serves no group tables: the groups the quick set-up needs count as read.
        for (int group : {0, 1, 3, 4}) doc->SetGroupRead(group, true);
        host.doc = doc.get();
        host.view = &view;
    }
    void TearDown() override {
        // The document was built on Services(), so it goes before the base class takes the unit
        // set-up down.
        doc.reset();
        UnitOpsTest::TearDown();
    }
    void Run(uint32_t id) { table.Execute(id, host); }

    CommandTable table = MakeFrameCommandTable();
    std::unique_ptr<CRaduradDoc> doc;
    PageHost pages;
    // Members are initialised in the order of their declaration, so pages has to stay above view,
    // which is constructed from it.
    CRaduradView view{pages};
    UnitHost host;
};

TEST_F(console_shell_UnitCommands, DiagnosticsRunFromTheirCommands) {
    // Only diagnostic 1 gets a non-zero result; diagnostic 0 keeps its default, so one run covers
    // both forms of the report.
    ops->with([](unitsim::UnitOpsState& s) { s.diagnosticResults[1] = 0x20; });
    Run(cmd::kCodecDspDiag);
    Run(cmd::kAsicDiag);
    const auto diags = ops->with([](unitsim::UnitOpsState& s) { return s.diagnostics; });
    // The codec command has to ask for diagnostic 0 and the ASIC command for 1, in the order they
    // were run.
    EXPECT_EQ(diags, (std::vector<uint32_t>{0, 1}));
    // The first text stands alone, while the second carries the result padded to eight hex digits:
    // 0x20 becomes 0x00000020.
    EXPECT_EQ(FrameTexts(2), (std::vector<std::string>{T("IDS_RaduradDoc_cpp_Diag3"),
                                                       T("IDS_RaduradDoc_cpp_Diag8") + " 0x00000020."}));
}

TEST_F(console_shell_UnitCommands, SoftwareVersionIsShownOnlyWhenRead) {
    Run(cmd::kSoftwareVersion);
    ASSERT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(host.boxes[0],
              text::FormatTranslatedText("IDS_UnitOps_Versions",
                                         {"1.02", "2008/01/15", "2.00", "2008/03/01", "3.1", "2007/12/24", "VPU200"}));
    // From here the read fails. The box count has to stay at 1, and the failure arrives as a frame
    // text instead of a version box with nothing to show.
    Refuse(pa::Versions);
    Run(cmd::kSoftwareVersion);
    EXPECT_EQ(host.boxes.size(), 1u);
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc_cpp75")});
}

TEST_F(console_shell_UnitCommands, LanSettingsAreReadEditedAndWritten) {
    Run(cmd::kLanSettings);
    EXPECT_EQ(host.boxes, std::vector<std::string>{T("IDMsgShellNotAvailable")}) << "no dialog yet";
    // Without a dialog the command ends before it asks the unit for anything.
    EXPECT_TRUE(Received(pa::Read).empty());

    host.boxes.clear();
    std::vector<uint8_t> seen;
    // Plays the user: it copies the 14 bytes as they were read, then changes two of them and
    // accepts. Byte 3 is the last part of the address and goes from 10 to 20. Port 10001 is
    // 0x2711, so 0x11 in byte 12 is its low byte.
    host.lanDialog = [&](LAN_SETTINGS& s) {
        seen.assign(s.data, s.data + 14);
        s.data[3] = 20;     // 192.168.1.20
        s.data[12] = 0x11;  // port 10001
        return true;
    };
    Run(cmd::kLanSettings);
    EXPECT_EQ(host.boxes, std::vector<std::string>{T("IDMsgRaduradView_cpp10")}) << "connected over the LAN";
    ASSERT_EQ(seen.size(), 14u);
    EXPECT_EQ(seen[3], 10);
    // Looks at the table inside the simulator, which proves that the edited bytes were written to
    // the unit and not just changed in the dialog's copy.
    const auto stored = sim.table(51);
    ASSERT_TRUE(stored);
    EXPECT_EQ((*stored)[3], 20);
    unsigned short port = 0;
    // This pool is created after the command has run, so the port it finds under the new address
    // must come from state kept outside the pool object.
    auto pool = SPtr<VMIPPool>::Adopt(new VMIPPool());
    pool->GetPort("192.168.1.20", &port);
    EXPECT_EQ(port, 10001);

    // A cancelled dialog writes nothing; a failed read opens none.
    sim.clearTranscript();
    // The transcript was emptied just before, so the write of the accepted run cannot be mistaken
    // for one made here.
    host.lanDialog = [](LAN_SETTINGS&) { return false; };
    Run(cmd::kLanSettings);
    EXPECT_TRUE(Received(pa::Write).empty());
    RefuseTable(51, unitsim::kNoKey);
    bool opened = false;
    // The assignment both marks the dialog as opened and returns true, so a dialog opened after a
    // failed read would show up in the flag.
    host.lanDialog = [&](LAN_SETTINGS&) { return opened = true; };
    Run(cmd::kLanSettings);
    EXPECT_FALSE(opened);
    EXPECT_EQ(FrameTexts(1), std::vector<std::string>{T("IDExceptRaduradDoc2_cpp29")});
}

TEST_F(console_shell_UnitCommands, QuickSetupFinishedOrCancelled) {
    Run(cmd::kQuickSetup);
    EXPECT_EQ(host.boxes, std::vector<std::string>{T("IDMsgShellNotAvailable")}) << "no wizard yet";

    // Finished: the unit stays as the wizard left it, the copy goes.
    host.boxes.clear();
    bool linesOffDuringWizard = false;
    // The line state is sampled inside the wizard, because it has to hold while the wizard runs
    // and could not be seen after the command returns.
    host.wizard = [&](CRaduradDoc&) {
        linesOffDuringWizard = AllLinesOffline();
        return true;
    };
    Run(cmd::kQuickSetup);
    EXPECT_TRUE(linesOffDuringWizard);
    EXPECT_EQ(host.boxes, std::vector<std::string>{radurad::TS("INCODE.OR.CONSOLE", "IDNewMessageRaduradView04")});
    // A finished run sends one quick set-up request; the cancelled run below sends two, the second
    // to leave the mode.
    EXPECT_EQ(Received(pa::QuickSetup).size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(CRaduradDoc::QuickSetupSnapshotPath()));

    // Cancelled: the unit leaves the mode, the lines come back, the document
    // is what it was before.
    ClearRecords();
    host.boxes.clear();
    // 0x33 is the value before the run and 0x44 the one the wizard writes. Finding 0x33 afterwards
    // shows that cancelling undoes the wizard's changes to the document.
    doc->AdminTable()[200] = 0x33;
    host.wizard = [&](CRaduradDoc& d) {
        d.AdminTable()[200] = 0x44;
        return false;
    };
    Run(cmd::kQuickSetup);
    const auto qs = Received(pa::QuickSetup);
    ASSERT_EQ(qs.size(), 2u);
    EXPECT_EQ(qs[1].word(1), 1u);
    EXPECT_EQ(doc->AdminTable()[200], 0x33);
    // The lines need not be back when the command returns, so the state is polled instead of
    // checked once.
    EXPECT_TRUE(coretest::eventually([this] { return AllLinesOnline(); }));
    EXPECT_TRUE(host.boxes.empty());

    // With a page shown the quick set-up is refused.
    ClearRecords();
    // An open page is enough for the refusal, and it comes before the first request to the unit.
    view.ShowTabPage(page::kMailboxes, true);
    Run(cmd::kQuickSetup);
    EXPECT_EQ(host.boxes, std::vector<std::string>{T("IDMsgRaduradView_cpp4")});
    EXPECT_TRUE(Received(pa::QuickSetup).empty());
}

// The last hex digit decides: 0x18 ends in 8 and matches, 0x80 ends in 0 and does not. 0x09 also
// has the bit of value 8 set but fails, so the whole digit counts and not that bit.
TEST(console_shell_UnitCommandsPbx, TheSecondFinishingTextIsForPbxTypesEndingIn8) {
    EXPECT_TRUE(QuickSetupNeedsPbxNote(0x08));
    EXPECT_TRUE(QuickSetupNeedsPbxNote(0x18));
    EXPECT_FALSE(QuickSetupNeedsPbxNote(0x80));
    EXPECT_FALSE(QuickSetupNeedsPbxNote(0x09));
}

}  // namespace
}  // namespace doctest
