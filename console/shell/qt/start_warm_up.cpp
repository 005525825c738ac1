#include "console/shell/qt/start_warm_up.h"

#include "console/shell/qt/main_window.h"
#include "console/shell/qt/page_tiles.h"
#include "console/shell/qt/style_icon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QThread>

#include <fontconfig/fontconfig.h>

#include <chrono>
#include <condition_variable>

#include <cstdio>
#include <mutex>
#include <utility>

namespace radurad {

namespace {

constexpr int kEndWaitMs = 5000;
// How long the font database waits for fontconfig's own load: it takes
// milliseconds; past this (a stalled font folder) the database loads it too.
constexpr int kFontConfigWaitMs = 2000;

std::mutex g_tilesMutex;
std::condition_variable g_tilesReady;
std::vector<QImage> g_tiles;
bool g_tilesPending = false;  // a start-up thread is making them

}  // namespace

struct FontConfigPreStart::State {
    mutable std::mutex lock;
    mutable std::condition_variable done;
    bool finished = false;
};

FontConfigPreStart::FontConfigPreStart() : m_state(std::make_shared<State>()) {
    m_thread = std::thread([state = m_state] {
        // Thread-safe: a load that meets another keeps the first one made.
        FcInit();
        {
            const std::lock_guard<std::mutex> guard(state->lock);
            state->finished = true;
        }
        state->done.notify_all();
    });
}

FontConfigPreStart::~FontConfigPreStart() {
    if (!m_thread.joinable()) return;
    if (Wait(0))
        m_thread.join();
    else
        m_thread.detach();
}

bool FontConfigPreStart::Wait(int waitMs) const {
    return Waiter()(waitMs);
}

std::function<bool(int)> FontConfigPreStart::Waiter() const {
    return [state = m_state](int waitMs) {
        std::unique_lock<std::mutex> guard(state->lock);
        return state->done.wait_for(guard, std::chrono::milliseconds(waitMs), [&state] { return state->finished; });
    };
}

StartWarmUp::StartWarmUp(std::function<bool(int)> fontConfigLoaded) {
    // Which files the tool bars draw their icons from depends on the style:
    // asked here, on the application's thread.
    const QStringList iconFiles =
        StyleIconFilesAt(ToolBarStyleIcons(), QSize(kToolBarIconSide, kToolBarIconSide), qApp->devicePixelRatio());
    {
        const std::lock_guard<std::mutex> lock(g_tilesMutex);
        g_tilesPending = true;
    }
    // The first image read loads Qt's image format plugins: done here
    // before the menu bar's own icon wants them.
    m_icons = QThread::create([iconFiles] { PredecodeStyleIconFiles(iconFiles); });
    m_icons->setObjectName(QStringLiteral("StartWarmUpIcons"));
    m_icons->start();
    m_fonts = QThread::create([fontConfigLoaded = std::move(fontConfigLoaded)] {
        if (fontConfigLoaded && !fontConfigLoaded(kFontConfigWaitMs))
            std::fprintf(stderr, "radurad: the font configuration is still loading; going on\n");
        // Any query reads the whole font list once. The main thread's first
        // text waits for it, so it comes first; the tiles draw text.
        QFontDatabase::families();
        std::vector<QImage> tiles = PageTiles();
        {
            const std::lock_guard<std::mutex> lock(g_tilesMutex);
            g_tiles = std::move(tiles);
            g_tilesPending = false;
        }
        g_tilesReady.notify_all();
    });
    m_fonts->setObjectName(QStringLiteral("StartWarmUpFonts"));
    m_fonts->start();
}

StartWarmUp::~StartWarmUp() {
    // Their work takes milliseconds. A thread still busy long after (a
    // stalled font folder) is not waited for: it ends with the process.
    const QDeadlineTimer deadline(kEndWaitMs);
    bool ended = true;
    for (QThread** thread : {&m_fonts, &m_icons}) {
        if (!(*thread)->wait(deadline)) {
            std::fprintf(stderr, "radurad: a start-up thread did not end; leaving it\n");
            ended = false;
            continue;
        }
        delete std::exchange(*thread, nullptr);
    }
    if (!ended) return;
    // What nobody took goes with the start.
    TakeWarmPageTiles();
    DropPredecodedStyleIconFiles();
}

bool WarmPageTilesComing() {
    const std::lock_guard<std::mutex> lock(g_tilesMutex);
    return g_tilesPending;
}

std::vector<QImage> TakeWarmPageTiles(int waitMs) {
    std::unique_lock<std::mutex> lock(g_tilesMutex);
    if (waitMs > 0)
        g_tilesReady.wait_for(lock, std::chrono::milliseconds(waitMs), [] { return !g_tilesPending; });
    // Taken or not, nobody waits for them again.
    g_tilesPending = false;
    return std::exchange(g_tiles, {});
}

}  // namespace radurad
