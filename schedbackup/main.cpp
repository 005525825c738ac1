// tressavel: the unattended backup program. It lives in the notification
// area, runs the backup schedules of both unit models at their times and
// shows the results; one instance per user.
#include "schedbackup/app/backup_engine.h"
#include "schedbackup/app/shell_texts.h"
#include "schedbackup/qt/tressavel_app.h"
#include "schedbackup/text/language_start.h"
#include "desktop/pooled_threads.h"
#include "desktop/program_icon.h"

#include "platform/paths.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

namespace {

int g_signalPipe[2] = {-1, -1};
// The start's notice (the language cannot be started), up before any window.
QPointer<QMessageBox> g_startNotice;

extern "C" void onEndSignal(int) {
    const char byte = 1;
    // A full pipe means an end is pending already.
    [[maybe_unused]] const ssize_t n = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM (a logout) and SIGHUP end the session on the window's thread.
// The notifier goes before the program object does.
QSocketNotifier* installEndSignals(tressavel::TressavelApp& program) {
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [&program]() {
        char buf[16];
        while (::read(g_signalPipe[0], buf, sizeof buf) > 0) {}
        if (tressavel::QuenbrookWindow* w = program.Window()) {
            w->OnEndSession();
            return;
        }
        // Before the window: the start ends, and its notice with it.
        program.RequestEnd();
        if (g_startNotice) g_startNotice->close();
    });
    struct sigaction sa {};
    sa.sa_handler = onEndSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    return notifier;
}

}  // namespace

int main(int argc, char** argv) {
    platform::setInvocationPath(argc > 0 ? argv[0] : nullptr);
    // An end signal that comes while the program starts waits for its handler.
    sigset_t endSignalSet;
    sigemptyset(&endSignalSet);
    sigaddset(&endSignalSet, SIGTERM);
    sigaddset(&endSignalSet, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &endSignalSet, nullptr);
    // A file-size limit makes a write fail (EFBIG) instead of killing the program.
    std::signal(SIGXFSZ, SIG_IGN);

    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i) commandLine += ' ';
        commandLine += argv[i];
    }
    // Destroyed after the application: its pooled threads are gone before the exit.
    const vpdesktop::PooledThreadsEnd pooledThreadsEnd;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tressavel"));
    vpdesktop::SetProgramIdentity(QStringLiteral("tressavel"));
    // The program lives on without a window.
    QApplication::setQuitOnLastWindowClosed(false);

    tressavel::SetFailureSink([](const std::string& text) {
        std::fprintf(stderr, "tressavel: %s\n", text.c_str());
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tressavel"), QString::fromLocal8Bit(text),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);  // file and unit names shown as written
        g_startNotice = &box;
        box.exec();
    });
    int rc = 0;
    {
        tressavel::TressavelApp program(commandLine);
        QSocketNotifier* endSignals = installEndSignals(program);
        pthread_sigmask(SIG_UNBLOCK, &endSignalSet, nullptr);
        rc = program.InitInstance(tressavel::MakeBackupEngine(tressavel::IsLogonStart(argc, argv)),
                                  platform::executableDir());
        delete endSignals;
    }
    tressavel::ReleaseMultilanguage();
    return rc;
}
