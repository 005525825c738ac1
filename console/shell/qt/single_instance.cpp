#include "console/shell/qt/single_instance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>

namespace radurad {

namespace {
constexpr int kMaxRequest = 16;
}

SingleInstance::SingleInstance(const QString& folder, const QString& name, QObject* parent)
    : QObject(parent), m_folder(folder), m_name(name) {}

SingleInstance::~SingleInstance() {
    if (m_server) m_server->close();
    if (m_lock) m_lock->unlock();
}

QString SingleInstance::socketPath() const {
    return QDir(m_folder).filePath(m_name + ".sock");
}

bool SingleInstance::acquire() {
    if (m_lock && m_lock->isLocked()) return true;
    QDir().mkpath(m_folder);
    m_lock = std::make_unique<QLockFile>(QDir(m_folder).filePath(m_name + ".lock"));
    // A lock is never stale by age: only a dead owner gives it up.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        m_lock.reset();
        return false;
    }
    // We hold the lock, so a socket file left behind is a dead console's.
    QLocalServer::removeServer(socketPath());
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!m_server->listen(socketPath())) {
        // This console still runs alone (it holds the lock); a second one
        // just cannot ask it to come to the front.
        std::fprintf(stderr, "radurad: cannot listen on %s: %s\n", qPrintable(socketPath()),
                     qPrintable(m_server->errorString()));
    }
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* sock = m_server->nextPendingConnection()) {
        connect(sock, &QLocalSocket::disconnected, sock, &QObject::deleteLater);
        // A client that says nothing is dropped after a short while.
        QPointer<QLocalSocket> guard(sock);
        QTimer::singleShot(2000, sock, [guard]() {
            if (guard) guard->abort();
        });
        connect(sock, &QLocalSocket::readyRead, this, [this, sock]() {
            if (sock->bytesAvailable() < static_cast<qint64>(std::strlen(kShowRequest)) &&
                sock->bytesAvailable() < kMaxRequest)
                return;  // wait for the rest of the request
            const QByteArray req = sock->read(kMaxRequest);
            if (req == kShowRequest) {
                sock->write(kShowAnswer);
                sock->flush();
                Q_EMIT showRequested();
            }
            sock->disconnectFromServer();
        });
    }
}

bool SingleInstance::askRunningToShow(int timeoutMs) {
    QLocalSocket sock;
    sock.connectToServer(socketPath());
    if (!sock.waitForConnected(timeoutMs)) return false;
    sock.write(kShowRequest);
    if (!sock.waitForBytesWritten(timeoutMs)) return false;
    if (!sock.waitForReadyRead(timeoutMs)) return false;
    return sock.readAll().startsWith(kShowAnswer);
}

}  // namespace radurad
