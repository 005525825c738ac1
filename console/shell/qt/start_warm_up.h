// Start-up work done on threads of their own while the main thread reads
// the language file and sets up the program: the font database (fontconfig's
// configuration and font list, which the first text measured would
// otherwise wait for on the main thread) and then the navigation bar's page
// tiles on one, the image files of the tool bars' style icons on another.
// The main thread waits for the tiles a bounded time only: past it, it makes
// them itself.
#pragma once

#include <QImage>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QThread;

namespace radurad {

// Loads fontconfig's configuration and font caches (several milliseconds of
// parsing and mapping) on a thread started first thing in main, before the
// application exists; the font database then finds them loaded.
class FontConfigPreStart {
public:
    FontConfigPreStart();
    // A thread still at work is left to end with the process.
    ~FontConfigPreStart();
    FontConfigPreStart(const FontConfigPreStart&) = delete;
    FontConfigPreStart& operator=(const FontConfigPreStart&) = delete;

    // Waits up to `waitMs` for the load; true once it is done.
    bool Wait(int waitMs) const;
    // The same wait, usable after this object is gone.
    std::function<bool(int)> Waiter() const;

private:
    struct State;
    std::shared_ptr<State> m_state;  // shared with the thread, which may outlive a wait
    std::thread m_thread;
};

class StartWarmUp {
public:
    // After the application is made, on its thread. With
    // `fontConfigLoaded` (a FontConfigPreStart's waiter), the font database
    // waits a bounded time for that load before reading the list.
    explicit StartWarmUp(std::function<bool(int)> fontConfigLoaded = {});
    // Waits a bounded time for the threads (their work takes milliseconds).
    ~StartWarmUp();
    StartWarmUp(const StartWarmUp&) = delete;
    StartWarmUp& operator=(const StartWarmUp&) = delete;

private:
    QThread* m_fonts = nullptr;  // the font database, then the page tiles
    QThread* m_icons = nullptr;  // the style icons' image files
};

// The page tiles the start-up thread made, taken once. While the thread is
// still at work it waits up to `waitMs` for them; empty when they are not
// ready by then or no thread makes them.
std::vector<QImage> TakeWarmPageTiles(int waitMs = 0);
// True while a start-up thread is making the page tiles and nobody took them.
bool WarmPageTilesComing();

}  // namespace radurad
