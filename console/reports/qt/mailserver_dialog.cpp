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

constexpr char kMailServerSection[] = "DIALOGS.IDD_EMAIL_SRV";

QString MailServerQ(const std::string& s) {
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
    setWindowTitle(MailServerQ(radurad::TS(kMailServerSection, "CAPTION")));
    m_server = Edit(this, 1337);
    m_port = Edit(this, 1004);
    m_account = Edit(this, 1338);
    m_password = Edit(this, 1339);
    m_password->setEchoMode(QLineEdit::Password);
    m_sender = Edit(this, 1336);
    auto* form = new QFormLayout;
    auto* serverLabel = new QLabel(
        MailServerQ(radurad::TS(kMailServerSection, "5115") + "\n" + radurad::TS(kMailServerSection, "5120")), this);
    form->addRow(serverLabel, m_server);
    form->addRow(MailServerQ(radurad::TS(kMailServerSection, "5116")), m_port);
    form->addRow(MailServerQ(radurad::TS(kMailServerSection, "5117")), m_account);
    form->addRow(MailServerQ(radurad::TS(kMailServerSection, "5118")), m_password);
    form->addRow(MailServerQ(radurad::TS(kMailServerSection, "5119")), m_sender);
    m_clearLogin = new QCheckBox(MailServerQ(radurad::TS(kMailServerSection, "IDC_CLEAR_LOGIN")), this);
    m_clearLogin->setObjectName("IDC_CLEAR_LOGIN");
    form->addRow(m_clearLogin);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Ok)->setText(MailServerQ(radurad::TS(kMailServerSection, "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(MailServerQ(radurad::TS(kMailServerSection, "IDCANCEL")));
    buttons->button(QDialogButtonBox::Help)->setText(MailServerQ(radurad::TS(kMailServerSection, "IDHELP")));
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
    m_server->setText(MailServerQ(s.server));
    m_port->setText(MailServerQ(s.port));
    m_account->setText(MailServerQ(s.account));
    m_password->setText(MailServerQ(s.password));
    m_sender->setText(MailServerQ(s.sender));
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
