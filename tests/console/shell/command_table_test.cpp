/*
 * Checks a command table from two sides: UpdateState is asked with hand-built contexts, and
 * Execute runs against a host that records what the commands ask of it as strings. The state tests
 * read the shared table from FrameCommandTable, while the run fixture owns a table, so rows added
 * there stay within one test. A go-to command only posts its page selection, so a test has to call
 * RunPosted before it looks for the new page. The fixture also switches the texts to their keys,
 * which is why the expected messages are key names.
 */
#include "console/shell/app_commands.h"
#include "console/shell/command_table.h"
#include "console/shell/help_topics.h"

#include "console/common/messages.h"
#include "console/shell/view_logic.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <fstream>
#include <filesystem>

#include <string>
#include <vector>

using namespace radurad;

namespace {

// The other contexts are all built on this one, directly or through Online, so a field changed
// here reaches every column of the table below.
CommandContext Offline() {
    CommandContext c;
    c.hasView = true;
    c.connectionState = 1;
    return c;
}

// The connected flag and the state number change together; a context with only one of them set
// would mix on-line and off-line.
CommandContext Online() {
    CommandContext c = Offline();
    c.connected = true;
    c.connectionState = 0;
    return c;
}

// Still connected, so a command can be off here for either reason. The file commands are off
// because of the connection: SaveNeedsADocument shows New and Open enabled without a view while
// off line.
CommandContext NoView() {
    CommandContext c = Online();
    c.hasView = false;
    return c;
}

// Differs from Offline in the state number only. Each row below expects the same answer in both.
CommandContext DroppedLink() {
    CommandContext c = Offline();
    c.connectionState = 2;
    return c;
}

CommandContext OnlineTrace() {
    CommandContext c = Online();
    c.traceWindowOpen = true;
    return c;
}

// nullopt in a column: the table leaves the command to the next handler.
using State = std::optional<bool>;
// An empty optional equals neither true nor false, so the 12345 row fails if the table answers
// "disabled" for an id it does not know.
constexpr State kOn = true, kOff = false, kOpenState = std::nullopt;

// The rows below fill these fields by position, and the five states share one type. Reordering the
// fields would still compile but check the wrong contexts.
struct TableCase {
    uint32_t id;
    State offline;      // no connection, state 1
    State online;       // connected, state 0
    State onlineTrace;  // connected with the real-time trace window open
    State dropped;      // link dropped, state 2
    State noView;       // connected, no document window
};

class console_shellCommandTableRules : public testing::TestWithParam<TableCase> {};

// The checks are EXPECTs, so one wrong column does not hide the others of the same row.
TEST_P(console_shellCommandTableRules, FollowConnectionTraceWindowAndView) {
    const TableCase& c = GetParam();
    const CommandTable& t = FrameCommandTable();
    EXPECT_EQ(t.UpdateState(c.id, Offline()), c.offline);
    EXPECT_EQ(t.UpdateState(c.id, Online()), c.online);
    EXPECT_EQ(t.UpdateState(c.id, OnlineTrace()), c.onlineTrace);
    EXPECT_EQ(t.UpdateState(c.id, DroppedLink()), c.dropped);
    EXPECT_EQ(t.UpdateState(c.id, NoView()), c.noView);
}

// The id makes the test's name, as in "id12345", and gtest wants unique names, so an id can have
// one row only. The trace window is what separates columns two and three: kMakeBackup goes off
// with it, kSystemTrace stays on.
INSTANTIATE_TEST_SUITE_P(
    console_shellCommands, console_shellCommandTableRules,
    testing::Values(
        // Connection.
        TableCase{cmd::kConnect, kOn, kOn, kOn, kOn, kOff}, TableCase{cmd::kConnectLan, kOn, kOff, kOff, kOn, kOff},
        TableCase{cmd::kConnectUsb, kOn, kOff, kOff, kOn, kOff},
        TableCase{cmd::kConnectModem, kOn, kOff, kOff, kOn, kOff},
        // Unit commands.
        TableCase{cmd::kQuickSetup, kOff, kOn, kOff, kOff, kOff},
        TableCase{cmd::kMakeBackup, kOff, kOn, kOff, kOff, kOff},
        TableCase{cmd::kRealtimeTrace, kOff, kOn, kOff, kOff, kOff},
        TableCase{cmd::kRebootSystem, kOff, kOn, kOff, kOff, kOff},
        TableCase{cmd::kSendDefaults, kOff, kOn, kOff, kOff, kOff},
        TableCase{cmd::kSystemTrace, kOff, kOn, kOn, kOff, kOff},
        TableCase{cmd::kBackupHistory, kOn, kOn, kOn, kOn, kOff},
        TableCase{cmd::kProgrammerCode, kOn, kOn, kOff, kOn, kOff},
        TableCase{cmd::kPbxSelect, kOn, kOn, kOff, kOn, kOff},
        // The backup schedule wizard: only a sent command opens it.
        TableCase{32916, kOff, kOff, kOff, kOff, kOff},
        // Tab menu.
        TableCase{cmd::kTabClose, kOn, kOn, kOn, kOn, kOff}, TableCase{cmd::kTabApply, kOn, kOn, kOn, kOn, kOff},
        // Go-to commands stay enabled without a view.
        TableCase{32883, kOn, kOn, kOn, kOn, kOn}, TableCase{32904, kOn, kOn, kOn, kOn, kOn},
        // The frame's and the application's commands need no view.
        TableCase{cmd::kSetLanguage, kOn, kOn, kOn, kOn, kOn}, TableCase{cmd::kSelectionBar, kOn, kOn, kOn, kOn, kOn},
        TableCase{cmd::kHelp3, kOn, kOn, kOn, kOn, kOn}, TableCase{cmd::kAppExit, kOn, kOn, kOn, kOn, kOn},
        // The file commands and the recent files only while no unit is connected.
        TableCase{cmd::kFileNew, kOn, kOff, kOff, kOn, kOff}, TableCase{cmd::kFileOpen, kOn, kOff, kOff, kOn, kOff},
        TableCase{cmd::kFileSave, kOn, kOff, kOff, kOn, kOff}, TableCase{cmd::kFileSaveAs, kOn, kOff, kOff, kOn, kOff},
        TableCase{cmd::kFileMru1 + 3, kOn, kOff, kOff, kOn, kOff},
        // The edit commands belong to the page shown: none takes them here.
        TableCase{cmd::kEditCopy, kOff, kOff, kOff, kOff, kOff},
        TableCase{cmd::kEditUndo, kOff, kOff, kOff, kOff, kOff},
        TableCase{cmd::kEditSelectAll, kOff, kOff, kOff, kOff, kOff},
        TableCase{12345, kOpenState, kOpenState, kOpenState, kOpenState, kOpenState}),
    [](const testing::TestParamInfo<TableCase>& i) { return "id" + std::to_string(i.param.id); });

// Off line with no document (a File New that failed): New and Open stay,
// Save and Save As have nothing to save.
TEST(console_shellCommandTable, SaveNeedsADocument) {
    const CommandTable& t = FrameCommandTable();
    // Starts from Offline rather than NoView: a connection alone would already disable all four
    // commands and hide the effect of the absent document.
    CommandContext c = Offline();
    c.hasView = false;
    EXPECT_EQ(t.UpdateState(cmd::kFileNew, c), true);
    EXPECT_EQ(t.UpdateState(cmd::kFileOpen, c), true);
    EXPECT_EQ(t.UpdateState(cmd::kFileSave, c), false);
    EXPECT_EQ(t.UpdateState(cmd::kFileSaveAs, c), false);
}

// The two flags work separately. Forward is asked again after only canGoBack is set, to show that
// it does not follow the other flag.
TEST(console_shellCommandTable, BackAndForwardFollowTheHistory) {
    const CommandTable& t = FrameCommandTable();
    CommandContext c = Offline();
    EXPECT_EQ(t.UpdateState(cmd::kGoBack, c), false);
    EXPECT_EQ(t.UpdateState(cmd::kGoForward, c), false);
    c.canGoBack = true;
    EXPECT_EQ(t.UpdateState(cmd::kGoBack, c), true);
    EXPECT_EQ(t.UpdateState(cmd::kGoForward, c), false);
    c.canGoForward = true;
    EXPECT_EQ(t.UpdateState(cmd::kGoForward, c), true);
}

// A view whose host records what the view asks of it.
class QuietViewHost : public ViewHost {
public:
    // Answers true, as ApplyActivePage does, so that the host is not what keeps a page from being
    // shown.
    bool EnsureGroupRead(int32_t) override { return true; }
    void SetPageVisited() override {}
    bool ApplyActivePage(int32_t) override { return true; }
    // A plain ITabPage is enough here, which needs that class to stay constructible, with no pure
    // virtual methods.
    std::unique_ptr<ITabPage> CreateTabPage(int32_t) override { return std::make_unique<ITabPage>(); }
    std::string PageCaption(int32_t id) override { return "page " + std::to_string(id); }
    void TabAppended(const std::string&, ITabPage*) override {}
    void TabRemoved(int, ITabPage*) override {}
    void TabSelected(int, ITabPage*, ITabPage*) override {}
    void ShowPageButtons(bool) override {}
    void SetNavigationHighlight(int32_t) override {}
    void ShowError(const std::string&) override {}
    // Queues instead of calling. Running fn here would select the page inside the command's
    // handler, and the go-to test could not see the state in between.
    void Post(std::function<void()> fn) override { posted.push_back(std::move(fn)); }
    // Each function is moved out and its entry erased before the call, because it may post again
    // and so reallocate the vector. What it posts runs in this same call, after the entries
    // already waiting.
    void RunPosted() {
        while (!posted.empty()) {
            auto fn = std::move(posted.front());
            posted.erase(posted.begin());
            fn();
        }
    }
    std::vector<std::function<void()>> posted;
};

// All recording methods write into one list, so a test can check the order across them, such as
// "saveAll" before "new".
class TableHost : public CommandHost {
public:
    // The box type is not recorded; the tests that use this host compare texts only.
    int MessageBox(const std::string& text, uint32_t type) override {
        calls.push_back("box " + text);
        return 1;
    }
    void ShowConnectionState(int, const std::string&, const std::string&, bool) override {}
    void UpdateCallPane(const std::string&) override {}
    void Flash() override {}
    // Stays null even when a test sets a view, so kSendDefaults finds no document to work on and
    // leaves the call list empty.
    FrameDocumentLink* ActiveDocument() override { return nullptr; }
    intptr_t ActiveView() override { return 0; }
    void CloseAllDocuments() override {}
    void NewDocument() override { calls.push_back("new"); }
    CRaduradView* ActiveViewLogic() override { return view; }
    // The answer decides whether New and Open go on: with false the list ends at "saveAll".
    bool SaveAllModified() override {
        calls.push_back("saveAll");
        return saveAllAnswer;
    }
    void OpenDocument() override { calls.push_back("open"); }
    bool SaveDocument(bool saveAs) override {
        calls.push_back(saveAs ? "saveAs" : "save");
        return true;
    }
    void CloseMainWindow() override { calls.push_back("close"); }
    void OpenRecentFile(size_t index) override { calls.push_back("recent " + std::to_string(index)); }

