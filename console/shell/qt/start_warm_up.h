// Start-up work done on a thread of its own while the main thread reads the
// language file and sets up the program: the font database (fontconfig's
// configuration and font list, which the first text measured would
// otherwise wait for on the main thread), the navigation bar's page tiles
// and the image files of the tool bars' style icons. The main thread waits
// for the tiles a bounded time only: past it, it makes them itself.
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

// The page tiles the start-up thread made, taken once. While the thread is
// still at work it waits up to `waitMs` for them; empty when they are not
// ready by then or no thread makes them.
std::vector<QImage> TakeWarmPageTiles(int waitMs = 0);

}  // namespace radurad
