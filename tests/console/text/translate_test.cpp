// Dialog, menu and tool-bar translation over small window-free fakes.
#include <map>
#include <memory>
#include <vector>

#include "console/text/multilanguage.h"
#include "console/text/translate.h"
#include "outside/mlengine/mlengine.h"
#include "text_fixture.h"

namespace {

using text::CommandItem;
using text::CommandManager;

// Each section serves one rule of the walk. MENU.SHORT ends early, TOOLBAR.NOCAPTION lacks number
// 0, and IDC_UNKNOWN_NAME is never registered as a control.
const char* const kSource =
    "LANGUAGE_CODE\t9\n"
    "[MENU.SEP]\n0\tFirst\n1\tThird\n2\tUnused\n"
    "[MENU.TREE]\n0\tPopup\n1\tInner A\n2\tInner B\n3\tAfter\n"
    "[MENU.SHORT]\n0\tOne\n1\tTwo\n"
    "[MENU.PROMPT]\n0\t&Open\\tCtrl+O\\nOpens a file\n"
    "[MENU.IDR_MAINFRAME]\nView.Toolbar\t&Toolbar\\nShow or hide the tool bar\nView.MenuBar\tMenu bar\n"
    "[TOOLBAR.BAR]\n0\tStandard\n1\tTip one\\nText one\n2\tTip\\ntwo\\nText two\n"
    "[TOOLBAR.NOCAPTION]\n1\tTip\\nText\n"
    "[DIALOGS.IDD_TEST]\nCAPTION\tNew caption\nIDC_ADD\tAdd\nIDC_UNKNOWN_NAME\tLost\nIDC_DELETE\tDelete\n";

// A menu held in a vector. As in the tests below, id 0 stands for a separator and -1 for an item
// that opens a sub-menu.
struct FakeMenu : text::MenuAccess {
    struct Item {
        int id;
        std::string text;
        std::shared_ptr<FakeMenu> sub;
    };
    std::vector<Item> items;
    int ItemCount() const override { return static_cast<int>(items.size()); }
    int CommandId(int pos) const override { return items[pos].id; }
    std::unique_ptr<MenuAccess> SubMenu(int pos) override {
        // The interface hands out an owned object, but the test must still see the sub-menu's
        // texts after the walk. This small forwarder can be destroyed while the shared menu behind
        // it keeps the changes.
        struct Ref : MenuAccess {
            std::shared_ptr<FakeMenu> m;
            int ItemCount() const override { return m->ItemCount(); }
            int CommandId(int p) const override { return m->CommandId(p); }
            std::unique_ptr<MenuAccess> SubMenu(int p) override { return m->SubMenu(p); }
            void SetItemText(int p, const std::string& t) override { m->SetItemText(p, t); }
        };
        // Null tells the walk that the item is a plain command or a separator.
        if (!items[pos].sub) return nullptr;
        auto r = std::make_unique<Ref>();
        r->m = items[pos].sub;
        return r;
    }
    void SetItemText(int pos, const std::string& t) override { items[pos].text = t; }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (const auto& i : items) out.push_back(i.text);
        return out;
    }
};

struct FakeToolBar : text::ToolBarAccess {
    std::string caption = "resource";
    std::vector<int> ids;
    void SetCaption(const std::string& t) override { caption = t; }
    int ButtonCount() const override { return static_cast<int>(ids.size()); }
    int CommandId(int i) const override { return ids[i]; }
};

struct FakeDialog : text::DialogAccess {
    std::string caption = "resource";
    std::map<int, std::string> items;
    void SetCaption(const std::string& t) override { caption = t; }
    // False reports that the dialog has no such control; nothing is added to the map, so a test
    // can see that only existing controls change.
    bool SetItemText(int32_t id, const std::string& t) override {
        auto it = items.find(id);
        if (it == items.end()) return false;
        it->second = t;
        return true;
    }
};

class console_textTranslate : public text_test::LanguageFolders {
protected:
    void SetUp() override {
        LanguageFolders::SetUp();
        WriteSource("English.txt", kSource);
        text::InitMultilanguage(false);
        ASSERT_TRUE(text::IsMultilanguageReady());
        // Registration needs the engine, so it follows InitMultilanguage. The names then resolve
        // to the ids used in the fake dialog.
        text::MultilanguageEngine()->RegisterControlId("IDC_ADD", 1003);
        text::MultilanguageEngine()->RegisterControlId("IDC_DELETE", 1004);
    }
    CommandManager& commands() { return CommandManager::instance(); }
};

