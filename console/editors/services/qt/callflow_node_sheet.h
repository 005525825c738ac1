// The property page of a call-flow node in a sheet of its own: the
// description, the period grid (date and time nodes) and the operation grid
// with a check box, an operation list and a value per row. OK checks the
// page (CNodePageLogic) and changes the node only when every check passed.
#pragma once

#include <QString>

#include "console/editors/services/callflow_node_page.h"
#include "console/shell/qt/vm_property_sheet.h"

class QLineEdit;
class QTableWidget;

namespace radurad {
class MessageBoxService;
}

namespace customservice {

class CallFlowNodePage : public radurad::CVMPropertyPage {
    Q_OBJECT
public:
    CallFlowNodePage(CNodePageLogic& logic, radurad::MessageBoxService* boxes, QWidget* parent = nullptr);

    bool OnApply() override;

    QLineEdit* nameEdit() const { return m_name; }
    QTableWidget* periodGrid() const { return m_periods; }
    QTableWidget* operationGrid() const { return m_operations; }
    // Picks an operation in a row as the row's list does.
    void PickOperation(int row, const QString& operation);

private:
    void Fill();
    void ApplyParameterRule(int row);
    void ReadBack();
    int ValueColumn() const;

    CNodePageLogic& m_logic;
    radurad::MessageBoxService* m_boxes;
    QLineEdit* m_name = nullptr;
    QTableWidget* m_periods = nullptr;
    QTableWidget* m_operations = nullptr;
};

// Runs the node's sheet modally; true on OK (the node then holds the page's values).
bool RunCallFlowNodeSheet(QWidget* parent, CFunction& node, const QString& caption, NodePageContext context,
                          radurad::MessageBoxService* boxes);

}  // namespace customservice
