// The personal custom service dialog: what the unit does when a caller
// presses 3 to 9 or 0 in a mailbox's personal custom service, its four
// outside numbers and what happens without input. It edits a copy of tree 2;
// the caller takes the tree back only after OK.
#pragma once

#include <QDialog>

#include "console/editors/mailboxes/personal_custom_service.h"
#include "outside/templates/paramtree.h"

class QComboBox;
class QLineEdit;
class QTableWidget;
struct _MailboxParams;

namespace radurad {
class MessageBoxService;
}

namespace mailboxes {

class PersCustServDialog : public QDialog {
    Q_OBJECT
public:
    // The tree is copied; Tree() holds the result after OK.
    PersCustServDialog(const CParametersTree& tree, radurad::MessageBoxService* boxes = nullptr,
                       QWidget* parent = nullptr);

    const CParametersTree& Tree() const { return m_tree; }
    QTableWidget* keyGrid() const { return m_grid; }
    QComboBox* operationBox(int row) const;
    QLineEdit* valueEdit(int row) const;
    QLineEdit* outsideNumberEdit(int n) const { return m_outside[n]; }
    QComboBox* noInputBox() const { return m_noInput; }

    void accept() override;

private:
    void operationChosen(int row);

    CParametersTree m_tree;
    radurad::MessageBoxService* m_boxes;
    PersonalCustomService m_values;
    QTableWidget* m_grid = nullptr;
    QLineEdit* m_outside[4] = {};
    QComboBox* m_noInput = nullptr;
};

// Edits tree 2 of the mailbox; on OK tree 2 becomes the dialog's (true).
bool EditPersonalCustomService(QWidget* parent, _MailboxParams& mailbox, radurad::MessageBoxService* boxes = nullptr);

}  // namespace mailboxes
