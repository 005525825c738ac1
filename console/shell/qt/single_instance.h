// One console per user: the first console holds a lock file (flock) and listens on a
// local socket in the per-user runtime folder; a second console finds the lock
// taken, asks the running one to show itself and ends. "show" is the only
// request the socket accepts; anything else closes the connection unanswered.
// The socket is a plain Unix-domain stream socket watched by the event loop,
// so the console needs no network library at start.
#pragma once

#include <QObject>
#include <QString>


class QSocketNotifier;

namespace radurad {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the socket live (the per-user runtime folder).
    SingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the only console (it holds the lock and
    // listens); false when another console holds the lock, or when no lock
    // can be made (lockProblem() then says why).
    bool acquire();
    // Why the last acquire could not make a lock ("path: reason"); empty
    // when it made one or another console holds it.
    const QString& lockProblem() const { return m_lockProblem; }
    // Asks the running console to show itself; true when it answered.
    bool askRunningToShow(int timeoutMs = 2000);

    QString socketPath() const;

    static constexpr const char* kShowRequest = "show\n";
    static constexpr const char* kShowAnswer = "ok\n";

Q_SIGNALS:
    void showRequested();

private:
    bool listenOn(const QByteArray& path, QString* error);
    void onNewConnection();
    void stopListening();

    QString m_folder;
    QString m_name;
    int m_lockFd = -1;  // holds the lock while open
    QString m_lockProblem;
    int m_listenFd = -1;
    QByteArray m_listenPath;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace radurad
