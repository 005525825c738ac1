// Translation of Qt dialogs, menus and tool bars from the language file.
//
// Widgets name their resources with dynamic properties:
//   a dialog's control:  SetControlId(widget, 1179)   (the id the language file's
//                        control names are registered with, id_tables.h)
//   a command:           BindCommand(action, 57601)   (also binds the action to its
//                        CommandItem, so translated texts reach the action)
// A QAction without a command id that has a sub-menu is a pop-up; one without either
// is passed over like a separator.
//
//   TranslateDialogResource(this, "IDD_LANGUAGE");            // "DIALOGS.IDD_LANGUAGE"
//   int n = 0; TranslateMenu(menuBar(), "MENU.IDR_MAINFRAME", &n);
//   TranslateToolBar(toolBar, "TOOLBAR.IDR_MAINFRAME");
#pragma once

#include <string>

class QAction;
class QToolBar;
class QWidget;

namespace text {

void SetControlId(QWidget* widget, int controlId);
int ControlIdOf(const QWidget* widget);  // 0 when it has none

void SetCommandId(QAction* action, int commandId);
int CommandIdOf(const QAction* action);  // 0 when it has none

// Gives the action a command id and binds it to the command item of the profile
// (the application's profile when empty): the item starts from the action's texts
// (menu text, icon text as tool-bar text, tool tip, status tip) and every translated
// change is shown on the action.
void BindCommand(QAction* action, int commandId, const std::string& profile = std::string());
// BindCommand for every action of a menu, menu bar or tool bar (and their sub-menus)
// that already carries a command id.
void BindCommands(QWidget* menuOrBar, const std::string& profile = std::string());

// dialog: any widget; its caption is its window title. Sets the text of the first
// child with the control id (buttons, labels, group boxes, line edits, editable combo
// boxes and other widgets with a "text" property).
void TranslateDialog(QWidget* dialog, const std::string& section);
void TranslateDialogResource(QWidget* dialog, const std::string& resourceName);

// menu: a QMenu or a QMenuBar.
void TranslateMenu(QWidget* menu, const std::string& section, int* counter, bool keepCommandTexts = false);
void TranslateMenuForProfile(QWidget* menu, const std::string& section, const std::string& profile, int* counter,
                             bool keepCommandTexts);

void TranslateToolBar(QToolBar* bar, const std::string& section);

// After a language change: every open dialog is translated again from the
// section it was translated from, and every widget hears QEvent::LanguageChange
// (and repaints), so views show the re-translated texts of their models.
void RetranslateOpenWindows();

}  // namespace text
