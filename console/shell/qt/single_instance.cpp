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
    : QObject(parent), folder_(folder), name_(name) {}

SingleInstance::~SingleInstance() {
    if (server_) server_->close();
    if (lock_) lock_->unlock();
}

QString SingleInstance::socketPath() const {
    return QDir(folder_).filePath(name_ + ".sock");
}

bool SingleInstance::acquire() {
    if (lock_ && lock_->isLocked()) return true;
    QDir().mkpath(folder_);
    lock_ = std::make_unique<QLockFile>(QDir(folder_).filePath(name_ + ".lock"));
    // A lock is never stale by age: only a dead owner gives it up.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        lock_.reset();
        return false;
    }
    // We hold the lock, so a socket file left behind is a dead console's.
    QLocalServer::removeServer(socketPath());
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::onNewConnection);
    if (!server_->listen(socketPath())) {
        // This console still runs alone (it holds the lock); a second one
        // just cannot ask it to come to the front.
        std::fprintf(stderr, "radurad: cannot listen on %s: %s\n", qPrintable(socketPath()),
                     qPrintable(server_->errorString()));
    }
    return true;
}

void SingleInstance::onNewConnection() {
    while (QLocalSocket* sock = server_->nextPendingConnection()) {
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
                emit showRequested();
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
