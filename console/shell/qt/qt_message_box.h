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

private:
    QWidget* m_parent;
};

}  // namespace radurad
