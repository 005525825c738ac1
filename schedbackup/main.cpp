// tressavel: the unattended backup program. It lives in the notification
// area, runs the backup schedules of both unit models at their times and
// shows the results; one instance per user.
#include "schedbackup/app/backup_engine.h"
#include "schedbackup/qt/tressavel_app.h"
#include "schedbackup/text/language_start.h"

#include "platform/paths.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    std::string commandLine;
    for (int i = 0; i < argc; ++i) {
        if (i) commandLine += ' ';
        commandLine += argv[i];
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tressavel"));
    // The program lives on without a window.
    QApplication::setQuitOnLastWindowClosed(false);

    tressavel::SetFailureSink([](const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Tressavel"), QString::fromLocal8Bit(text),
                        QMessageBox::Ok);
        box.exec();
    });
    int rc = 0;
    {
        tressavel::TressavelApp program(commandLine);
        rc = program.InitInstance(tressavel::MakeBackupEngine(), platform::executableDir());
    }
    tressavel::ReleaseMultilanguage();
    return rc;
}
