// radurad: the administration console of the voice-processing unit.
//
// Two environment variables, unset by default, let scripts and tests watch
// a start without touching the window:
//   RADURAD_READY_FILE  once the console shows its document with no window
//                       in front (started with CONNECT: once it is on line
//                       with the administration table read, or once the
//                       connect has failed and its message box is up), it
//                       writes this text file: its process id, the time since
//                       the start, its resident memory, the connection state,
//                       the status panes and the texts of the boxes shown
//                       ("message ..." lines).
//   RADURAD_READY_SHOT  at the same moment, a PNG of the console's main
//                       window (never of the rest of the screen), mode 0600.
// SIGTERM and SIGINT end the console without a question: every event loop
// ends, a real-time trace that runs is switched off on the unit as closing
// its window does, and the usual exit runs (the core disconnects and tells
// the unit).
// Unsaved changes are lost, as with any program ended by a signal.
#include "console/document/raduraddoc.h"
#include "console/program_setup.h"
#include "console/shell/app_logic.h"
#include "console/shell/start_heap.h"
#include "console/shell/text_engine.h"
#include "console/shell/qt/app_env.h"
#include "console/shell/qt/main_window.h"
#include "console/shell/qt/start_warm_up.h"
#include "console/shell/qt/remote_control.h"
#include "console/shell/qt/status_file_link.h"
#include "console/shell/qt/style_icon.h"
#include "desktop/pooled_threads.h"
#include "platform/files.h"
#include "platform/paths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
const Clock::time_point g_started = Clock::now();

int g_signalPipe[2] = {-1, -1};
bool g_stopRequested = false;
QTimer* g_stopRepeater = nullptr;  // ends the loops the start-up opens after a stop

extern "C" void onStopSignal(int) {
    const char byte = 1;
    // Nothing to do when the pipe is full: a stop is pending already.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// Turns SIGTERM and SIGINT into the end of the event loop.
void installStopSignals() {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, []() {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {}
        // Ends every event loop, a modal one included. Not quit(): that closes
        // the windows first, and the main window's Close may ask questions.
        // A stop during the start-up also keeps the main loop from starting;
        // a modal loop that the start-up opens after this (a message box, a
        // progress window) is ended too, so no loop outlives the stop.
        g_stopRequested = true;
        // A work item waiting for a progress window that has no loop left
        // goes at once: the end does not wait for its time-out.
        radurad::CRaduradDoc::SetStopping(true);
        QCoreApplication::exit(0);
        if (!g_stopRepeater) {
            g_stopRepeater = new QTimer(qApp);
            QObject::connect(g_stopRepeater, &QTimer::timeout, qApp, [] { QCoreApplication::exit(0); });
            g_stopRepeater->start(50);
        }
    });
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
}

long residentKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmRSS: %ld kB", &kb) == 1) break;
    std::fclose(f);
    return kb;
}

// Writes to a fresh temporary file beside the target and renames it, so a
// watcher never sees half a file and a link planted there is not followed.
bool writeAtomically(const QString& path, const QByteArray& bytes, mode_t mode = platform::newFileMode()) {
    return platform::writeFileAtomic(
        path.toStdString(), std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), mode, nullptr,
        platform::FlushToDisk::No);
}

// The console's own window as it paints itself: never what other programs
// show on the screen around or over it.
QImage grabOwnWindow(radurad::MainWindow& w) {
    return w.grab().toImage();
}

// Watches for the first moment the console shows a document (on line when
// it was asked to connect) with no progress window or other modal window
// left open, then writes the ready files.
void watchForReady(radurad::MainWindow& w, bool online) {
    const QString textPath = qEnvironmentVariable("RADURAD_READY_FILE");
    const QString shotPath = qEnvironmentVariable("RADURAD_READY_SHOT");
    if (textPath.isEmpty() && shotPath.isEmpty()) return;
    auto* timer = new QTimer(&w);
    // Checked every millisecond: the file's time is the start's figure, and a
    // coarser check would add up to its interval to it. The check is a few
    // calls and stops at the first success.
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(1);
    QObject::connect(timer, &QTimer::timeout, &w, [&w, timer, textPath, shotPath, online]() {
        const int32_t state = w.frame().GetConnectionState();
        // A connect that failed ends too: off line, a message box in front
        // says why (over the connect's progress window, or after it with the
        // document gone).
        QStringList boxes;
        if (online && state != 0)
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                for (QWidget* top : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<QMessageBox*>(top); shown && shown->isVisible())
                        boxes << shown->text().simplified();
                if (boxes.isEmpty()) boxes << box->text().simplified();
            }
        if (boxes.isEmpty() && (!w.ActiveDocument() || w.InfoProgressExists() || (online && state != 0) ||
                                QApplication::activeModalWidget()))
            return;
        timer->stop();
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - g_started).count();
        const long rss = residentKb();
        if (!shotPath.isEmpty()) {
            // Paint the last state changes now, without running other events.
            w.repaint();
            const QImage image = grabOwnWindow(w);
            QByteArray png;
            QBuffer buffer(&png);
            bool saved = buffer.open(QIODevice::WriteOnly) && image.save(&buffer, "PNG");
            // The window may show the unit's settings: for the user alone.
            saved = saved && writeAtomically(shotPath, png, 0600);
            if (!saved) std::fprintf(stderr, "radurad: cannot write %s\n", qPrintable(shotPath));
        }
        if (!textPath.isEmpty()) {
            QByteArray text;
            text += "pid " + QByteArray::number(static_cast<qlonglong>(::getpid())) + "\n";
            text += "ready_ms " + QByteArray::number(static_cast<qlonglong>(ms)) + "\n";
            text += "rss_kb " + QByteArray::number(static_cast<qlonglong>(rss)) + "\n";
            text += "state " + QByteArray::number(state) + "\n";
            for (int i = 0; i < 3; ++i)
                if (QLabel* pane = w.pane(i))
                    text += "pane" + QByteArray::number(i) + " " + pane->text().toUtf8() + "\n";
            for (const QString& box : boxes) text += "message " + box.toUtf8() + "\n";
            if (!writeAtomically(textPath, text))
                std::fprintf(stderr, "radurad: cannot write %s\n", qPrintable(textPath));
        }
    });
    timer->start();
}

}  // namespace

