#include "console/reports/qt/mailserver_dialog.h"

#include "console/common/message_box.h"
#include "console/common/message_box_translator.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"
#include "mailsend/mail_format.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace reports {

namespace {

constexpr char kSection[] = "DIALOGS.IDD_EMAIL_SRV";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

QLineEdit* Edit(QWidget* parent, int id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    return e;
}

}  // namespace

std::optional<std::string> CheckMailServerSettings(const ReportMailSettings& s) {
    if (!s.port.empty()) {
        bool ok = s.port.size() <= 5;
        for (char c : s.port) ok = ok && c >= '0' && c <= '9';
        if (!ok || std::stoi(s.port) < 1 || std::stoi(s.port) > 65535) return std::string("IDMsgMailServerPort");
    }
    if (!s.sender.empty() && !brevanto::IsMailAddress(s.sender)) return std::string("IDMsgMailServerSender");
    return std::nullopt;
}

CEmailServerDlg::CEmailServerDlg(QWidget* parent, radurad::MessageBoxService* boxes) : QDialog(parent), m_boxes(boxes) {
    setObjectName("IDD_EMAIL_SRV");
    setWindowTitle(Q(radurad::TS(kSection, "CAPTION")));
    m_server = Edit(this, 1337);
    m_port = Edit(this, 1004);
    m_account = Edit(this, 1338);
    m_password = Edit(this, 1339);
    m_password->setEchoMode(QLineEdit::Password);
    m_sender = Edit(this, 1336);
    auto* form = new QFormLayout;
    auto* serverLabel = new QLabel(Q(radurad::TS(kSection, "5115") + "\n" + radurad::TS(kSection, "5120")), this);
    form->addRow(serverLabel, m_server);
    form->addRow(Q(radurad::TS(kSection, "5116")), m_port);
    form->addRow(Q(radurad::TS(kSection, "5117")), m_account);
    form->addRow(Q(radurad::TS(kSection, "5118")), m_password);
    form->addRow(Q(radurad::TS(kSection, "5119")), m_sender);
    m_clearLogin = new QCheckBox(Q(radurad::TS(kSection, "IDC_CLEAR_LOGIN")), this);
    m_clearLogin->setObjectName("IDC_CLEAR_LOGIN");
    form->addRow(m_clearLogin);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setText(Q(radurad::TS(kSection, "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(Q(radurad::TS(kSection, "IDCANCEL")));
    buttons->button(QDialogButtonBox::Help)->setText(Q(radurad::TS(kSection, "IDHELP")));
    connect(buttons, &QDialogButtonBox::accepted, this, &CEmailServerDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEmailServerDlg::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    setMinimumWidth(380);
    SetSettings(LoadReportMailSettings());
}

ReportMailSettings CEmailServerDlg::Settings() const {
    auto t = [](const QLineEdit* e) { return e->text().trimmed().toStdString(); };
    // The password is taken as typed: blanks may belong to it.
    return {t(m_server), t(m_port), t(m_account), m_password->text().toStdString(), t(m_sender),
            m_clearLogin->isChecked()};
}

void CEmailServerDlg::SetSettings(const ReportMailSettings& s) {
    m_server->setText(Q(s.server));
    m_port->setText(Q(s.port));
    m_account->setText(Q(s.account));
    m_password->setText(Q(s.password));
    m_sender->setText(Q(s.sender));
    m_clearLogin->setChecked(s.clearLogin);
}

QLineEdit* CEmailServerDlg::Field(int controlId) const {
    return findChild<QLineEdit*>(QString::number(controlId));
}

void CEmailServerDlg::accept() {
    const ReportMailSettings s = Settings();
    if (const auto refusal = CheckMailServerSettings(s)) {
        if (m_boxes) m_boxes->Show(text::GetTranslatedText(*refusal), radurad::mb::kOk | radurad::mb::kIconWarning);
        return;
    }
    // The password goes to the desktop's secret store; where none runs it is
    // kept in the private settings file only when the user says so.
    std::string reason;
    MailSettingsStored stored = StoreReportMailSettingsSecurely(s, false, &reason);
    if (stored == MailSettingsStored::NoSecretStore) {
        const std::string question =
            text::FormatText("IDMsgMailServerNoSecretStore", text::GetTranslatedText("IDMsgMailServerNoSecretStore"),
                             {reason.empty() ? std::string("-") : reason});
        if (!m_boxes || m_boxes->Show(question, radurad::mb::kYesNo | radurad::mb::kIconQuestion) !=
                            radurad::mb_answer::kYes)
            return;  // nothing stored; the dialog stays open
        stored = StoreReportMailSettingsSecurely(s, true, &reason);
    }
    if (stored != MailSettingsStored::Stored) {
        if (m_boxes) {
            const std::string text =
                stored == MailSettingsStored::SecretStoreRefused
                    ? text::FormatText("IDMsgMailServerSecretRefused",
                                       text::GetTranslatedText("IDMsgMailServerSecretRefused"),
                                       {reason.empty() ? std::string("-") : reason})
                    : text::GetTranslatedText("IDMsgMailServerNotStored");
            m_boxes->Show(text, radurad::mb::kOk | radurad::mb::kIconError);
        }
        return;
    }
    QDialog::accept();
}

}  // namespace reports
