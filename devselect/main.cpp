// varnholt: lets the user choose the unit model and starts the console build
// for it, or, when a console already runs, tells it and starts nothing.
#include "devselect/qt/varnholt_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    varnholt::CVarnholtApp app(argc, argv);
    if (app.InitInstance()) QApplication::exec();
    return app.ExitInstance();
}
