/*
 * Decides which message box service the controls speak through and tidies typed numbers. A message
 * goes to the newest lease still held, else to the service set for the program, and is dropped
 * when there is neither.
 */
#include "console/controls/models/params_notify.h"

#include "console/common/message_box.h"
#include "console/common/messages.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace controls {

namespace {
// The service set for the program (or a test), and the leases in the order
// they were taken: the last one is shown.
radurad::MessageBoxService* g_boxes = nullptr;
std::vector<std::pair<const ControlsMessageBoxesLease*, radurad::MessageBoxService*>> g_leases;
}  // namespace

void SetControlsMessageBoxes(radurad::MessageBoxService* boxes) {
    g_boxes = boxes;
}
radurad::MessageBoxService* ControlsMessageBoxes() {
    return g_leases.empty() ? g_boxes : g_leases.back().second;
}

ControlsMessageBoxesLease::ControlsMessageBoxesLease(radurad::MessageBoxService* boxes) : m_boxes(boxes) {
    if (m_boxes) g_leases.emplace_back(this, m_boxes);
}

ControlsMessageBoxesLease::~ControlsMessageBoxesLease() {
    // Leases may end in any order, so the entry is found by its holder, not taken from the back. A
    // lease on null was never added and finds nothing.
    const auto it = std::find_if(g_leases.begin(), g_leases.end(), [this](const auto& l) { return l.first == this; });
    if (it != g_leases.end()) g_leases.erase(it);
}

void ShowControlsMessage(const std::string& text) {
    if (radurad::MessageBoxService* boxes = ControlsMessageBoxes()) boxes->Show(text, radurad::mb::kOk);
}

std::string StripLeadingZeros(const std::string& text) {
    // Noted before stripping: "000" ends as "0", while blanks alone end empty.
    const bool hadZero = text.find('0') != std::string::npos;
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (i < text.size() && text[i] == '0') ++i;
    std::string out = text.substr(i);
    if (out.empty() && hadZero) out = "0";
    return out;
}

}  // namespace controls
