// Translation of real Qt widgets (offscreen).
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>

#include "console/text/multilanguage.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/translate.h"
#include "outside/mlengine/mlengine.h"
#include "text_fixture.h"

namespace {

// Menu entries are numbered in the order in which the menu is walked, while dialog entries go by
// control name. In a tool-bar section, number 0 is the caption. The doubled backslashes put a
// literal \t or \n into the source file, which become a tab and a line feed in the loaded text.
const char* const kTranslateSource =
    "LANGUAGE_CODE\t9\n"
    "[DIALOGS.IDD_LANGUAGE]\nCAPTION\tLanguage\nIDC_STATICGEN_1046\tCurrent language:\n"
    "IDC_STATICGEN_1047\tNew language\nIDOK\tOK\nIDCANCEL\tCancel\nIDC_UNKNOWN\tNothing\n"
    "[MENU.IDR_MAINFRAME]\n0\t&File\n1\t&Open...\\tCtrl+O\\nOpen a configuration file\n"
    "2\tE&xit\\nQuit the application\n3\t&Help\n4\t&About\n"
    "[TOOLBAR.IDR_MAINFRAME]\n0\tStandard\n1\tOpen file\\nOpen\n";

// The statics keep argc and argv alive for as long as the application object, which is never
// deleted. The platform is set first because Qt reads it during construction.
QApplication& translateApp() {
    static int argc = 1;
    static char name[] = "console_text_tests";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

class console_textQtTranslate : public text_test::LanguageFolders {
protected:
    void SetUp() override {
        // Qt widgets cannot be created without an application object, so it has to exist before a
        // test body runs.
        translateApp();
        LanguageFolders::SetUp();
        WriteSource("English.txt", kTranslateSource);
        text::InitMultilanguage(false);
        ASSERT_TRUE(text::IsMultilanguageReady());
        IQMORVMultilanguageEngine* e = text::MultilanguageEngine();
        // The language file names controls while the widgets carry numbers, and this mapping joins
        // the two. IDC_UNKNOWN is left unregistered, so its entry reaches no widget.
        e->RegisterControlId("IDOK", 1);
        e->RegisterControlId("IDCANCEL", 2);
        e->RegisterControlId("IDC_STATICGEN_1046", 5046);
        e->RegisterControlId("IDC_STATICGEN_1047", 5047);
    }
};

TEST_F(console_textQtTranslate, DialogTakesCaptionAndControlTextsByControlId) {
    QDialog dialog;
    auto* current = new QLabel("Aktuelle Sprache:", &dialog);
    auto* box = new QGroupBox("Neue Sprache", &dialog);
    auto* ok = new QPushButton("OK", box);  // found among nested children too
    auto* cancel = new QPushButton("Abbrech", &dialog);
    auto* other = new QLabel("Fest", &dialog);
    text::SetControlId(current, 5046);
    text::SetControlId(box, 5047);
    text::SetControlId(ok, 1);
    text::SetControlId(cancel, 2);
    text::SetControlId(other, 1179);  // no entry: keeps its text

    // Takes the bare resource name; the section it reads is DIALOGS.IDD_LANGUAGE.
    text::TranslateDialogResource(&dialog, "IDD_LANGUAGE");
    EXPECT_EQ(dialog.windowTitle(), "Language");
    EXPECT_EQ(current->text(), "Current language:");
    EXPECT_EQ(box->title(), "New language");
    EXPECT_EQ(ok->text(), "OK");
    EXPECT_EQ(cancel->text(), "Cancel");
    EXPECT_EQ(other->text(), "Fest");
}

// A page nested in the dialog and translated from its own section keeps its
// controls when the dialog is translated, even where their ids repeat the
// dialog's; so does a window the dialog owns.
TEST_F(console_textQtTranslate, DialogLeavesTheControlsOfNestedPagesAndWindows) {
    QDialog dialog;
    auto* page = new QWidget(&dialog);
    auto* pageLabel = new QLabel("Seite", page);
    text::SetControlId(pageLabel, 5046);
    // The section does not exist, so the page keeps its text, yet the call still marks the page as
    // translated on its own. Without that mark, the label with id 5046 would take "Current
    // language:" from the dialog.
    text::TranslateDialog(page, "DIALOGS.IDD_NO_SUCH_PAGE");
    // A QDialog with a parent is still a window of its own, so the walk must stop at it although
    // it is a child object.
    auto* owned = new QDialog(&dialog);
    auto* ownedOk = new QPushButton("Gut", owned);
    text::SetControlId(ownedOk, 1);
    auto* current = new QLabel("Aktuelle Sprache:", &dialog);
    text::SetControlId(current, 5046);

    text::TranslateDialogResource(&dialog, "IDD_LANGUAGE");
    EXPECT_EQ(current->text(), "Current language:");
    EXPECT_EQ(pageLabel->text(), "Seite");
    EXPECT_EQ(ownedOk->text(), "Gut");
}

TEST_F(console_textQtTranslate, MenuBarAndToolBarShareTheirCommands) {
    QMenuBar bar;
    QMenu* file = bar.addMenu("Datei");
    QAction* open = file->addAction("Oeffnen");
    file->addSeparator();
    QAction* exitAction = file->addAction("Beenden");
    QMenu* help = bar.addMenu("Hilfe");
    QAction* about = help->addAction("Info");
    text::SetCommandId(open, 57601);
    text::SetCommandId(exitAction, 57665);
    text::SetCommandId(about, 57664);
    // The ids have to be set before this, because binding ties each action to the command item of
    // its id. Text stored in the item later reaches the action through that tie.
    text::BindCommands(&bar);

    QToolBar tools;
    tools.addAction(open);
    tools.addSeparator();
    QAction* plain = tools.addAction("no command");  // passed over, takes no number
    open->setToolTip("Oeffnen");

    // The count runs depth first and skips the separator: File 0, Open 1, Exit 2, Help 3, About 4,
    // which leaves it at 5.
    int counter = 0;
    text::TranslateMenu(&bar, "MENU.IDR_MAINFRAME", &counter);
    EXPECT_EQ(counter, 5);
    EXPECT_EQ(file->title(), "&File");
    // The part before the line feed becomes the action's text, with the shortcut still behind its
    // tab; the part after it becomes the status tip.
    EXPECT_EQ(open->text(), "&Open...\tCtrl+O");
    EXPECT_EQ(open->statusTip(), "Open a configuration file");
    EXPECT_EQ(exitAction->text(), "E&xit");
    EXPECT_EQ(exitAction->statusTip(), "Quit the application");
    EXPECT_EQ(help->title(), "&Help");
    EXPECT_EQ(about->text(), "&About");

    text::CommandItem* cmd =
        text::CommandManager::instance().CmdGetPtr(text::CommandManager::instance().AppProfile(), 57601);
    ASSERT_NE(cmd, nullptr);
    // An empty tool tip would be kept empty by the translation, so the item needs one for the
    // replacement to show.
    cmd->tooltip = "Oeffnen";
    text::TranslateToolBar(&tools, "TOOLBAR.IDR_MAINFRAME");
    EXPECT_EQ(tools.windowTitle(), "Standard");
    // The tool bar changes the same action that the menu uses. Entry 1 is split at its line feed,
    // and the part before it is the tool tip.
    EXPECT_EQ(open->toolTip(), "Open file");
    EXPECT_EQ(plain->text(), "no command");
}

TEST_F(console_textQtTranslate, DeletedActionIsNotTouchedByLaterTranslation) {
    auto* menu = new QMenu("m");
    QAction* a = menu->addAction("x");
    text::BindCommand(a, 57601);
    // The menu owns the action, so deleting it destroys the action while the command item lives on
    // in the manager.
    delete menu;
    text::SetCommandTextFromMainMenu(57601, "anything");  // must not reach the deleted action
    text::CommandItem* cmd =
        text::CommandManager::instance().CmdGetPtr(text::CommandManager::instance().AppProfile(), 57601);
    ASSERT_NE(cmd, nullptr);
    // The key has no entry, so the placeholder is stored instead. Finding it here proves that the
    // item was really updated after its action had gone.
    EXPECT_EQ(cmd->menuText, "*** anything not found ***");
}

}  // namespace
