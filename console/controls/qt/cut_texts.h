// The texts a window shows cut although it has room for them: column titles
// narrower than their text, label texts narrower or lower than their font
// asks, item rows lower than their font (the tails of g, p, q and y go),
// cells cut while the view could show every column whole, and a tab strip
// whose current tab is scrolled out of sight. Used to check the console's
// windows from the outside (the program tests' remote control).
#pragma once

#include <string>
#include <vector>

class QTabBar;
class QWidget;

namespace controls {

// One line per cut text: what it is, its object's name, the text and the
// room it has against the room it needs ("header MailboxGrid 'Extension' 40<62").
// Hidden widgets and those outside the window's visible part are skipped.
std::vector<std::string> FindCutTexts(QWidget* window);

// Whether a strip's current tab shows whole between its scroll buttons (a
// strip without a current tab counts as shown).
bool CurrentTabInSight(const QTabBar* bar);
// Scrolls the strip to its current tab when that tab is out of sight, as
// selecting it does; no signal is sent.
void ShowCurrentTab(QTabBar* bar);

}  // namespace controls
