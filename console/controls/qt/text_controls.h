// Small window helpers whose texts come from the language file, and the controls
// that show no context menu.
#pragma once

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

#include <string>
#include <vector>

class QAbstractScrollArea;
class QTabWidget;

namespace controls {

// Empties the dialog's combo box with the control id and adds the text of each
// registered number in order; false when the dialog has no such combo box.
bool FillComboWithNumberedTexts(QWidget* dialog, int controlId, const std::vector<int>& numbers);
// The text of one tab of a property sheet (a tab widget); false without the tab.
bool SetPropertySheetTabText(QTabWidget* sheet, int index, const std::string& text);
// Tabs 0, 1, 2 ... from the list; false at the first tab that is missing.
bool SetPropertySheetTabTexts(QTabWidget* sheet, const std::vector<std::string>& texts);

// A right click on these shows no context menu (and none of their parents' either).
class NoContextMenuScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class NoContextMenuStatic : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class NoContextMenuButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class NoContextMenuComboBox : public QComboBox {
public:
    using QComboBox::QComboBox;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
};

using CNoContextMenuScrollBar = NoContextMenuScrollBar;
using CNoContextMenuStatic = NoContextMenuStatic;
using CNoContextMenuButton = NoContextMenuButton;
using CNoContextMenuComboBox = NoContextMenuComboBox;

// Gives the scroll area scroll bars that show no context menu (Qt's own offers
// "Scroll here", "Top", ...) in place of the ones it has.
void AttachNoContextMenuScrollBars(QAbstractScrollArea* area);

}  // namespace controls
