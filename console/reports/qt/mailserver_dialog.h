// The mail server dialog: the SMTP server, port, account, password and the
// sender's address that scheduled report mail uses. It opens on the stored
// settings and stores them on OK; Cancel changes nothing. The password is
// masked and kept in the desktop's secret store (the Secret Service); where
// none runs, OK asks before it keeps the password in the console's private
// per-user settings file. A check box allows a clear login for a server that
// cannot encrypt (off by default).
#pragma once

#include "console/reports/schedule/scheduled_mail.h"

#include <QDialog>

#include <optional>
#include <string>

class QCheckBox;
class QLineEdit;

namespace radurad {
class MessageBoxService;
}

namespace reports {

// The form's rules: what OK stores, or the key of the text that refuses it
// (a port that is not a number from 1 to 65535, a sender that is not a
// single mail address).
std::optional<std::string> CheckMailServerSettings(const ReportMailSettings& settings);

class CEmailServerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CEmailServerDlg(QWidget* parent = nullptr, radurad::MessageBoxService* boxes = nullptr);

    ReportMailSettings Settings() const;
    void SetSettings(const ReportMailSettings& settings);
    QLineEdit* Field(int controlId) const;
    void accept() override;

private:
    radurad::MessageBoxService* m_boxes;
    QLineEdit* m_server;
    QLineEdit* m_port;
    QLineEdit* m_account;
    QLineEdit* m_password;
    QLineEdit* m_sender;
    QCheckBox* m_clearLogin;  // "IDC_CLEAR_LOGIN": off unless the user turns it on
};

}  // namespace reports
