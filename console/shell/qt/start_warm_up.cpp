#include "console/shell/qt/start_warm_up.h"

#include "console/shell/qt/main_window.h"
#include "console/shell/qt/page_tiles.h"
#include "console/shell/qt/style_icon.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFontDatabase>
#include <QThread>

#include <cstdio>
#include <mutex>
#include <utility>

namespace radurad {

namespace {

constexpr int kEndWaitMs = 5000;

std::mutex g_tilesMutex;
std::vector<QImage> g_tiles;

}  // namespace

StartWarmUp::StartWarmUp() {
    // Which files the tool bars draw their icons from depends on the style:
    // asked here, on the application's thread.
    const QStringList iconFiles =
        StyleIconFilesAt(ToolBarStyleIcons(), QSize(kToolBarIconSide, kToolBarIconSide), qApp->devicePixelRatio());
    m_thread = QThread::create([iconFiles] {
        // The first image read loads Qt's image format plugins: done here
        // before the menu bar's own icon wants them.
        PredecodeStyleIconFiles(iconFiles);
        // Any query reads the whole font list once.
        QFontDatabase::families();
        std::vector<QImage> tiles = PageTiles();
        const std::lock_guard<std::mutex> lock(g_tilesMutex);
        g_tiles = std::move(tiles);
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

std::vector<QImage> TakeWarmPageTiles() {
    const std::lock_guard<std::mutex> lock(g_tilesMutex);
    return std::exchange(g_tiles, {});
}

}  // namespace radurad
