#include "console/controls/models/params_notify.h"

#include "console/common/message_box.h"
#include "console/common/messages.h"

namespace controls {

namespace {
radurad::MessageBoxService* g_boxes = nullptr;
}

void SetControlsMessageBoxes(radurad::MessageBoxService* boxes) {
    g_boxes = boxes;
}
radurad::MessageBoxService* ControlsMessageBoxes() {
    return g_boxes;
}

void ShowControlsMessage(const std::string& text) {
    if (g_boxes) g_boxes->Show(text, radurad::mb::kOk);
}

std::string StripLeadingZeros(const std::string& text) {
    const bool hadZero = text.find('0') != std::string::npos;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    std::string out = text.substr(i);
    if (out.empty() && hadZero) out = "0";
    return out;
}

}  // namespace controls
