// radurad: the administration console of the voice-processing unit.
#include "console/shell/app_logic.h"
#include "console/shell/qt/app_env.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    radurad::RaduradApplication app(argc, argv);
    app.setApplicationName("radurad");
    app.setQuitOnLastWindowClosed(true);

    // Qt has taken its own options out of the arguments by now.
    std::vector<std::string> args;
    const QStringList list = app.arguments();
    for (qsizetype i = 1; i < list.size(); ++i)
        args.push_back(list.at(i).toStdString());

    radurad::QtAppEnvironment env;
    radurad::CRaduradApp theApp(env);
    int rc = 1;
    if (theApp.InitInstance(args)) {
        app.messages = &env.messages();
        rc = app.exec();
        app.messages = nullptr;
    }
    theApp.ExitInstance();
    return rc;
}
