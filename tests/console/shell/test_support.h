// Shared helpers of the console shell tests.
#pragma once

#include "console/common/message_box.h"

#include <string>
#include <vector>

class QApplication;

namespace shelltest {

// The one QApplication of the test process (offscreen).
QApplication& App();
// Starts the text engine on the build's language files once per process.
bool StartTextEngine();
// Texts come back as "[section]key" so tests see which key was asked for.
void UseKeyEchoTexts();
void UseEngineTexts();

// Records message boxes and answers them.
class RecordingBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t type) override {
        shown.push_back(text);
        types.push_back(type);
        return answer;
    }
    std::vector<std::string> shown;
    std::vector<uint32_t> types;
    int answer = 1;
};

}  // namespace shelltest