    // Falls back to the base class unless the test names a folder, so only the help test depends
    // on files it made itself.
    bool ShowHelpTopic(uint32_t helpId) override {
        return helpFolder.empty() ? CommandHost::ShowHelpTopic(helpId) : ShowContextHelp(helpId, true, helpFolder);
    }

    // Not owned: the test keeps the view alive while commands run. Null means that no view is
    // open.
    CRaduradView* view = nullptr;
    bool saveAllAnswer = true;
    std::vector<std::string> calls;
    std::string helpFolder;  // empty: the help folder of the programs
};

class console_shellCommandTableRun : public testing::Test {
protected:
    // The texts are switched outside the fixture object, so TearDown has to switch them back for
    // the tests that follow.
    void SetUp() override { shelltest::UseKeyEchoTexts(); }
    void TearDown() override { shelltest::UseEngineTexts(); }
    using V = std::vector<std::string>;

    // Execute takes no CommandContext, so the enabled state is not passed along and a handler has
    // to cope by itself with an absent view or document.
    void Run(uint32_t id) { table.Execute(id, host); }

    CommandTable table = MakeFrameCommandTable();
    TableHost host;
    // Declared before the view, which is built on a reference to it; members are destroyed in
    // reverse order, so the host also outlives the view.
    QuietViewHost viewHost;
    CRaduradView view{viewHost};
};

// Only New and Open ask to save, and a refusal stops them. Exit just closes the main window here.
// The recent file's index is the id less kFileMru1, counted from zero: kFileMru1 + 1 gives "recent
// 1".
TEST_F(console_shellCommandTableRun, DocumentCommandsAskToSaveFirst) {
    struct {
        uint32_t id;
        bool saveAll;
        V calls;
    } cases[] = {
        {cmd::kFileNew, true, {"saveAll", "new"}},
        {cmd::kFileNew, false, {"saveAll"}},
        {cmd::kFileOpen, true, {"saveAll", "open"}},
        {cmd::kFileOpen, false, {"saveAll"}},
        {cmd::kFileSave, true, {"save"}},
        {cmd::kFileSaveAs, true, {"saveAs"}},
        {cmd::kAppExit, true, {"close"}},
        {cmd::kFileMru1 + 1, true, {"recent 1"}},
    };
    for (const auto& c : cases) {
        // The host is shared by all cases, so without this the calls of earlier cases would be
        // compared too.
        host.calls.clear();
        host.saveAllAnswer = c.saveAll;
        Run(c.id);
        EXPECT_EQ(host.calls, c.calls) << c.id << " " << c.saveAll;
    }
}

TEST_F(console_shellCommandTableRun, CommandsWithoutAHandlerSayTheyAreNotAvailable) {
    // The view is needed for the message: without one kConnectLan does nothing at all, as
    // ViewCommandsWithoutAViewDoNothing checks. 12345 has no row in the table and still gets the
    // same answer.
    host.view = &view;
    for (uint32_t id : {cmd::kConnectLan, cmd::kMakeBackup, 12345u}) {
        host.calls.clear();
        Run(id);
        EXPECT_EQ(host.calls, V{"box IDMsgShellNotAvailable"}) << id;
    }
    // The bar toggles are done by their checkable actions.
    host.calls.clear();
    Run(cmd::kStatusBar);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(console_shellCommandTableRun, HelpWithoutABrowserAndAboutSayWhatTheyCan) {
    // With no opener there is nothing to show the page with, so the help command has to report by
    // a message even though the page exists.
    SetHelpPageOpener({});
    // A help folder of the test's own that holds the start page (the shared
    // one beside the programs comes and goes with other tests' cases).
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("vp-help-" + std::to_string(::getpid()));
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "pg50_200.htm") << "<html></html>";
    host.helpFolder = folder.string();
    Run(cmd::kHelp1);
    Run(cmd::kAppAbout);
    // An ASSERT, since the next lines index both entries.
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0], "box IDMsgRadurad_cpp4");
    EXPECT_EQ(host.calls[1], "box " + AboutText());
    host.helpFolder.clear();
    std::filesystem::remove_all(folder);
    // Connect and the default data need their window and document.
    host.calls.clear();
    host.view = &view;
    Run(cmd::kConnect);
    Run(cmd::kSendDefaults);
    EXPECT_TRUE(host.calls.empty());
}

