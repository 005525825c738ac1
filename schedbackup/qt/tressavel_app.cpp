/*
 * Runs the program from the single-instance step to the release of the core. TressavelApp takes
 * the instance lock, starts the language and then hands control to QuenbrookWindow::RunModal,
 * whose event loop carries menu commands, socket requests, core notifications and boxes asked for
 * by other threads. Those sources end up in the Quenbrook logic object, which asks for the end
 * through EndDialog. The order of shutdown matters: the core target closes before Teardown, and
 * the window goes before the core and its texts.
 */
#include "schedbackup/qt/tressavel_app.h"

#include "console/shell/qt/qt_message_target.h"
#include "schedbackup/app/core_object.h"
#include "schedbackup/text/language_start.h"
#include "core/foundation/coretext.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tressavel {

namespace {

// Room for the longest request: "shutdown\n" is 9 bytes and "second\n" is 7.
constexpr int kMaxRequest = 16;

QString qs(const std::string& s) {
    return QString::fromLocal8Bit(s.data(), static_cast<qsizetype>(s.size()));
}

// The box deletes itself once closed, so callers hold it through a QPointer and do not delete it.
QMessageBox* makeBox(const std::string& text, const std::string& caption) {
    auto* box = new QMessageBox(QMessageBox::NoIcon, qs(caption), qs(text), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);  // file and unit names shown as written
    box->setAttribute(Qt::WA_DeleteOnClose);
    return box;
}

}  // namespace

// --- message boxes -----------------------------------------------------------

void QtMessageBoxes::record(const std::string& text, const std::string& caption) {
    // Show calls this on the caller's own thread, hence the lock; m_open needs none because it
    // stays on the window's thread.
    std::lock_guard lk(m_lock);
    m_shown.push_back({text, caption});
}

std::vector<QtMessageBoxes::Shown> QtMessageBoxes::ShownBoxes() const {
    std::lock_guard lk(m_lock);
    return m_shown;
}

