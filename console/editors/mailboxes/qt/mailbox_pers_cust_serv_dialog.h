// The personal custom service dialog: what the unit does when a caller
// presses 3 to 9 or 0 in a mailbox's personal custom service, its four
// outside numbers and what happens without input. It edits a copy of tree 2;
// the caller takes the tree back only after OK. The keys are a grid whose
// cells are bound to the copy's key and value nodes.
#pragma once

#include <QDialog>

#include <optional>
#include <string>

#include "console/controls/models/params_notify.h"
#include "console/editors/mailboxes/personal_custom_service.h"
#include "outside/templates/paramtree.h"

class QComboBox;
class QLineEdit;
struct _MailboxParams;

namespace radurad {
class MessageBoxService;
}
namespace controls {
class CGridListCtrl;
class CGridModel;
}  // namespace controls

namespace mailboxes {

class PersCustServDialog : public QDialog {
    Q_OBJECT
public:
    // The tree is copied; Tree() holds the result after OK.
    PersCustServDialog(const CParametersTree& tree, radurad::MessageBoxService* boxes = nullptr,
                       QWidget* parent = nullptr);
    ~PersCustServDialog() override;

    const CParametersTree& Tree() const { return m_tree; }
    // The key grid: column 0 the key, 1 its operation, 2 the operation's value.
    controls::CGridListCtrl* keyGrid() const { return m_view; }
    QLineEdit* outsideNumberEdit(int n) const { return m_outside[n]; }
    QComboBox* noInputBox() const { return m_noInput; }

    void accept() override;

private:
    controls::NotifyAnswer OnGridNotify(controls::CParametersCtrlNotify& n);
    CParametersNode* Resolve(const std::string& path) const;

    CParametersTree m_tree;
    radurad::MessageBoxService* m_boxes;
    controls::CGridModel* m_grid = nullptr;
    controls::CGridListCtrl* m_view = nullptr;
    QLineEdit* m_outside[4] = {};
    QComboBox* m_noInput = nullptr;
    bool m_filled = false;  // the tree had its keys
};

// Edits tree 2 of the mailbox; on OK tree 2 becomes the dialog's (true).
bool EditPersonalCustomService(QWidget* parent, _MailboxParams& mailbox, radurad::MessageBoxService* boxes = nullptr);

}  // namespace mailboxes
