// The dialog that takes a new password twice, masked. The caller reads the
// password on OK; nothing of it is logged or shown.
#pragma once

#include <QDialog>

#include <string>

class QLineEdit;
class QLabel;

namespace syspages {

class PasswordDialog : public QDialog {
    Q_OBJECT
public:
    // kind: 1 administrator, 2 system manager, 3 message manager.
    PasswordDialog(int kind, int minimumLength, QWidget* parent = nullptr);
    ~PasswordDialog() override;

    std::string Password() const;
    QLineEdit* passwordEdit() const { return m_password; }
    QLineEdit* confirmationEdit() const { return m_confirmation; }

    void accept() override;

private:
    int m_kind;
    int m_minimum;
    QLineEdit* m_password;
    QLineEdit* m_confirmation;
};

}  // namespace syspages
