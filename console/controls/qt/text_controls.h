// Small window helpers whose texts come from the language file, and the controls
// that show no context menu.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <string>
#include <utility>
#include <vector>

class QAbstractScrollArea;
class QLineEdit;
class QTabWidget;

namespace controls {

struct DataExchange;

// The limit a passing max-chars check puts on its edit (the exchange's edit
// limit): the edit takes no more characters than that. A text longer than
// the limit that the edit holds already (read so) is kept, to be refused on
// OK: the edit takes nothing more until it fits, and holds to the limit
// from then on. Without a limit in the exchange nothing changes.
void ApplyEditLimit(QLineEdit* edit, const DataExchange& dx);
// Runs the loading exchange of the edit's max-chars check, as a dialog does
// when it opens, and limits the edit to what it gives.
void LimitEditToMaxChars(QLineEdit* edit, int maxChars);

// Empties the dialog's combo box with the control id and adds the text of each
// registered enumeration number in order (the marker text for a number the
// language file lacks); false when the dialog has no such combo box.
bool FillComboWithNumberedTexts(QWidget* dialog, int controlId, const std::vector<int>& numbers);
// The text of one tab of a property sheet: a tab widget, or a window whose tab
// bar is its child (the console's sheets name theirs "SheetTabs"); false
// without a tab bar or without the tab.
bool SetPropertySheetTabText(QWidget* sheet, int index, const std::string& text);
// Tabs 0, 1, 2 ... from the list; false at the first tab that is missing.
bool SetPropertySheetTabTexts(QWidget* sheet, const std::vector<std::string>& texts);

// A right click on the widget opens no context menu, neither its own nor its
// parents'. The controls below are made so; windows whose labels and buttons
// Qt makes (the file dialog's) give them this.
void PreventContextMenu(QWidget* widget);

// Controls that show no context menu (and none of their parents' either).
class NoContextMenuScrollBar : public QScrollBar {
public:
    template <class... A>
    explicit NoContextMenuScrollBar(A&&... args) : QScrollBar(std::forward<A>(args)...) {
        PreventContextMenu(this);
    }
};

class NoContextMenuStatic : public QLabel {
public:
    template <class... A>
    explicit NoContextMenuStatic(A&&... args) : QLabel(std::forward<A>(args)...) {
        PreventContextMenu(this);
    }
};

class NoContextMenuButton : public QPushButton {
public:
    template <class... A>
    explicit NoContextMenuButton(A&&... args) : QPushButton(std::forward<A>(args)...) {
        PreventContextMenu(this);
    }
};

class NoContextMenuComboBox : public QComboBox {
public:
    template <class... A>
    explicit NoContextMenuComboBox(A&&... args) : QComboBox(std::forward<A>(args)...) {
        PreventContextMenu(this);
    }
};

using CNoContextMenuScrollBar = NoContextMenuScrollBar;
using CNoContextMenuStatic = NoContextMenuStatic;
using CNoContextMenuButton = NoContextMenuButton;
using CNoContextMenuComboBox = NoContextMenuComboBox;

// Gives the scroll area scroll bars that show no context menu (Qt's own offers
// "Scroll here", "Top", ...) in place of the ones it has.
void AttachNoContextMenuScrollBars(QAbstractScrollArea* area);

}  // namespace controls