// Not even the "not available" box appears, unlike for kConnectLan with a view set.
TEST_F(console_shellCommandTableRun, ViewCommandsWithoutAViewDoNothing) {
    for (uint32_t id : {cmd::kConnectLan, cmd::kGoBack, cmd::kTabClose, 32902u}) Run(id);
    EXPECT_TRUE(host.calls.empty());
}

TEST_F(console_shellCommandTableRun, GoToCommandsSelectTheirPageAfterTheHandlerReturns) {
    host.view = &view;
    Run(32902);  // hardware settings
    // -1 means that no page is shown: the selection is still waiting in the host's queue.
    EXPECT_EQ(view.GetCurrentPageId(), -1);
    viewHost.RunPosted();
    EXPECT_EQ(view.GetCurrentPageId(), page::kHardware);
    Run(cmd::kGoBack);  // one page in the history: nowhere to go back to
    EXPECT_EQ(view.GetCurrentPageId(), page::kHardware);
    // Closing takes effect at once, with no RunPosted in between.
    Run(cmd::kTabClose);
    EXPECT_EQ(view.GetCurrentPageId(), -1);
}

TEST_F(console_shellCommandTableRun, LanguageIsRefusedWithoutAViewOrWhileAPageIsShown) {
    Run(cmd::kSetLanguage);
    host.view = &view;
    view.ShowTabPage(page::kSecurity, true);
    Run(cmd::kSetLanguage);
    // Two different reasons, no view and a page being shown, give the same message.
    EXPECT_EQ(host.calls, (V{"box IDMsgMainFrm1", "box IDMsgMainFrm1"}));
    host.calls.clear();
    // Once the page is cancelled the refusal no longer applies, and the command gets as far as the
    // general "not available" answer.
    view.OnPageCancel();
    Run(cmd::kSetLanguage);
    EXPECT_EQ(host.calls, V{"box IDMsgShellNotAvailable"});
}