QMessageBox* QtMessageBoxes::make(const std::string& text, const std::string& caption) {
    // Boxes that have closed leave null pointers behind; they are dropped here so that the list
    // does not grow with each notice.
    std::erase_if(m_open, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
    QMessageBox* box = makeBox(text, caption);
    m_open.emplace_back(box);
    return box;
}

void QtMessageBoxes::CloseAll() {
    // The list is emptied before the first close, so a box opened or dropped by a close handler
    // cannot disturb this loop.
    for (const QPointer<QMessageBox>& box : std::exchange(m_open, {}))
        if (box) box->close();
}

int QtMessageBoxes::OpenBoxes() const {
    int n = 0;
    for (const QPointer<QMessageBox>& box : m_open) n += box && box->isVisible();
    return n;
}

void QtMessageBoxes::Show(const std::string& text, const std::string& caption, platform::Event* abandon) {
    record(text, caption);
    if (QThread::currentThread() == thread()) {
        QPointer<QMessageBox> box = make(text, caption);
        QTimer poll;
        if (abandon) {
            // exec() below cannot wait on a platform event, so a timer looks at abandon every 50
            // ms. The box is the connection's context, which ends the connection with it.
            QObject::connect(&poll, &QTimer::timeout, box, [box, abandon]() {
                if (box && abandon->isSet()) box->close();
            });
            poll.start(50);
        }
        // A nested event loop: queued calls, timers and end signals are still handled while this
        // caller is held here.
        box->exec();
        return;
    }
    // Another thread: the box lives on the window's thread; this thread waits
    // for it to close or to be abandoned.
    auto closed = std::make_shared<platform::Event>(true, false);
    // Shared ownership, because an abandoned caller returns while the box may still be open; its
    // destroyed handler then still has an event to set.
    auto handle = std::make_shared<QPointer<QMessageBox>>();
    QMetaObject::invokeMethod(
        this,
        [this, text, caption, closed, handle]() {
            QMessageBox* box = make(text, caption);
            *handle = box;
            QObject::connect(box, &QObject::destroyed, [closed]() { closed->set(); });
            box->show();
        },
        Qt::QueuedConnection);
    platform::Waitable* objects[] = {closed.get(), abandon};
    // Index 0 is the closed box. Without an abandon event the span holds one entry, so the null
    // pointer is not passed on.
    const int which =
        platform::waitForAny(std::span<platform::Waitable* const>(objects, abandon ? 2 : 1), platform::kInfinite);
    if (which != 0) {
        // Posted to the same object after the call that makes the box, so it runs later and finds
        // handle filled in.
        QMetaObject::invokeMethod(
            this,
            [handle]() {
                if (*handle) (*handle)->close();
            },
            Qt::QueuedConnection);
    }
}

// --- local channel -----------------------------------------------------------

std::string InstanceSocketPath() {
    // Short: a socket path has room for 107 bytes.
    return platform::joinPath(platform::runtimeDir(), "quenbrook.sock");
}

// Uses blocking waits, so it works before an event loop runs. True means that the bytes were
// written, not that the request was carried out: the last wait's result is ignored. Each of the
// three waits has its own limit, so 2000 ms can add up to about 6 seconds.
bool SendInstanceRequest(const char* request, int timeoutMs) {
    QLocalSocket sock;
    sock.connectToServer(QString::fromStdString(InstanceSocketPath()));
    if (!sock.waitForConnected(timeoutMs)) return false;
    sock.write(request);
    if (!sock.waitForBytesWritten(timeoutMs)) return false;
    sock.waitForDisconnected(timeoutMs);
    return true;
}

// --- the hidden window -------------------------------------------------------

QuenbrookWindow::QuenbrookWindow(Quenbrook::EngineFactory engine, Quenbrook::TextLookup text)
    : m_boxes(std::make_unique<QtMessageBoxes>()),
      m_tray(std::make_unique<SystemTray>([this](int command) { OnCommand(command); })) {
    setWindowTitle(QString::fromUtf8(kProgramName));
    m_coreTarget = std::make_unique<radurad::QtMessageTarget>([](uint32_t msg, uintptr_t, intptr_t) -> intptr_t {
        if (msg == kMsgCoreNotification) DrainCoreNotifications();
        return 0;
    });
    // Made last, since it is given the tray, the boxes and this window. The tray's callback uses
    // m_logic too, but it is called from the event loop, after construction.
    m_logic = std::make_unique<Quenbrook>(*m_tray, *m_boxes, *this, std::move(engine), std::move(text));
}

// RunModal has normally called Teardown already, so Teardown has to bear a second call.
QuenbrookWindow::~QuenbrookWindow() {
    // No core thread may wait on this window any more.
    m_coreTarget->close();
    m_logic->Teardown();
    m_logic.reset();
    if (m_server) m_server->close();
}

void QuenbrookWindow::listen() {
    // This process holds the single-instance lock: a socket left behind is a
    // dead instance's.
    const QString path = QString::fromStdString(InstanceSocketPath());
    QLocalServer::removeServer(path);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, [this]() {
        // One newConnection signal can stand for several waiting clients, so the queue is emptied.
        while (QLocalSocket* sock = m_server->nextPendingConnection()) {
            connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
            QPointer<QLocalSocket> guard(sock);
            // A client that sends no complete request is cut off after 2 seconds. The socket is
            // the timer's context, so a socket deleted earlier takes the timer with it.
            QTimer::singleShot(2000, sock, [guard]() {
                if (guard) guard->abort();
            });
            connect(sock, &QLocalSocket::readyRead, this, [this, sock]() {
                // Data may come in pieces: wait for a newline or for 16 bytes, whichever is first.
                if (!sock->canReadLine() && sock->bytesAvailable() < kMaxRequest) return;
                const QByteArray request = sock->read(kMaxRequest);
                // Disconnecting first releases the sender from its wait before a shutdown request
                // starts its work.
                sock->disconnectFromServer();
                OnRequest(request);
            });
        }
    });
    if (!m_server->listen(path))
        std::fprintf(stderr, "tressavel: cannot listen on %s: %s\n", qPrintable(path),
                     qPrintable(m_server->errorString()));
}

