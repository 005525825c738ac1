// The device-selection program's application object: its start (language
// engine, command line, the selection dialog as its only window), the message
// box every failure of the program goes through, and its clean-up at exit.
#pragma once

#include "devselect/selection.h"

#include <QApplication>
#include <QMessageBox>
#include <QString>

namespace varnholt {

class CVarnholtApp {
public:
    CVarnholtApp(int& argc, char** argv);
    ~CVarnholtApp();
    CVarnholtApp(const CVarnholtApp&) = delete;
    CVarnholtApp& operator=(const CVarnholtApp&) = delete;

    // Runs the whole program up to the close of the selection dialog; false,
    // so no event loop follows: the program ends once the dialog has closed.
    bool InitInstance();
    // Releases the language engine; its result is the program's exit code
    // (1 when the language engine could not start, else 0).
    int ExitInstance();
    // Shows a modal message box titled with the program's name; the button chosen.
    int DoMessageBox(const QString& prompt, QMessageBox::StandardButtons buttons = QMessageBox::Ok);

    // The switches of the command line, handed on to the console.
    const Switches& switches() const { return m_switches; }

private:
    QApplication m_app;
    Switches m_switches;
    int m_exitCode = 0;
};

}  // namespace varnholt
