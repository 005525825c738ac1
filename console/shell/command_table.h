// The frame's command table: every menu and tool-bar command is a row with
// its handler and its update rule. The main window runs a command with
// Execute and enables its actions with UpdateState; neither needs a window,
// so the table is tested with a fake host.
//
// A later subsystem adds its commands as rows (CommandTable::Add), never as
// cases of a switch in the window.
#pragma once

#include "console/shell/commands.h"
#include "console/shell/frame_logic.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

struct LAN_SETTINGS;

namespace radurad {

class ConnectCommandHost;
class CRaduradView;
class CRaduradDoc;

// What command handlers reach of the frame window and the application.
// The main window implements it; tests use a fake.
class CommandHost : public FrameUi {
public:
    // The active document window's view, null when there is none.
    virtual CRaduradView* ActiveViewLogic() = 0;
    // Asks to save every modified document; false when the user cancelled.
    virtual bool SaveAllModified() = 0;
    // Asks for a parameter file and opens it as the document.
    virtual void OpenDocument() = 0;
    // Saves the active document (asking for a name with saveAs or when it has none).
    virtual bool SaveDocument(bool saveAs) = 0;
    // Closes the main window (and so the program), as its close box does.
    virtual void CloseMainWindow() = 0;
    // The connect command's window side; null where there is none.
    virtual ConnectCommandHost* ConnectHost() { return nullptr; }
    // Opens entry `index` of the recent-file list as the document.
    virtual void OpenRecentFile(size_t index) {}
    // The active document's country word (help for a Canadian unit); none
    // without a document.
    virtual std::optional<uint16_t> ActiveCountryWord() { return std::nullopt; }
    // The language file's primary language id, -1 when unknown.
    virtual int32_t PrimaryLanguage() { return -1; }
    // The About box, modal.
    virtual void ShowAbout();
    // The language dialog, then the switch to the chosen language.
    virtual void ChangeLanguage();
    // The dialog that sets, changes or removes the access code.
    virtual void ChangeProgrammerCode();
    // The help topic of a help id over the main window; false when no page opened.
    virtual bool ShowHelpTopic(uint32_t helpId);
    // The unit's software versions the document has read, modal; by default
    // in a message box.
    virtual void ShowSoftwareVersion(CRaduradDoc& doc);
    // The LAN settings dialog: edits the record, true for OK. Empty while
    // there is no dialog (the command is then not available).
    virtual std::function<bool(LAN_SETTINGS&)> LanSettingsDialog() { return {}; }
    // The quick set-up wizard on the document: true when it finished; when
    // cancelled it has taken over what it already sent to the unit. Empty
    // while there is no wizard.
    virtual std::function<bool(CRaduradDoc&)> QuickSetupRunner() { return {}; }
};

// Where a command is routed: view commands reach only an active view, so
// without a document window they are disabled and do nothing.
enum class CommandScope { Frame, View };

// The enabled state of a command in a context; std::nullopt leaves the
// decision to the next handler of the route (a page's edit commands).
// Pure functions of the context.
using UpdateRule = std::optional<bool> (*)(const CommandContext&);
// Runs a command; id is the command's own id (one handler may serve several).
using CommandHandler = std::function<void(CommandHost&, uint32_t id)>;

struct CommandRow {
    CommandScope scope = CommandScope::Frame;
    UpdateRule update = nullptr;  // null: undecided
    CommandHandler handler;       // null: "not available" message
};

// The update rules the frame's rows use.
namespace rule {
std::optional<bool> Always(const CommandContext&);
// Not while on line (the connect wizards: off line or link dropped).
std::optional<bool> NotOnLine(const CommandContext&);
// A unit command: connected, and the real-time trace window closed.
std::optional<bool> UnitCommand(const CommandContext&);
std::optional<bool> Connected(const CommandContext&);
std::optional<bool> NotTrace(const CommandContext&);
// Always disabled (the handler still runs when the command is sent).
std::optional<bool> Never(const CommandContext&);
std::optional<bool> CanGoBack(const CommandContext&);
std::optional<bool> CanGoForward(const CommandContext&);
// The file commands (New, Open, Save, Save As, recent files): not while the
// transport engine is connected.
std::optional<bool> NotConnected(const CommandContext&);
}  // namespace rule

class CommandTable {
public:
    // Adds a row, or replaces the row of the same id.
    void Add(uint32_t id, CommandScope scope, UpdateRule update, CommandHandler handler = nullptr);
    const CommandRow* Find(uint32_t id) const;

    // The row's update rule; false for a view command without a view;
    // std::nullopt for an id without a row or without a rule.
    std::optional<bool> UpdateState(uint32_t id, const CommandContext& c) const;
    // Runs the row's handler. A view command without a view does nothing; an
    // id without a row or a row without a handler shows the "not available"
    // message (the command belongs to a later subsystem).
    void Execute(uint32_t id, CommandHost& host) const;

private:
    std::map<uint32_t, CommandRow> m_rows;
};

// The table of the frame's, the view's and the application's commands.
CommandTable MakeFrameCommandTable();
// The PBX selection command's dialog lives in its own area: the program sets
// it at start-up; without it the command shows the "not available" message.
void SetPbxSelectionRunner(CommandHandler runner);
// The handler of a command whose work belongs to an editor area outside the
// shell (backup, restore, the backup history, line status, maintenance,
// initialise); the area sets it at start-up; without one the command shows
// the "not available" message.
void SetAreaCommandRunner(uint32_t id, CommandHandler runner);
// The prompt customisation command's sheet, likewise set by the program.
void SetPromptCustomizationRunner(CommandHandler runner);
// The Edit menu's Cut, Copy, Paste, Delete and Select all reach the page the
// view shows: each handler is asked in turn, with run false for the enabled
// state and true to run the command, and answers std::nullopt when the shown
// page is not its page. An area adds its handler at start-up.
using PageEditHandler = std::function<std::optional<bool>(CRaduradView& view, uint32_t id, bool run)>;
void AddPageEditHandler(PageEditHandler handler);
// One shared instance of that table, for callers that only read rules.
const CommandTable& FrameCommandTable();

// The "not available" message of commands whose subsystem is not there yet.
void ShowNotAvailable(FrameUi& ui);

}  // namespace radurad
