#include "console/shell/qt/single_instance.h"

#include "platform/files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace radurad {

namespace {

constexpr int kMaxRequest = 16;
constexpr int kSilentClientMs = 2000;

// Fills a Unix-domain address; false when the path does not fit.
bool unixAddress(const QByteArray& path, sockaddr_un* addr) {
    std::memset(addr, 0, sizeof *addr);
    addr->sun_family = AF_UNIX;
    if (path.isEmpty() || static_cast<size_t>(path.size()) >= sizeof addr->sun_path) return false;
    std::memcpy(addr->sun_path, path.constData(), static_cast<size_t>(path.size()));
    return true;
}

// Waits for fd to be ready for events, at most until the deadline.
bool waitFor(int fd, short events, const QElapsedTimer& clock, int timeoutMs) {
    for (;;) {
        const qint64 left = timeoutMs - clock.elapsed();
        if (left <= 0) return false;
        pollfd p{fd, events, 0};
        const int n = ::poll(&p, 1, static_cast<int>(left));
        if (n > 0) return true;
        if (n == 0 || errno != EINTR) return false;
    }
}

// One client of the listening console: reads its request (at most
// kMaxRequest bytes), answers "show" and closes; a client that says nothing
// is dropped after a short while.
class Client : public QObject {
public:
    Client(int fd, SingleInstance* owner, std::function<void()> onShow)
        : QObject(owner), m_fd(fd), m_onShow(std::move(onShow)), m_notifier(fd, QSocketNotifier::Read, this) {
        connect(&m_notifier, &QSocketNotifier::activated, this, &Client::onReadable);
        QTimer::singleShot(kSilentClientMs, this, &Client::finish);
    }
    ~Client() override {
        if (m_fd >= 0) ::close(m_fd);
    }

private:
    void onReadable() {
        if (m_fd < 0) return;
        char buf[kMaxRequest];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf - static_cast<size_t>(m_request.size()), MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
        if (n <= 0) {
            finish();  // the client left or failed before a whole request
            return;
        }
        m_request.append(buf, n);
        const qsizetype showLength = static_cast<qsizetype>(std::strlen(SingleInstance::kShowRequest));
        // Wait for the rest of a request that may still become "show".
        if (m_request.size() < showLength && m_request.size() < kMaxRequest) return;
        // Whatever else is already waiting belongs to the request too.
        if (m_request.size() < kMaxRequest) {
            const ssize_t more =
                ::recv(m_fd, buf, static_cast<size_t>(kMaxRequest - m_request.size()), MSG_DONTWAIT);
            if (more > 0) m_request.append(buf, more);
        }
        if (m_request == SingleInstance::kShowRequest) {
            const char* answer = SingleInstance::kShowAnswer;
            // The answer is three bytes into an empty socket buffer.
            (void)::send(m_fd, answer, std::strlen(answer), MSG_NOSIGNAL | MSG_DONTWAIT);
            m_onShow();
        }
        finish();
    }

    void finish() {
        m_notifier.setEnabled(false);
        if (m_fd >= 0) {
            ::shutdown(m_fd, SHUT_RDWR);
            ::close(m_fd);
            m_fd = -1;
        }
        deleteLater();
    }

    int m_fd;
    std::function<void()> m_onShow;
    QSocketNotifier m_notifier;
    QByteArray m_request;
};

}  // namespace

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), m_folder(folder), m_name(name) {}

SingleInstance::~SingleInstance() {
    stopListening();
    // The file stays: removing it could let two consoles lock two files of one name.
    if (m_lockFd >= 0) ::close(m_lockFd);
}

QString SingleInstance::socketPath() const {
    return QDir(m_folder).filePath(m_name + ".sock");
}

bool SingleInstance::acquire() {
    if (m_lockFd >= 0) return true;
    QDir().mkpath(m_folder);
    // An exclusive lock on an open file: the system drops it when its holder
    // ends, however it ends, so a lock is never stale and the file needs no
    // content (nor a flush to disk at every start).
    const QByteArray path = QFile::encodeName(QDir(m_folder).filePath(m_name + ".lock"));
    // A folder, a pipe or a link in the lock file's place is no other console:
    // it is refused without waiting, and said so by lockProblem().
    m_lockProblem.clear();
    const int fd = platform::openReplaceable(path.toStdString(), O_RDWR | O_CREAT | O_NOFOLLOW, 0600);
    if (fd < 0) {
        m_lockProblem = QString::fromLocal8Bit(path) + QStringLiteral(": ") +
                        QString::fromStdString(platform::readFailureText(errno));
        return false;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        if (errno != EWOULDBLOCK)
            m_lockProblem = QString::fromLocal8Bit(path) + QStringLiteral(": ") +
                            QString::fromStdString(platform::readFailureText(errno));
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    QString error;
    if (!listenOn(QFile::encodeName(socketPath()), &error)) {
        // This console still runs alone (it holds the lock); a second one
        // just cannot ask it to come to the front.
        std::fprintf(stderr, "radurad: cannot listen on %s: %s\n", qPrintable(socketPath()), qPrintable(error));
    }
    return true;
}

bool SingleInstance::listenOn(const QByteArray& path, QString* error) {
    sockaddr_un addr;
    if (!unixAddress(path, &addr)) {
        *error = QStringLiteral("the path is too long for a local socket");
        return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // We hold the lock, so a socket file left behind is a dead console's.
    ::unlink(path.constData());
    // Only this user may connect: the mode is set before anyone can (listen).
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 ||
        ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, 8) != 0) {
        *error = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        ::unlink(path.constData());
        return false;
    }
    m_listenFd = fd;
    m_listenPath = path;
    m_notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SingleInstance::onNewConnection);
    return true;
}

void SingleInstance::stopListening() {
    if (m_listenFd < 0) return;
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_listenFd);
    m_listenFd = -1;
    ::unlink(m_listenPath.constData());
}

void SingleInstance::onNewConnection() {
    for (;;) {
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0) {
            if (errno == EINTR) continue;
            return;  // nothing more waiting (or a client that left at once)
        }
        new Client(fd, this, [this]() { Q_EMIT showRequested(); });
    }
}

bool SingleInstance::askRunningToShow(int timeoutMs) {
    sockaddr_un addr;
    if (!unixAddress(QFile::encodeName(socketPath()), &addr)) return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    QElapsedTimer clock;
    clock.start();
    bool ok = false;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    // A full backlog says EAGAIN on a local socket: try again until the deadline.
    while (rc != 0 && (errno == EAGAIN || errno == EINTR) && clock.elapsed() < timeoutMs) {
        ::usleep(10000);
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr);
    }
    if (rc == 0) {
        const size_t length = std::strlen(kShowRequest);
        if (waitFor(fd, POLLOUT, clock, timeoutMs) &&
            ::send(fd, kShowRequest, length, MSG_NOSIGNAL) == static_cast<ssize_t>(length)) {
            QByteArray answer;
            char buf[16];
            const qsizetype wanted = static_cast<qsizetype>(std::strlen(kShowAnswer));
            while (answer.size() < wanted && waitFor(fd, POLLIN, clock, timeoutMs)) {
                const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
                if (n > 0) {
                    answer.append(buf, n);
                } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
                    break;
                }
            }
            ok = answer.startsWith(kShowAnswer);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace radurad
