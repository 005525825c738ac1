// The console's flat combo box: a thin frame that darkens while the mouse is
// over the box or its edit and while it has the focus, no 3-D border.
#pragma once

#include <QComboBox>

#include "console/controls/models/hover_tracker.h"

namespace controls {

class CFlatComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit CFlatComboBox(QWidget* parent = nullptr);
    bool IsHot() const { return m_hover.IsHot(); }

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    CHoverTracker m_hover;
};

}  // namespace controls
