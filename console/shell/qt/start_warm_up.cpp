#include "console/shell/qt/start_warm_up.h"

#include "console/shell/qt/main_window.h"
#include "console/shell/qt/page_tiles.h"
#include "console/shell/qt/style_icon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QThread>

#include <chrono>
#include <condition_variable>

#include <cstdio>
#include <mutex>
#include <utility>

namespace radurad {

namespace {

constexpr int kEndWaitMs = 5000;

std::mutex g_tilesMutex;
std::condition_variable g_tilesReady;
std::vector<QImage> g_tiles;
bool g_tilesPending = false;  // a start-up thread is making them

}  // namespace

StartWarmUp::StartWarmUp() {
    // Which files the tool bars draw their icons from depends on the style:
    // asked here, on the application's thread.
    const QStringList iconFiles =
        StyleIconFilesAt(ToolBarStyleIcons(), QSize(kToolBarIconSide, kToolBarIconSide), qApp->devicePixelRatio());
    {
        const std::lock_guard<std::mutex> lock(g_tilesMutex);
        g_tilesPending = true;
    }
    m_thread = QThread::create([iconFiles] {
        // The first image read loads Qt's image format plugins: done here
        // before the menu bar's own icon wants them.
        PredecodeStyleIconFiles(iconFiles);
        // Any query reads the whole font list once.
        QFontDatabase::families();
        std::vector<QImage> tiles = PageTiles();
        {
            const std::lock_guard<std::mutex> lock(g_tilesMutex);
            g_tiles = std::move(tiles);
            g_tilesPending = false;
        }
        g_tilesReady.notify_all();
    });
    m_thread->setObjectName(QStringLiteral("StartWarmUp"));
    m_thread->start();
}

StartWarmUp::~StartWarmUp() {
    // Its work takes milliseconds. A thread still busy long after (a stalled
    // font folder) is not waited for: it ends with the process.
    if (!m_thread->wait(QDeadlineTimer(kEndWaitMs))) {
        std::fprintf(stderr, "radurad: the start-up thread did not end; leaving it\n");
        return;
    }
    delete m_thread;
    // What nobody took goes with the start.
    TakeWarmPageTiles();
    DropPredecodedStyleIconFiles();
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
