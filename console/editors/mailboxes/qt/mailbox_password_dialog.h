// The mailbox password dialog: the new password and its confirmation, both
// masked, at most 16 characters each, checked by CMailboxPasswordLogic.
#pragma once

#include <QDialog>

#include "console/editors/mailboxes/mailbox_password.h"

class QLineEdit;

namespace radurad {
class MessageBoxService;
}

namespace mailboxes {

class CMailboxPasswordDlg : public QDialog {
    Q_OBJECT
public:
    // boxes: where refusals and the empty-password question go (null: Qt boxes).
    explicit CMailboxPasswordDlg(CMailboxPasswordLogic logic, radurad::MessageBoxService* boxes = nullptr,
                                   QWidget* parent = nullptr);

    // The accepted password (after OK).
    std::string password() const { return m_password; }
    QLineEdit* passwordEdit() const { return m_edit; }
    QLineEdit* confirmationEdit() const { return m_confirm; }

    void accept() override;

private:
    CMailboxPasswordLogic m_logic;
    radurad::MessageBoxService* m_boxes;
    QLineEdit* m_edit = nullptr;
    QLineEdit* m_confirm = nullptr;
    std::string m_password;
};

}  // namespace mailboxes