TEST_F(console_shellCommandTableRun, AddedRowsReplaceAndExtendTheTable) {
    // The id has a row already, and the new one must win. The built-in row is off while the trace
    // window is open, so the true answer below can come only from rule::Connected.
    table.Add(cmd::kMakeBackup, CommandScope::View, rule::Connected,
              [](CommandHost& h, uint32_t id) { h.MessageBox("backup " + std::to_string(id), 0); });
    table.Add(40000, CommandScope::Frame, rule::NotOnLine, [](CommandHost& h, uint32_t) { h.NewDocument(); });
    EXPECT_EQ(table.UpdateState(cmd::kMakeBackup, OnlineTrace()), true);
    // NoView is a connected context, so rule::NotOnLine disables the row.
    EXPECT_EQ(table.UpdateState(40000, NoView()), false);
    EXPECT_EQ(table.UpdateState(40000, Offline()), true);
    host.view = &view;
    Run(cmd::kMakeBackup);
    Run(40000);
    EXPECT_EQ(host.calls, (V{"box backup " + std::to_string(cmd::kMakeBackup), "new"}));
    // The shared frame table is not changed by a copy's rows.
    EXPECT_EQ(FrameCommandTable().UpdateState(cmd::kMakeBackup, OnlineTrace()), false);
}

}  // namespace