// The item after the separator takes number 1, not 2, so "Unused" stays unused and the counter
// ends at 2.
TEST_F(console_textTranslate, SeparatorsTakeNoNumber) {
    FakeMenu m;
    m.items = {{10, "a", nullptr}, {0, "", nullptr}, {11, "c", nullptr}};
    int counter = 0;
    text::TranslateMenu(&m, "MENU.SEP", &counter);
    EXPECT_EQ(m.texts(), (std::vector<std::string>{"First", "", "Third"}));
    EXPECT_EQ(counter, 2);
}

// The popup takes 0, its two items 1 and 2, and only then does the next item of the outer menu
// take 3. One counter is passed through all levels.
TEST_F(console_textTranslate, PopupNumbersRunDepthFirst) {
    auto sub = std::make_shared<FakeMenu>();
    sub->items = {{20, "a", nullptr}, {21, "b", nullptr}};
    FakeMenu m;
    m.items = {{-1, "popup", sub}, {22, "after", nullptr}};
    int counter = 0;
    text::TranslateMenu(&m, "MENU.TREE", &counter);
    EXPECT_EQ(m.texts(), (std::vector<std::string>{"Popup", "After"}));
    EXPECT_EQ(sub->texts(), (std::vector<std::string>{"Inner A", "Inner B"}));
    EXPECT_EQ(counter, 4);
}

// The section holds numbers 0 and 1 only. The look-up of 2 fails at the third item, which ends the
// walk, so the fourth is not tried and the counter stops at 3.
TEST_F(console_textTranslate, MissingNumberStopsTheWalkAndKeepsTheRest) {
    FakeMenu m;
    m.items = {{10, "a", nullptr}, {11, "b", nullptr}, {12, "c", nullptr}, {13, "d", nullptr}};
    int counter = 0;
    text::TranslateMenu(&m, "MENU.SHORT", &counter);
    EXPECT_EQ(m.texts(), (std::vector<std::string>{"One", "Two", "c", "d"}));
    EXPECT_EQ(counter, 3);  // the failed number is used up
}

TEST_F(console_textTranslate, PromptGoesToTheCommandUnlessKept) {
    // The item must exist beforehand for the walk to have somewhere to store the prompt.
    CommandItem& cmd = commands().CmdAllocPtr(commands().AppProfile(), 57601);
    cmd.statusPrompt = "old prompt";
    FakeMenu m;
    m.items = {{57601, "open", nullptr}};
    int counter = 0;
    text::TranslateMenu(&m, "MENU.PROMPT", &counter);
    EXPECT_EQ(m.items[0].text, "&Open\tCtrl+O");
    EXPECT_EQ(cmd.menuText, "&Open\tCtrl+O");
    EXPECT_EQ(cmd.statusPrompt, "Opens a file");

    // Assigning through the reference empties the stored item in place, so the reference stays
    // usable for the checks below.
    cmd = CommandItem{};
    counter = 0;
    // With keep set, the prompt stays in the menu text behind its line feed instead of being split
    // off.
    text::TranslateMenu(&m, "MENU.PROMPT", &counter, true);
    EXPECT_EQ(m.items[0].text, "&Open\tCtrl+O\nOpens a file");
    EXPECT_EQ(cmd.menuText, "");  // the command is not touched
    EXPECT_EQ(cmd.statusPrompt, "");

    // Without a line feed the prompt is emptied.
    cmd.statusPrompt = "stale";
    FakeMenu plain;
    plain.items = {{57601, "x", nullptr}};
    counter = 0;
    text::TranslateMenu(&plain, "MENU.SHORT", &counter);
    EXPECT_EQ(cmd.statusPrompt, "");
}

TEST_F(console_textTranslate, KeepAppliesToTheTopLevelOnlyExceptForProfiles) {
    CommandItem& app = commands().CmdAllocPtr(commands().AppProfile(), 20);
    // Both references are used after this second allocation, so adding an item must not move the
    // existing ones. The same command number in two profiles shows which one is written.
    CommandItem& own = commands().CmdAllocPtr("CommandDlg", 20);
    auto sub = std::make_shared<FakeMenu>();
    sub->items = {{20, "a", nullptr}, {21, "b", nullptr}};
    FakeMenu m;
    m.items = {{-1, "popup", sub}};
    int counter = 0;
    // Keep covers only the popup item itself here, so command 20 inside the sub-menu is still
    // updated.
    text::TranslateMenu(&m, "MENU.TREE", &counter, true);
    EXPECT_EQ(app.menuText, "Inner A");  // sub-menus are walked without keep

    app = CommandItem{};
    // This form writes to the named profile only, which is why the item of the application profile
    // stays empty to the end.
    text::TranslateMenuForProfile(&m, "MENU.TREE", "CommandDlg", true);
    EXPECT_EQ(own.menuText, "");  // the profile form passes keep down
    text::TranslateMenuForProfile(&m, "MENU.TREE", "CommandDlg", false);
    EXPECT_EQ(own.menuText, "Inner A");
    EXPECT_EQ(app.menuText, "");
}

