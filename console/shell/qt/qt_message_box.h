// Message boxes on QMessageBox: caption, button texts and icon from the
// language file; the answer as radurad::mb ids.
#pragma once

#include "console/common/message_box.h"

class QWidget;

namespace radurad {

class QtMessageBoxService : public MessageBoxService {
public:
    explicit QtMessageBoxService(QWidget* parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget* parent) { m_parent = parent; }
    int Show(const std::string& text, uint32_t type) override;
    int ShowCaptioned(const std::string& text, const std::string& caption, uint32_t type) override;

private:
    QWidget* m_parent;
};

// Boxes that hold nothing up: the box is queued to the main loop and shown
// there without a modal loop; Show answers OK at once, from any thread. For
// notices whose answer nobody waits for (a box over a preview being made or
// over an unattended print).
class QtNoticeBoxService : public MessageBoxService {
public:
    // The object name of the notice boxes.
    static constexpr const char* kNoticeBoxName = "raduradNoticeBox";
    int Show(const std::string& text, uint32_t type) override;
};

}  // namespace radurad
