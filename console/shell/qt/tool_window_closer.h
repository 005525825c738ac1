// Closing every tool window and dialog of the user-interface thread after
// the link to the unit was lost, as a user would close them (modal ones
// included), before the document goes.
#pragma once

#include <functional>

class QWidget;

namespace radurad {

// Asks every visible top-level dialog except `keep` to close, then waits,
// without blocking the event loop, until all of them are gone or hidden and
// calls `done` on the user-interface thread.
void CloseToolWindowsThen(QWidget* keep, std::function<void()> done);

}  // namespace radurad
