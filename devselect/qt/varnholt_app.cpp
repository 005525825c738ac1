#include "devselect/qt/varnholt_app.h"

#include "devselect/qt/varnholt_dialog.h"
#include "schedbackup/text/language_start.h"
#include "desktop/program_icon.h"

#include "platform/paths.h"

#include <string>
#include <vector>

namespace varnholt {

CVarnholtApp::CVarnholtApp(int& argc, char** argv) : m_app(argc, argv) {
    QApplication::setApplicationName(QStringLiteral("varnholt"));
    vpdesktop::SetProgramIdentity(QStringLiteral("varnholt"));
}

CVarnholtApp::~CVarnholtApp() {
    tressavel::SetFailureSink(nullptr);
}

bool CVarnholtApp::InitInstance() {
    tressavel::SetFailureSink([this](const std::string& text) { DoMessageBox(QString::fromStdString(text)); });
    // The language files are sought in the folder below the program's own;
    // without one the program ends here (the engine start has said why).
    tressavel::InitMultilanguage(1);
    if (!tressavel::IsMultilanguageReady()) {
        m_exitCode = 1;
        return false;
    }

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    m_switches = ParseSwitches(args);

    // The model consoles lie beside the program in a build folder, in the
    // private library folder of an installation.
    const std::string installedLib = platform::installedLibDir();
    SelectionLogic logic(installedLib.empty() ? platform::executableDir() : installedLib, m_switches,
                         SystemEnvironment());
    logic.Start();
    {
        VarnholtDialog dialog(logic);
        // Started by the user, the program's window comes to the front with
        // the keyboard focus, over the windows of programs already running
        // (the activation waits for the window to be mapped).
        dialog.show();
        dialog.raise();
        dialog.activateWindow();
        dialog.exec();
    }
    // The dialog has started the console, or there was nothing to start.
    return false;
}

int CVarnholtApp::ExitInstance() {
    tressavel::ReleaseMultilanguage();
    return m_exitCode;
}

int CVarnholtApp::DoMessageBox(const QString& prompt, QMessageBox::StandardButtons buttons) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("varnholt"), prompt, buttons);
    box.setTextFormat(Qt::PlainText);  // device names and paths shown as written
    return box.exec();
}

}  // namespace varnholt
