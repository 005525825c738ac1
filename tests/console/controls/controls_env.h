// Shared set-up of the controls tests: one QApplication (offscreen), the English
// language file open and the schema's ids registered, and a message-box service
// that records what the controls show.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "console/common/message_box.h"
#include "outside/templates/paramtree.h"

namespace controls_test {

class RecordingBoxes : public radurad::MessageBoxService {
public:
    int Show(const std::string& text, uint32_t) override {
        shown.push_back(text);
        return 1;
    }
    std::vector<std::string> shown;
};

// The recorder installed for the controls (cleared by each test's fixture).
RecordingBoxes& Boxes();
// The hardware settings tree of the system schema, built once.
const CParametersTree& HardwareTree();
std::string Text(const char* key);

}  // namespace controls_test
