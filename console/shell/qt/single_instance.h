// One console per user: the first console holds a lock file and listens on a
// local socket in the per-user runtime folder; a second console finds the lock
// taken, asks the running one to show itself and ends. "show" is the only
// request the socket accepts; anything else closes the connection unanswered.
#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace radurad {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // folder: where the lock and the socket live (the per-user runtime folder).
    SingleInstance(const QString& folder, const QString& name, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the only console (it holds the lock and
    // listens); false when another console holds the lock.
    bool acquire();
    // Asks the running console to show itself; true when it answered.
    bool askRunningToShow(int timeoutMs = 2000);

    QString socketPath() const;

    static constexpr const char* kShowRequest = "show\n";
    static constexpr const char* kShowAnswer = "ok\n";

Q_SIGNALS:
    void showRequested();

private:
    void onNewConnection();

    QString m_folder;
    QString m_name;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer* m_server = nullptr;
};

}  // namespace radurad