// Entry 2 reads "Tip", "two", "Text two" on three lines. The cut at the last line feed gives the
// tool tip "Tip\ntwo" and the text "Text two", and the text is then dropped because the item had
// none before.
TEST_F(console_textTranslate, ToolBarSplitsAtTheLastLineFeedAndKeepsEmptyFields) {
    CommandItem& a = commands().CmdAllocPtr(commands().AppProfile(), 1);
    a.toolbarText = "t";
    a.tooltip = "tip";
    CommandItem& b = commands().CmdAllocPtr(commands().AppProfile(), 2);
    b.tooltip = "tip";  // icon-only: no tool-bar text
    int notified = 0;
    // Listeners are told once per translated item, not once per changed field.
    b.listeners.push_back([&](const CommandItem&) { ++notified; });
    FakeToolBar bar;
    // Buttons are numbered from 1, after the caption. Command 1 takes number 1, the separator and
    // command 99 take none, so command 2 takes number 2.
    bar.ids = {1, 0, 99 /* no command item: no number */, 2};
    text::TranslateToolBar(bar, "TOOLBAR.BAR");
    EXPECT_EQ(bar.caption, "Standard");
    EXPECT_EQ(a.tooltip, "Tip one");
    EXPECT_EQ(a.toolbarText, "Text one");
    EXPECT_EQ(b.tooltip, "Tip\ntwo");
    EXPECT_EQ(b.toolbarText, "");
    EXPECT_EQ(notified, 1);
}

// The section does have an entry for button 1, but the missing number 0 ends the work before any
// button is reached.
TEST_F(console_textTranslate, ToolBarWithoutCaptionKeepsEverything) {
    CommandItem& a = commands().CmdAllocPtr(commands().AppProfile(), 1);
    a.tooltip = "keep";
    FakeToolBar bar;
    bar.ids = {1};
    text::TranslateToolBar(bar, "TOOLBAR.NOCAPTION");
    EXPECT_EQ(bar.caption, "resource");
    EXPECT_EQ(a.tooltip, "keep");
}

TEST_F(console_textTranslate, DialogEntriesSetCaptionAndRegisteredControls) {
    FakeDialog d;
    d.items = {{1003, "add"}, {1005, "untouched"}};  // no control 1004 in this dialog
    // DialogSection turns the bare resource name into the section name DIALOGS.IDD_TEST. The entry
    // for IDC_DELETE resolves to 1004, which this dialog lacks, and is passed over without
    // disturbing the others.
    text::TranslateDialog(d, text::DialogSection("IDD_TEST"));
    EXPECT_EQ(d.caption, "New caption");
    EXPECT_EQ(d.items.at(1003), "Add");
    EXPECT_EQ(d.items.at(1005), "untouched");

    FakeDialog missing;
    // An unknown section changes nothing, so the caption from the resource stays.
    text::TranslateDialog(missing, "DIALOGS.IDD_NONE");
    EXPECT_EQ(missing.caption, "resource");
    // The match on CAPTION is exact. In lower case the key is looked up as a control, and none is
    // registered under that name.
    text::ApplyDialogEntry(missing, "caption", "lower case is a control name");
    EXPECT_EQ(missing.caption, "resource");
}

// The text is cut at its line feed, and the second part fills both the tool tip and the status
// prompt. An entry without a line feed, like "Menu bar", leaves the old tool tip alone.
TEST_F(console_textTranslate, CommandTextFromMainMenu) {
    CommandItem& bar = commands().CmdAllocPtr(commands().AppProfile(), text::kCmdViewToolbar);
    CommandItem& menu = commands().CmdAllocPtr(commands().AppProfile(), text::kCmdViewMenuBar);
    menu.tooltip = "old";
    text::SetCommandTextFromMainMenu(text::kCmdViewToolbar, "View.Toolbar");
    text::SetCommandTextFromMainMenu(text::kCmdViewMenuBar, "View.MenuBar");
    text::SetCommandTextFromMainMenu(text::kCmdViewUtilityBar, "View.UtilityBar");  // no item: nothing
    EXPECT_EQ(bar.menuText, "&Toolbar");
    EXPECT_EQ(bar.tooltip, "Show or hide the tool bar");
    EXPECT_EQ(bar.statusPrompt, "Show or hide the tool bar");
    EXPECT_EQ(menu.menuText, "Menu bar");
    EXPECT_EQ(menu.tooltip, "old");
    // The call for the utility bar must not create an item as a side effect.
    EXPECT_EQ(commands().CmdGetPtr(commands().AppProfile(), text::kCmdViewUtilityBar), nullptr);
}

}  // namespace