namespace {

// A page that takes copy (enabled) and undo (disabled) and records what runs.
class EditingPage : public ITabPage {
public:
    std::optional<bool> PageCommandState(uint32_t id) override {
        if (id == cmd::kEditCopy) return true;
        if (id == cmd::kEditUndo) return false;
        return std::nullopt;
    }
    bool OnPageCommand(uint32_t id) override {
        // Recorded before the state is looked at, so the list also holds ids the page turns down.
        // Comparing the optional with true gives false for a disabled id and for an unknown one.
        ran.push_back(id);
        return PageCommandState(id) == true;
    }
    std::vector<uint32_t> ran;
};

// Keeps a plain pointer to the page it hands over. The view's side owns the page, so the pointer
// is good only while that page exists.
class EditingViewHost : public QuietViewHost {
public:
    std::unique_ptr<ITabPage> CreateTabPage(int32_t) override {
        auto p = std::make_unique<EditingPage>();
        page = p.get();
        return p;
    }
    EditingPage* page = nullptr;
};

}  // namespace

TEST(console_shellCommandTable, EditCommandsFollowThePageShown) {
    const CommandTable& t = FrameCommandTable();
    CommandContext c = Online();
    c.pageCommands = {{cmd::kEditCopy, true}, {cmd::kEditUndo, false}};
    EXPECT_EQ(t.UpdateState(cmd::kEditCopy, c), true);
    EXPECT_EQ(t.UpdateState(cmd::kEditUndo, c), false);
    // An edit command the page does not list is disabled rather than left to the next handler,
    // which would be nullopt.
    EXPECT_EQ(t.UpdateState(cmd::kEditPaste, c), false) << "not a command of the page";
    // Without a view the page's list no longer counts, although it still enables copy.
    c.hasView = false;
    EXPECT_EQ(t.UpdateState(cmd::kEditCopy, c), false);
}

TEST_F(console_shellCommandTableRun, EditCommandsReachThePageShownOnly) {
    host.view = &view;
    Run(cmd::kEditCopy);  // no page shown: nothing, and no message
    EXPECT_TRUE(host.calls.empty());

    EditingViewHost editingHost;
    CRaduradView editingView{editingHost};
    host.view = &editingView;
    ASSERT_TRUE(editingView.ShowTabPage(page::kMailboxes, false));
    editingHost.RunPosted();
    ASSERT_NE(editingHost.page, nullptr);
    Run(cmd::kEditCopy);
    Run(cmd::kEditPaste);
    // Paste reaches the page as well, though the page does not take it, and no "not available" box
    // follows.
    EXPECT_EQ(editingHost.page->ran, (std::vector<uint32_t>{cmd::kEditCopy, cmd::kEditPaste}));
    EXPECT_TRUE(host.calls.empty());
}
