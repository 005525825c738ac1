// varnholt: lets the user choose the unit model and starts the console build
// for it, or, when a console already runs, tells it and starts nothing.
#include "desktop/pooled_threads.h"
#include "devselect/qt/varnholt_app.h"

#include <QApplication>

int main(int argc, char** argv) {
    // Destroyed after the application: its pooled threads are gone before the exit.
    const vpdesktop::PooledThreadsEnd pooledThreadsEnd;
    varnholt::CVarnholtApp app(argc, argv);
    if (app.InitInstance()) QApplication::exec();
    return app.ExitInstance();
}
