// varnholt: lets the user choose the unit model and starts the console build
// for it, or, when a console already runs, tells it and starts nothing.
#include "devselect/qt/varnholt_dialog.h"
#include "devselect/selection.h"
#include "schedbackup/text/language_start.h"

#include "platform/paths.h"

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("varnholt"));

    tressavel::SetFailureSink([](const std::string& text) {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("varnholt"), QString::fromStdString(text), QMessageBox::Ok);
        box.exec();
    });
    // The language files are sought in the folder below the program's own.
    tressavel::InitMultilanguage(1);
    if (!tressavel::IsMultilanguageReady()) {
        tressavel::ReleaseMultilanguage();
        return 1;
    }

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) args.push_back(arguments[i].toStdString());
    varnholt::SelectionLogic logic(platform::executableDir(), varnholt::ParseSwitches(args),
                                   varnholt::SystemEnvironment());
    logic.Start();
    {
        varnholt::VarnholtDialog dialog(logic);
        dialog.exec();
    }
    tressavel::ReleaseMultilanguage();
    return 0;
}