int main(int argc, char** argv) {
    // The model console started through its link (QMORV200/radurad) keeps
    // that model's data folders: taken before any thread reads a path.
    platform::setInvocationPath(argc > 0 ? argv[0] : nullptr);
    // Before any thread: the start-up threads share the prepared heap.
    radurad::PrepareStartHeap();
    // Destroyed after the application: its pooled threads are gone before the exit.
    const vpdesktop::PooledThreadsEnd pooledThreadsEnd;
    // A stop signal that comes before its handler is in place waits for it
    // (creating the application can take a while), so it still ends the
    // console cleanly instead of killing it.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // A file-size limit makes a write fail with EFBIG, which a save reports
    // as a full disk and cleans up after, instead of killing the console.
    std::signal(SIGXFSZ, SIG_IGN);

    // Fontconfig's configuration, the language file and the text ids get
    // ready meanwhile.
    const radurad::FontConfigPreStart fontPreStart;
    radurad::TextEnginePreStart textPreStart;
    radurad::RaduradApplication app(argc, argv);
    app.setApplicationName("radurad");
    // Before the first icon is made.
    radurad::SkipFallbackOnlyIconTheme();
    app.setQuitOnLastWindowClosed(true);
    // Qt has taken its own options out of the arguments by now.
    std::vector<std::string> args;
    const QStringList list = app.arguments();
    for (qsizetype i = 1; i < list.size(); ++i) args.push_back(list.at(i).toStdString());
    // The font list, page tiles and tool-bar icons get ready on threads of their own meanwhile.
    const radurad::StartWarmUp warmUp(fontPreStart.Waiter());

    // From the start: a stop that comes while the console starts up counts too.
    installStopSignals();
    pthread_sigmask(SIG_UNBLOCK, &stopSignals, nullptr);

    textPreStart.Wait();
    radurad::InstallProgramServices(args);

    radurad::QtAppEnvironment env;
    radurad::CRaduradApp theApp(env);
    radurad::StartRemoteControl();
    int rc = 1;
    // The start watch begins as soon as the main window exists: a connect
    // that fails at the start shows its message inside the start itself.
    QTimer readyAttach;
    readyAttach.setInterval(1);
    QObject::connect(&readyAttach, &QTimer::timeout, &app, [&readyAttach, &env, &theApp]() {
        if (radurad::MainWindow* w = env.window()) {
            readyAttach.stop();
            watchForReady(*w, theApp.commandLine().mode == radurad::CRaduradCommandLineInfo::kModeConnect);
        }
    });
    readyAttach.start();
    if (theApp.InitInstance(args)) {
        radurad::StartProgramServices();
        // The start is long over by then, connection included.
        QTimer::singleShot(std::chrono::seconds(10), &app, [] { radurad::EndStartHeap(); });
        app.messages = &env.messages();
        if (radurad::MainWindow* w = env.window()) {
            if (readyAttach.isActive()) {
                readyAttach.stop();
                watchForReady(*w, theApp.commandLine().mode == radurad::CRaduradCommandLineInfo::kModeConnect);
            }
            radurad::AttachRemoteControl(*w);
            radurad::StartStatusFileLink(*w);
        }
        rc = g_stopRequested ? 0 : app.exec();
        app.messages = nullptr;
    }
    // The exit runs its own loops (the disconnection) to their end.
    if (g_stopRepeater) g_stopRepeater->stop();
    // Ended by a signal, the windows were never closed: the unit's real-time
    // trace is switched off as closing its window does, before the link goes.
    if (g_stopRequested)
        if (radurad::MainWindow* w = env.window()) w->EndRealtimeTracesForStop();
    theApp.ExitInstance();
    radurad::RemoveProgramServices();
    return rc;
}
