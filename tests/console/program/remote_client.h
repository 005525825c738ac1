// The test's end of the console's remote control (RADURAD_CONTROL_FD): one
// line asked, one line answered.
#pragma once

#include "tools/seedconn/console_control.h"

#include <gtest/gtest.h>

#include <string>

namespace consoletest {

constexpr int kControlWaitMs = 30000;

// The console's answers over its remote control; a wait for a state that
// does not come fails the case with what the console shows instead.
class Control : public consolelaunch::ConsoleControl {
public:
    Control() : ConsoleControl(kControlWaitMs) {}

    bool waitForState(const std::string& key, const std::string& value) {
        if (waitFor([&] { return state(key) == value; })) return true;
        ADD_FAILURE() << "waited for " << key << " " << value << "; now: " << ask("state") << "; box: " << ask("box");
        return false;
    }
};

}  // namespace consoletest
