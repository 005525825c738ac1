/*
 * Carries texts from the language engine into dialogs, menus and tool bars, which it reaches
 * through access interfaces, and keeps the command items that menus and tool bars share. Dialogs
 * are driven by the entries of their section, whose keys are turned into control ids. Menus and
 * tool bars are driven by their own items, counted up to form the keys. Command texts are stored
 * in the CommandItem, and changed() is called once its fields are set.
 */
#include "console/text/translate.h"

#include "console/text/multilanguage.h"
#include "console/text/text_lookup.h"
#include "outside/mlengine/mlengine.h"

namespace text {
namespace {

// The walk shared by both menu forms. walkProfile empty: the application's profile,
// and sub-menus are walked without keep.
void walkMenu(MenuAccess* menu, const std::string& section, const std::string& profile, bool forProfile, int* counter,
              bool keep) {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!menu || !engine || !counter) return;
    const int count = menu->ItemCount();
    for (int pos = 0; pos < count; ++pos) {
        const int id = menu->CommandId(pos);
        if (id == 0) continue;  // separators take no number
        // The number is taken before the sub-menu is walked, so keys run depth first: File 0, its
        // two entries 1 and 2, Edit 3. Inserting an item shifts the keys of those after it.
        const std::string key = std::to_string((*counter)++);
        std::string value;
        // A missing key ends this level only; the level above still sets its pop-up's text and
        // goes on with the advanced counter.
        if (engine->GetItemText(section, key, value) != 0) return;
        if (id == -1) {
            std::unique_ptr<MenuAccess> sub = menu->SubMenu(pos);
            walkMenu(sub.get(), section, profile, forProfile, counter, forProfile ? keep : false);
            menu->SetItemText(pos, value);
            continue;
        }
        if (keep) {
            // The value is set whole, and the command item keeps its texts.
            menu->SetItemText(pos, value);
            continue;
        }
        std::string itemText = value;
        std::string prompt;
        // The part before the first line feed is the menu text and the rest the status prompt, as
        // in "Open\nOpens a file". Without a line feed the prompt becomes empty.
        if (const size_t lf = value.find('\n'); lf != std::string::npos) {
            itemText = value.substr(0, lf);
            prompt = value.substr(lf + 1);
        }
        if (CommandItem* cmd = CommandManager::instance().CmdGetPtr(profile, id)) {
            cmd->statusPrompt = prompt;
            cmd->menuText = itemText;
            cmd->changed();
        }
        // Set directly as well, so an entry with no command item still gets its text.
        menu->SetItemText(pos, itemText);
    }
}

}  // namespace

CommandManager& CommandManager::instance() {
    static CommandManager manager;
    return manager;
}

CommandItem* CommandManager::CmdGetPtr(const std::string& profile, int commandId) {
    auto it = m_items.find({profile, commandId});
    return it == m_items.end() ? nullptr : &it->second;
}

CommandItem& CommandManager::CmdAllocPtr(const std::string& profile, int commandId) {
    // Creates an empty item when there is none, where CmdGetPtr returns null.
    return m_items[{profile, commandId}];
}

void CommandManager::RemoveProfile(const std::string& profile) {
    for (auto it = m_items.begin(); it != m_items.end();) {
        // erase invalidates the iterator it removes, so the loop goes on from the one it returns.
        // Pointers to this profile's items are invalid afterwards.
        it = (it->first.first == profile) ? m_items.erase(it) : std::next(it);
    }
}

void CommandManager::Clear() {
    m_items.clear();
}

void ApplyDialogEntry(DialogAccess& dialog, const std::string& key, const std::string& value) {
    if (key == "CAPTION") {
        dialog.SetCaption(value);
        return;
    }
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    int32_t id = 0;
    if (!engine || engine->GetControlId(key, id) != 0) return;
    dialog.SetItemText(id, value);
}

void TranslateDialog(DialogAccess& dialog, const std::string& section) {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine) return;
    std::string key, value;
    // GetNextEntry gets no section, so the position is kept by the engine; no other entry walk may
    // start inside this loop.
    for (int32_t r = engine->GetFirstEntry(section, key, value); r == 0; r = engine->GetNextEntry(key, value)) {
        ApplyDialogEntry(dialog, key, value);
    }
}

std::string TranslatedCaption(const std::string& section, const std::string& english) {
    DialogCaption caption(english);
    TranslateDialog(caption, section);
    return caption.caption;
}

std::string DialogEntryText(const std::string& section, const std::string& key, const std::string& english) {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    std::string value;
    if (!engine || engine->GetItemText(section, key, value) != 0) return english;
    return value;
}

void TranslateMenu(MenuAccess* menu, const std::string& section, int* counter, bool keepCommandTexts) {
    walkMenu(menu, section, CommandManager::instance().AppProfile(), false, counter, keepCommandTexts);
}

void TranslateMenuForProfile(MenuAccess* menu, const std::string& section, const std::string& profile, int* counter,
                             bool keepCommandTexts) {
    walkMenu(menu, section, profile, true, counter, keepCommandTexts);
}

void TranslateMenuForProfile(MenuAccess* menu, const std::string& section, const std::string& profile,
                             bool keepCommandTexts) {
    int counter = 0;
    TranslateMenuForProfile(menu, section, profile, &counter, keepCommandTexts);
}

void TranslateToolBar(ToolBarAccess& bar, const std::string& section) {
    IQMORVMultilanguageEngine* engine = MultilanguageEngine();
    if (!engine) return;
    std::string caption;
    // Key "0" is the caption and the buttons count from 1. Without a caption the buttons are left
    // alone too.
    if (engine->GetItemText(section, "0", caption) != 0) return;
    bar.SetCaption(caption);
    CommandManager& commands = CommandManager::instance();
    int number = 1;
    const int count = bar.ButtonCount();
    for (int i = 0; i < count; ++i) {
        const int id = bar.CommandId(i);
        if (id == 0) continue;
        CommandItem* cmd = commands.CmdGetPtr(commands.AppProfile(), id);
        // The skipped button uses up no number, so the next one with a command item takes its key.
        if (!cmd) continue;
        std::string value;
        if (engine->GetItemText(section, std::to_string(number++), value) != 0) return;
        std::string first = value, second = value;
        // Split at the last line feed, unlike a menu text: "Open a file\nOpen" gives the tool tip
        // first, then the button text. Without a line feed both are the whole value.
        if (const size_t lf = value.rfind('\n'); lf != std::string::npos) {
            first = value.substr(0, lf);
            second = value.substr(lf + 1);
        }
        // Only fields that already hold a text are replaced, so what BindCommand left empty stays
        // empty.
        if (!cmd->toolbarText.empty()) cmd->toolbarText = second;
        if (!cmd->tooltip.empty()) cmd->tooltip = first;
        cmd->changed();
    }
}

void SetCommandTextFromMainMenu(int commandId, const std::string& key) {
    // May start the engine. A missing text comes back as a marker and ends up as the menu text.
    const std::string value = GetSectionText("MENU.IDR_MAINFRAME", key);
    CommandManager& commands = CommandManager::instance();
    CommandItem* cmd = commands.CmdGetPtr(commands.AppProfile(), commandId);
    if (!cmd) return;
    if (const size_t lf = value.find('\n'); lf != std::string::npos) {
        cmd->menuText = value.substr(0, lf);
        cmd->tooltip = value.substr(lf + 1);
        cmd->statusPrompt = cmd->tooltip;
    } else {
        // tooltip and statusPrompt keep their previous texts here.
        cmd->menuText = value;
    }
    cmd->changed();
}

}  // namespace text
