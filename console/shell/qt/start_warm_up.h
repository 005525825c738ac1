// Start-up work done on a thread of its own while the main thread reads the
// language file and sets up the program: the font database (fontconfig's
// configuration and font list, which the first text measured would
// otherwise wait for on the main thread), the navigation bar's page tiles
// and the image files of the tool bars' style icons. The main thread never
// waits for it: what it needs before the thread made it, it makes itself.
#pragma once

#include <QImage>

#include <vector>

class QThread;

namespace radurad {

class StartWarmUp {
public:
    // After the application is made, on its thread.
    StartWarmUp();
    // Waits a bounded time for the thread (its work takes milliseconds).
    ~StartWarmUp();
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

private:
    QThread* m_thread = nullptr;
};

// The page tiles the start-up thread made; empty unless they are ready.
// Taken once.
std::vector<QImage> TakeWarmPageTiles();

}  // namespace radurad
