// The change-number dialog: the node's current number and a list of the free
// numbers (typing one is allowed); OK puts a free number into the node.
#pragma once

#include <QDialog>

#include "console/editors/services/callflow_new_number.h"

class QComboBox;
class QLabel;

namespace radurad {
class MessageBoxService;
}

namespace customservice {

class CNewNumber : public QDialog {
    Q_OBJECT
public:
    CNewNumber(CFunction& node, const std::array<bool, kRecords>& used, radurad::MessageBoxService* boxes,
               QWidget* parent = nullptr);

    QComboBox* numberCombo() const { return m_combo; }
    QLabel* currentNumber() const { return m_current; }
    void accept() override;

private:
    CNewNumberLogic m_logic;
    radurad::MessageBoxService* m_boxes;
    QComboBox* m_combo = nullptr;
    QLabel* m_current = nullptr;
};

}  // namespace customservice