// The bytes must equal a request constant exactly, newline included; other input is ignored.
void QuenbrookWindow::OnRequest(const QByteArray& request) {
    if (request == kRequestSecondInstance) {
        // Another start of the program: it has ended by itself.
        ++m_secondInstances;
    } else if (request == kRequestShutdown) {
        m_logic->ShutdownScheduler();
        m_boxes->CloseAll();
    }
}

void QuenbrookWindow::OnEndSession() {
    if (!m_endRequested) m_logic->OnEndSession();
    // A box left on screen (the exit notice, a thread's notice) would keep
    // its loop, and so the program, running.
    m_boxes->CloseAll();
}

void QuenbrookWindow::OnCommand(int command) {
    if (command == kCmdCancelBackup) m_logic->OnCancelBackup();
    if (command == kCmdExit) m_logic->OnExitCommand();
}

void QuenbrookWindow::EndDialog() {
    // The loop ends once the running handler has returned.
    QMetaObject::invokeMethod(
        this,
        [this]() {
            // Set together with exit() because the call may run inside a message box's nested loop
            // during OnInitDialog. exit() does nothing to a loop that has not started, so RunModal
            // tests this flag before exec().
            m_endRequested = true;
            m_loop.exit(0);
        },
        Qt::QueuedConnection);
}

void QuenbrookWindow::RunModal() {
    listen();
    if (!m_logic->OnInitDialog([this]() { return InitCore(m_coreTarget.get()); })) {
        m_logic->Teardown();
        return;
    }
    if (!m_endRequested) m_loop.exec();
    m_coreTarget->close();
    m_boxes->CloseAll();
    if (!m_logic->Teardown()) {
        // A thread that did not end still uses the program's objects.
        std::fprintf(stderr, "tressavel: a thread did not end in time; the program ends without it\n");
        // Ends at once without running destructors, which would free objects the remaining thread
        // still uses.
        std::_Exit(1);
    }
}

// --- the application ---------------------------------------------------------

TressavelApp::TressavelApp(std::string commandLine) {
    // The instance step follows even when the lock has trouble; InitInstance later acts on
    // Refused() and IsFirst().
    CreateCore();
    m_instance.Acquire(commandLine);
    if (m_instance.Refused())
        std::fprintf(stderr, "tressavel: cannot keep to one copy of the program, so it does not run: %s\n",
                     m_instance.LockProblem().c_str());
    else if (m_instance.IsFirst() && !m_instance.LockProblem().empty())
        std::fprintf(stderr,
                     "tressavel: the one-copy lock cannot be used (%s); the socket name @%s keeps to one copy\n",
                     m_instance.LockProblem().c_str(), m_instance.AbstractName().c_str());
}

TressavelApp::~TressavelApp() {
    ExitInstance();
}

int TressavelApp::InitInstance(Quenbrook::EngineFactory engine, const std::string& programFolder) {
    // Two copies would run every schedule twice.
    if (m_instance.Refused()) return 1;
    if (!m_instance.IsFirst()) {
        // The result is not looked at: this copy ends with 0 even if the first one could not be
        // reached.
        SendInstanceRequest(kRequestSecondInstance);
        return 0;
    }
    InitMultilanguage(0);
    if (!IsMultilanguageReady()) return 1;
    // An end signal taken while the start's notice was up: no window follows.
    if (m_endRequested) return 0;
    // The core library's texts (its failure texts, the result-code tables and
    // the day names) come from the same language.
    VMSetCoreMultilanguage(MultilanguageEngine());
    // The day names and error tables are filled after the core has been given the engine, as their
    // texts come from it.
    InitGlobalDays();
    InitGlobalErrorTable();
    InitGlobalBackupErrorTable();
    WriteRunValue(programFolder);
    m_window = std::make_unique<QuenbrookWindow>(std::move(engine));
    m_window->RunModal();
    return m_window->Logic().StartRefused() ? 1 : 0;
}

void TressavelApp::ExitInstance() {
    // The destructor calls this again after an explicit call, so the flag makes the second one do
    // nothing.
    if (m_exited) return;
    m_exited = true;
    // The window's destructor still runs Teardown, so it goes while the core and its texts exist.
    // The language engine itself is released later, by main.
    m_window.reset();
    ExitCore();
    ReleaseGlobalDays();
    VMReleaseCoreMultilanguage();
}

}  // namespace tressavel
