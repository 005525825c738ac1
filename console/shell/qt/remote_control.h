// Remote control of the running console for the program tests: when the
// environment variable RADURAD_CONTROL_FD names a descriptor the parent
// process handed over (a socket), the console reads one command per line
// from it and answers each with one line. Nothing is opened or listened on:
// only the process that started the console holds the other end. A
// descriptor that is not a socket is not taken; the variable is cleared once
// read and the descriptor closed on exec, so no program the console starts
// inherits the channel.
//
// Commands, as a user would act:
//   state                 "state N doc TITLE path PATH modal KIND"
//   enabled ID            "1" or "0": the command's menu item is enabled
//   command ID            triggers the menu command; "ok", "disabled" or "unknown"
//   box                   the text of the message box in front, or "-"
//   press yes|no|ok|cancel  presses that button of the message box in front
//   file PATH             types PATH into the file dialog in front and accepts it
//   menu N                the texts of the N-th menu of the menu bar, "|"-separated
//   title                 the text of the menu bar's first menu
//   dialog                the resource name of the modal dialog in front, or "-"
//   choose TEXT           picks TEXT in the list of the dialog in front and accepts it
//   check NAME 0|1        clears or ticks the named check box of the dialog in front
//   window NAME           "1" while the modeless window of that name shows, else "0"
//   close NAME            closes that window as its Close button does
//   key K [K...]          presses and releases keys as the keyboard does ("Alt+A",
//                         "Return", "Alt+Down", "Shift+Tab"), queued in order
//   text TEXT             types TEXT, one key per character, queued after them
//   pending               how many key events are still queued
//   focus                 "WINDOW CLASS NAME POPUP": the window with the keyboard,
//                         the class and name of the widget with the focus and the
//                         class of the open popup (a list, a menu); "-" for none
//   front                 gives the keyboard to the window in front (the modal
//                         window, else the main window) when no window has it, as
//                         a window manager does when the window that had it closes
//   shot PATH             saves a PNG picture of the console's windows as the user
//                         sees them (the main window's size while no other window
//                         stands beside it), never of the rest of the screen
//   page                  the id of the page the document window shows, or "-1"
//   page ID               shows page ID of the open document, as the selection bar
//                         does, queued like a command (a read runs under a progress window)
//   button NAME           clicks the named button of the document window
//                         (ID_PAGE_OK, ID_PAGE_CANCEL, ID_PAGE_APPLY)
//   param PATH [VALUE]    the value of the parameter-tree item at PATH (text
//                         ids, "|"-separated) on the page shown; with VALUE,
//                         enters it as the item's editor does
//   cell ROW COL [VALUE]  the text of a cell of the grid on the page shown (its
//                         shown row and column); with VALUE, makes the cell
//                         current and enters it as the cell's editor does
//   row COL TEXT          the first shown row of that grid whose cell in
//                         column COL reads TEXT, -1 when none does
//   reject                closes the dialog in front as its Cancel button does
//   tabs                  the visible tab strips of the window in front: "NAME COUNT CURRENT", "|"-separated
//   click NAME            clicks the named push button of the window in front
//   tab I N               picks tab N of the I-th of those strips, as a click does
//   cuts                  the texts the window in front shows cut where it has room, "|"-separated, or "-"
//   grab PATH             saves a picture (PNG) of the window in front to PATH
// Pictures are made mode 0600: the windows show the unit's settings.
// Answers to commands that cannot be carried out start with "error".
#pragma once

namespace radurad {

class MainWindow;

// Starts the control when the variable is set (otherwise does nothing), as
// the program starts: the boxes shown before the main window can be read and
// answered already.
void StartRemoteControl();
// Hands the control the main window, for the commands that act on it.
void AttachRemoteControl(MainWindow& window);

}  // namespace radurad
