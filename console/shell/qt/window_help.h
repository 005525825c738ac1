// The help of a window: F1 over any window, modal or not, and the Help
// buttons open the topic of the window in front.
#pragma once

#include <cstdint>
#include <functional>

class QObject;
class QWidget;

namespace radurad {

// The property a window names its help page by (a topic below the help
// folder, "data\19.htm#pg50_200pg-te0487"): it wins over its help id.
inline constexpr const char* kHelpTopicProperty = "raduradHelpTopic";
// The property a window or a sheet's page names its help id by.
inline constexpr const char* kHelpIdProperty = "raduradHelpId";

// The help id of a window: the one it names; for a property sheet the one
// its page shown names; else the resource id of its resource name.
uint32_t WindowHelpId(const QWidget& w);

// Opens the help of a window (asked over the main window or another one):
// its own topic, else the topic of its help id. False when nothing opened.
bool OpenWindowHelp(const QWidget& w, bool overMainWindow);

// F1 anywhere in the application: `onHelp` hears the window in front, the
// window the key was pressed in. A window's own F1 shortcut comes first.
// The filter belongs to `owner` and goes with it.
void InstallHelpKey(QObject* owner, std::function<void(QWidget& front)> onHelp);

}  // namespace radurad
