// The console's side of the status files shared with the unattended backup
// program, on the main window: written from the start to the end of the
// console, the link followed and the program's request answered from a
// timer of the main loop. The question is asked only from the main loop
// itself with no modal window open; a request that comes meanwhile waits.
#pragma once

namespace radurad {

class MainWindow;

// Starts the status-file side for the window; it ends with the window or
// when the application's main loop ends, whichever comes first.
void StartStatusFileLink(MainWindow& window);

}  // namespace radurad
