// The shared set-up of the console's tests that need Qt or translated texts:
// the one QApplication of the test process (offscreen, from the test
// environment) and the language engine on the build's language files, handed
// to every holder as the program's start-up does.
#pragma once

#include "console/shell/text_engine.h"
#include "console/text/multilanguage.h"

#include <QApplication>

#include <string>

namespace testsupport {

// The process's QApplication, made on first use.
inline QApplication& App() {
    static int argc = 1;
    static char arg0[] = "vp_tests";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Starts the language engine once per process with the program's start-up
// function; its start-up messages are dropped. False when it cannot start.
inline bool StartLanguage() {
    static const bool ready = [] {
        text::SetMultilanguageMessageSink([](const std::string&) {});
        return radurad::StartTextEngine();
    }();
    return ready;
}

}  // namespace testsupport
