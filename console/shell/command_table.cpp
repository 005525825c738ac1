#include "console/shell/command_table.h"

#include <vector>

#include "console/document/raduraddoc.h"
#include "console/shell/app_commands.h"
#include "console/shell/connect_command.h"
#include "console/shell/help_topics.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/shell/unit_commands.h"
#include "console/shell/view_logic.h"

#include <map>

namespace radurad {

namespace rule {
std::optional<bool> Always(const CommandContext&) {
    return true;
}
std::optional<bool> NotOnLine(const CommandContext& c) {
    return c.connectionState != 0;
}
std::optional<bool> UnitCommand(const CommandContext& c) {
    return c.connected && !c.traceWindowOpen;
}
std::optional<bool> Connected(const CommandContext& c) {
    return c.connected;
}
std::optional<bool> NotTrace(const CommandContext& c) {
    return !c.traceWindowOpen;
}
std::optional<bool> Never(const CommandContext&) {
    return false;
}
std::optional<bool> CanGoBack(const CommandContext& c) {
    return c.canGoBack;
}
std::optional<bool> CanGoForward(const CommandContext& c) {
    return c.canGoForward;
}
std::optional<bool> NotConnected(const CommandContext& c) {
    return IsFileCommandEnabled(true, true, c.connected);
}
// Save and Save As need a document to save.
std::optional<bool> NotConnectedWithDocument(const CommandContext& c) {
    return c.hasView && IsFileCommandEnabled(true, true, c.connected);
}
}  // namespace rule

// The last Add for an id wins as a whole: scope, rule and handler are all replaced, so leaving out
// the handler clears an earlier one.
void CommandTable::Add(uint32_t id, CommandScope scope, UpdateRule update, CommandHandler handler) {
    m_rows[id] = CommandRow{scope, update, std::move(handler)};
}

// The pointer leads into the map itself. It stays valid while other rows are added, but a later
// Add for the same id changes the row behind it.
const CommandRow* CommandTable::Find(uint32_t id) const {
    const auto it = m_rows.find(id);
    return it == m_rows.end() ? nullptr : &it->second;
}

// A missing row or rule is settled before the scope, so a View row with a null rule gives
// std::nullopt even when there is no view.
std::optional<bool> CommandTable::UpdateState(uint32_t id, const CommandContext& c) const {
    const CommandRow* row = Find(id);
    if (!row || !row->update) return std::nullopt;
    // Comes before the rule, so that Always cannot enable a view command without a document
    // window.
    if (row->scope == CommandScope::View && !c.hasView) return false;
    return row->update(c);
}

// The view check comes first: a View row without a handler stays silent when no view is active and
// shows the message only when one is.
void CommandTable::Execute(uint32_t id, CommandHost& host) const {
    const CommandRow* row = Find(id);
    if (row && row->scope == CommandScope::View && !host.ActiveViewLogic()) return;
    if (!row || !row->handler) {
        ShowNotAvailable(host);
        return;
    }
    // The id is passed on so that a handler shared by several rows can tell which command was
    // chosen.
    row->handler(host, id);
}

void CommandHost::ShowAbout() {
    MessageBox(AboutText(), mb::kOk | mb::kIconInformation);
}

// The default for a host that brings no language dialog; OnSetLanguage calls it only after its own
// checks have passed.
void CommandHost::ChangeLanguage() {
    ShowNotAvailable(*this);
}

void CommandHost::ChangeProgrammerCode() {
    ShowNotAvailable(*this);
}

// The help folder is worked out on each call, so it follows the country word of the document that
// is active at that moment.
bool CommandHost::ShowHelpTopic(uint32_t helpId) {
    return ShowContextHelp(helpId, true, GetHelpFolder(ActiveCountryWord(), PrimaryLanguage()));
}

void ShowNotAvailable(FrameUi& ui) {
    ui.MessageBox(T("IDMsgShellNotAvailable"), mb::kOk | mb::kIconInformation);
}

namespace {

// A handler that calls one operation of the active view.
CommandHandler OnView(void (CRaduradView::*op)()) {
    return [op](CommandHost& host, uint32_t) {
        // The view is looked up when the command runs, not when the row is made, because the row
        // outlives document windows. Without a view nothing happens.
        if (CRaduradView* v = host.ActiveViewLogic()) (v->*op)();
    };
}

// Turns the id into a page and sub-tab through GoToCommandTarget: 32890, for example, gives page
// 1, sub-tab 1. The view is tested here because these rows have Frame scope and Execute lets them
// through without one.
void OnGoTo(CommandHost& host, uint32_t id) {
    const auto target = GoToCommandTarget(id);
    CRaduradView* v = host.ActiveViewLogic();
    if (target && v) v->PostSelectPageItem(target->page, target->subTab);
}

void OnSetLanguage(CommandHost& host, uint32_t) {
    FrameDocumentLink* doc = host.ActiveDocument();
    CRaduradView* v = host.ActiveViewLogic();
    // Refuses while the trace window is open, without a view, or while a page is shown. A missing
    // document alone does not refuse. The order of the tests keeps the null pointers from being
    // followed.
    if ((doc && doc->HasRealtimeTraceWindow()) || !v || v->GetCurrentTabPage()) {
        host.MessageBox(T("IDMsgMainFrm1"), mb::kOk);
        return;
    }
    host.ChangeLanguage();
}

// Execute would show the "not available" message for a row with a null handler, so a command that
// needs no work here must still have this one.
void DoNothing(CommandHost&, uint32_t) {}

// The help menu's manuals and help topics: the topic of the command's help id.
void OnHelpTopic(CommandHost& host, uint32_t id) {
    SetMissingHelpFile({});  // what this request misses, not an earlier one
    if (!host.ShowHelpTopic(id)) host.MessageBox(radurad::HelpFailureText(), mb::kOk);
}

// Leaves singleKind at false, so the same command disconnects when the state is 0. A host whose
// ConnectHost is null gets no message.
void OnConnect(CommandHost& host, uint32_t) {
    if (ConnectCommandHost* connect = host.ConnectHost()) RunConnectCommand(*connect);
}

// Returned by reference so that SetPbxSelectionRunner can assign through it. The static is built
// on first use, which lets it be set even during the program's static initialisation.
CommandHandler& PbxSelectionRunner() {
    static CommandHandler runner;
    return runner;
}

void OnPbxSelection(CommandHost& host, uint32_t id) {
    if (const CommandHandler& runner = PbxSelectionRunner())
        runner(host, id);
    else
        ShowNotAvailable(host);
}

// The commands whose work lives in an editor area (backup, prompts, line
// status, maintenance, initialise): the area sets them at start-up.
std::map<uint32_t, CommandHandler>& AreaCommandRunners() {
    static std::map<uint32_t, CommandHandler> runners;
    return runners;
}

// One handler serves many rows, and the id picks the runner at the time of the call. An empty
// function stored for an id counts as no runner, since calling it would throw.
void OnAreaCommand(CommandHost& host, uint32_t id) {
    const auto it = AreaCommandRunners().find(id);
    if (it != AreaCommandRunners().end() && it->second)
        it->second(host, id);
    else
        ShowNotAvailable(host);
}

// dynamic_cast of a null pointer gives null, so having no document and having one of another type
// both end here without effect.
void OnSendDefaults(CommandHost& host, uint32_t) {
    if (auto* doc = dynamic_cast<CRaduradDoc*>(host.ActiveDocument())) doc->SendDefaultParameters();
}

// A handler that runs one of the document's unit commands.
CommandHandler OnDocument(void (*run)(CommandHost&, CRaduradDoc&)) {
    return [run](CommandHost& host, uint32_t) {
        if (auto* doc = dynamic_cast<CRaduradDoc*>(host.ActiveDocument())) run(host, *doc);
    };
}

// Serves two rows: kCodecDspDiag passes 0, and kAsicDiag passes 1.
void OnDiagnostic(CommandHost& host, uint32_t id) {
    if (auto* doc = dynamic_cast<CRaduradDoc*>(host.ActiveDocument()))
        RunDiagnosticCommand(host, *doc, id == cmd::kCodecDspDiag ? 0 : 1);
}

std::vector<PageEditHandler>& PageEditHandlers() {
    static std::vector<PageEditHandler> handlers;
    return handlers;
}

// The first answer of the page edit handlers; std::nullopt when no page takes the command.
std::optional<bool> AskPageEdit(CRaduradView* view, uint32_t id, bool run) {
    // Handlers are asked in the order they were added, and the first one with a value ends the
    // search. An answer of false is a value too: it stops the loop just as true does.
    if (!view) return std::nullopt;
    for (const PageEditHandler& handler : PageEditHandlers())
        if (std::optional<bool> answer = handler(*view, id, run)) return answer;
    return std::nullopt;
}

// The Edit menu: the page shown decides first (its PageCommandState), then
// the page edit handlers (an editor inside a sub-tab, such as the call-flow
// canvas). A command nobody takes is disabled.
template <uint32_t Id>
std::optional<bool> EditRule(const CommandContext& c) {
    // The id is a template argument because an UpdateRule is a plain function pointer that
    // receives only the context, so each command needs its own instance.
    const auto it = c.pageCommands.find(Id);
    // An entry of false is final as well: the page edit handlers are asked only when the page does
    // not list the command.
    if (it != c.pageCommands.end()) return it->second;
    // Passing false for run asks for the state without carrying out the command.
    return AskPageEdit(c.view, Id, false).value_or(false);
}

// Follows the same order as EditRule, page first and handlers second, so the one that enabled a
// command is also the one offered it. A page passes the command on by returning false from
// OnPageCommand.
void OnEditCommand(CommandHost& host, uint32_t id) {
    CRaduradView* v = host.ActiveViewLogic();
    ITabPage* page = v ? v->GetCurrentTabPage() : nullptr;
    if (page && page->OnPageCommand(id)) return;
    AskPageEdit(v, id, true);
}

}  // namespace

// Nothing here removes a handler again, so whatever it captures must live as long as edit commands
// can be updated or run.
void AddPageEditHandler(PageEditHandler handler) {
    PageEditHandlers().push_back(std::move(handler));
}

void SetPbxSelectionRunner(CommandHandler runner) {
    PbxSelectionRunner() = std::move(runner);
}

// Replaces an earlier runner for the id. It takes effect only for ids whose row uses
// OnAreaCommand, as no other handler reads this map.
void SetAreaCommandRunner(uint32_t id, CommandHandler runner) {
    AreaCommandRunners()[id] = std::move(runner);
}

void SetPromptCustomizationRunner(CommandHandler runner) {
    SetAreaCommandRunner(cmd::kPromptCustomization, std::move(runner));
}

// The backup schedule wizard (ID_SYSTEMBACKUP_SCHEDULE); its runner is the
// backup area's. No menu, tool bar or key carries it and its state is always
// disabled: only a sent command opens the wizard.
constexpr uint32_t kBackupScheduleCommand = 32916;

CommandTable MakeFrameCommandTable() {
    using S = CommandScope;
    CommandTable t;

    // The go-to commands of the view menu: shown after the handler returns.
    // Enabled without a view too; they then do nothing.
    for (uint32_t id : GoToCommandIds()) t.Add(id, S::Frame, rule::Always, OnGoTo);

    // Connection (the connect command's handler belongs to the connection subsystem).
    t.Add(cmd::kConnect, S::View, rule::Always, OnConnect);
    t.Add(cmd::kConnectLan, S::View, rule::NotOnLine);
    t.Add(cmd::kConnectUsb, S::View, rule::NotOnLine);
    t.Add(cmd::kConnectModem, S::View, rule::NotOnLine);

    // Unit operations of later subsystems: rules only until those come.
    t.Add(cmd::kQuickSetup, S::View, rule::UnitCommand, OnDocument(RunQuickSetupCommand));
    t.Add(cmd::kMakeBackup, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kRestoreBackup, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kBackupHistory, S::View, rule::Always, OnAreaCommand);
    t.Add(kBackupScheduleCommand, S::View, rule::Never, OnAreaCommand);
    t.Add(cmd::kPromptCustomization, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kLineStatus, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kSystemTrace, S::View, rule::Connected);
    t.Add(cmd::kRealtimeTrace, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kInternalTraceSetting, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kInternalTraceDisplay, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kTraceClear, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kMaintenance, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kInitializeSystem, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kRebootSystem, S::View, rule::UnitCommand, OnDocument(RunRebootCommand));
    t.Add(cmd::kCodecDspDiag, S::View, rule::UnitCommand, OnDiagnostic);
    t.Add(cmd::kAsicDiag, S::View, rule::UnitCommand, OnDiagnostic);
    t.Add(cmd::kProgrammerCode, S::View, rule::NotTrace);
    t.Add(cmd::kConsoleCommands, S::View, rule::UnitCommand, OnAreaCommand);
    t.Add(cmd::kSoftwareVersion, S::View, rule::UnitCommand, OnDocument(RunSoftwareVersionCommand));
    t.Add(cmd::kLanSettings, S::View, rule::UnitCommand, OnDocument(RunLanSettingsCommand));
    t.Add(cmd::kPbxSelect, S::View, rule::NotTrace, OnPbxSelection);
    t.Add(cmd::kSendDefaults, S::View, rule::UnitCommand, OnSendDefaults);

    // Page history and the tab menu.
    t.Add(cmd::kGoBack, S::View, rule::CanGoBack, OnView(&CRaduradView::OnGoBack));
    t.Add(cmd::kGoForward, S::View, rule::CanGoForward, OnView(&CRaduradView::OnGoForward));
    t.Add(cmd::kTabApply, S::View, rule::Always, OnView(&CRaduradView::OnPageApply));
    t.Add(cmd::kTabApplyAndClose, S::View, rule::Always, OnView(&CRaduradView::OnTabApplyAndClose));
    t.Add(cmd::kTabClose, S::View, rule::Always, OnView(&CRaduradView::OnPageCancel));

    // The Edit menu: routed to the page shown.
    t.Add(cmd::kEditUndo, S::View, EditRule<cmd::kEditUndo>, OnEditCommand);
    t.Add(cmd::kEditCut, S::View, EditRule<cmd::kEditCut>, OnEditCommand);
    t.Add(cmd::kEditCopy, S::View, EditRule<cmd::kEditCopy>, OnEditCommand);
    t.Add(cmd::kEditPaste, S::View, EditRule<cmd::kEditPaste>, OnEditCommand);
    t.Add(cmd::kEditDelete, S::View, EditRule<cmd::kEditDelete>, OnEditCommand);
    t.Add(cmd::kEditSelectAll, S::View, EditRule<cmd::kEditSelectAll>, OnEditCommand);

    // The frame's own commands.
    t.Add(cmd::kSetLanguage, S::Frame, rule::Always, OnSetLanguage);
    for (uint32_t id : {cmd::kHelp1, cmd::kHelp2, cmd::kHelp3, cmd::kHelp4})
        t.Add(id, S::Frame, rule::Always, OnHelpTopic);
    // The bar actions are checkable and toggle their bars themselves.
    for (uint32_t id : {cmd::kSelectionBar, cmd::kUtilityBar, cmd::kMenuBar, cmd::kToolBar, cmd::kStatusBar})
        t.Add(id, S::Frame, rule::Always, DoNothing);

    // The application's commands: the file commands only while no unit is connected.
    t.Add(cmd::kFileNew, S::Frame, rule::NotConnected, [](CommandHost& host, uint32_t) {
        if (host.SaveAllModified()) host.NewDocument();
    });
    t.Add(cmd::kFileOpen, S::Frame, rule::NotConnected, [](CommandHost& host, uint32_t) {
        if (host.SaveAllModified()) host.OpenDocument();
    });
    const CommandHandler save = [](CommandHost& host, uint32_t id) { host.SaveDocument(id == cmd::kFileSaveAs); };
    t.Add(cmd::kFileSave, S::Frame, rule::NotConnectedWithDocument, save);
    t.Add(cmd::kFileSaveAs, S::Frame, rule::NotConnectedWithDocument, save);
    for (uint32_t i = 0; i < cmd::kFileMruCount; ++i)
        t.Add(cmd::kFileMru1 + i, S::Frame, rule::NotConnected,
              [](CommandHost& host, uint32_t id) { host.OpenRecentFile(id - cmd::kFileMru1); });
    t.Add(cmd::kAppExit, S::Frame, rule::Always, [](CommandHost& host, uint32_t) { host.CloseMainWindow(); });
    t.Add(cmd::kAppAbout, S::Frame, rule::Always, [](CommandHost& host, uint32_t) { host.ShowAbout(); });

    // The shell's dialogs: the access code.
    t.Add(cmd::kProgrammerCode, S::View, rule::NotTrace,
          [](CommandHost& host, uint32_t) { host.ChangeProgrammerCode(); });
    return t;
}

// Built on the first call and constant from then on; runners set later still work, because the
// handlers look them up when they run.
const CommandTable& FrameCommandTable() {
    static const CommandTable table = MakeFrameCommandTable();
    return table;
}

std::optional<bool> IsCommandEnabled(uint32_t id, const CommandContext& c) {
    return FrameCommandTable().UpdateState(id, c);
}

}  // namespace radurad
