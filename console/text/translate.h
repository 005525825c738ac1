// Translation of dialogs, menus and tool bars from the open language file, on small
// window-free interfaces (console/text/qt/ adapts Qt widgets to them).
//
// Sections:
//   "DIALOGS.<dialog resource name>"  "CAPTION" and control names (id_tables.h)
//   "MENU.<menu resource name>"       "0", "1", ... one per non-separator item,
//                                     numbered depth-first through sub-menus; a value
//                                     may be "item text\nstatus-bar prompt"
//   "TOOLBAR.<tool-bar resource name>" "0" the bar's caption; "1", "2", ... the
//                                     buttons that have a command item, in order
//
// Commands (menu items and tool-bar buttons that do something) keep four texts in a
// CommandItem of the CommandManager, found by profile name and command id: the menu
// text, the tool-bar text, the tool tip and the status-bar prompt. The Qt layer binds
// QActions to their command items and shows every change.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace text {

// The command ids of the frame's bar-toggling commands (SetCommandTextFromMainMenu).
inline constexpr int kCmdViewUtilityBar = 32848;
inline constexpr int kCmdViewToolbar = 0xE800;
inline constexpr int kCmdViewMenuBar = 32926;
inline constexpr int kCmdViewShortcutBar = 101;

struct CommandItem {
    std::string menuText;
    std::string toolbarText;
    std::string tooltip;
    std::string statusPrompt;
    // Called after the translation changed any of the texts.
    std::vector<std::function<void(const CommandItem&)>> listeners;
    void changed() const {
        for (const auto& l : listeners) l(*this);
    }
};

// The commands of every profile. Used on the user-interface thread only.
class CommandManager {
public:
    static CommandManager& instance();

    // Null when the profile has no item for the command.
    CommandItem* CmdGetPtr(const std::string& profile, int commandId);
    // The item, created empty when missing.
    CommandItem& CmdAllocPtr(const std::string& profile, int commandId);
    void RemoveProfile(const std::string& profile);
    void Clear();

    // The application's profile, used unless a profile is named.
    const std::string& AppProfile() const { return m_appProfile; }
    void SetAppProfile(std::string name) { m_appProfile = std::move(name); }

private:
    std::map<std::pair<std::string, int>, CommandItem> m_items;
    std::string m_appProfile = "radurad";
};

// A menu (or menu bar) seen by position.
class MenuAccess {
public:
    virtual ~MenuAccess() = default;
    virtual int ItemCount() const = 0;
    // 0 for a separator, -1 for a pop-up, else the item's command id.
    virtual int CommandId(int pos) const = 0;
    // The sub-menu of a pop-up item (null when there is none).
    virtual std::unique_ptr<MenuAccess> SubMenu(int pos) = 0;
    virtual void SetItemText(int pos, const std::string& text) = 0;
};

class ToolBarAccess {
public:
    virtual ~ToolBarAccess() = default;
    virtual void SetCaption(const std::string& text) = 0;
    virtual int ButtonCount() const = 0;
    // 0 for a separator.
    virtual int CommandId(int index) const = 0;
};

class DialogAccess {
public:
    virtual ~DialogAccess() = default;
    virtual void SetCaption(const std::string& text) = 0;
    // Sets the text of the child with that control id; false when there is none.
    virtual bool SetItemText(int32_t controlId, const std::string& text) = 0;
};

// Applies every entry of the section (a missing section changes nothing).
void TranslateDialog(DialogAccess& dialog, const std::string& section);

// A dialog without controls of its own, for the caption a sheet shows for its
// page: the section's CAPTION, else the English caption it starts with.
class DialogCaption : public DialogAccess {
public:
    explicit DialogCaption(std::string english) : caption(std::move(english)) {}
    void SetCaption(const std::string& text) override { caption = text; }
    bool SetItemText(int32_t, const std::string&) override { return false; }
    std::string caption;
};
// The caption of the dialog's section through TranslateDialog, `english` when the
// section has none.
std::string TranslatedCaption(const std::string& section, const std::string& english);
// The text of one entry of a dialog's section (a control's label a message
// quotes), `english` when the section lacks it.
std::string DialogEntryText(const std::string& section, const std::string& key, const std::string& english);
// "CAPTION" sets the caption; another key is a registered control name whose control
// gets the value; an unknown name is skipped.
void ApplyDialogEntry(DialogAccess& dialog, const std::string& key, const std::string& value);

// Walks the menu depth-first; *counter is the running number (callers start at 0).
// A missing number stops the walk of that menu level. With keepCommandTexts the
// whole value becomes the item text and no command item is touched (sub-menus are
// walked without it).
void TranslateMenu(MenuAccess* menu, const std::string& section, int* counter, bool keepCommandTexts = false);
// The same with the command items of the named profile; sub-menus keep the flag.
void TranslateMenuForProfile(MenuAccess* menu, const std::string& section, const std::string& profile, int* counter,
                             bool keepCommandTexts);
void TranslateMenuForProfile(MenuAccess* menu, const std::string& section, const std::string& profile,
                             bool keepCommandTexts);

// Caption from "0" (missing: nothing changes at all), then the buttons that have a
// command item of the application's profile: the value split at its last line feed,
// the part before it to a non-empty tool tip, the part after it to a non-empty
// tool-bar text.
void TranslateToolBar(ToolBarAccess& bar, const std::string& section);

// A command's texts from a named key of "MENU.IDR_MAINFRAME" ("View.Toolbar", ...):
// before the line feed the menu text, after it the tool tip and the status prompt.
void SetCommandTextFromMainMenu(int commandId, const std::string& key);
inline void TranslateCommandText(int commandId, const std::string& key) {
    SetCommandTextFromMainMenu(commandId, key);
}

// Section names.
inline std::string DialogSection(const std::string& resourceName) {
    return "DIALOGS." + resourceName;
}
inline std::string MenuSection(const std::string& resourceName) {
    return "MENU." + resourceName;
}
inline std::string ToolBarSection(const std::string& resourceName) {
    return "TOOLBAR." + resourceName;
}

}  // namespace text
