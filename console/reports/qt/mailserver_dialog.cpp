/*
 * Builds the form for the mail settings, checks what was entered and stores it. The constructor
 * creates the fields, gives the labels and buttons their control ids, translates the texts and
 * then fills the fields from the stored settings through SetSettings. On OK, accept reads the
 * fields back with Settings, passes them to CheckMailServerSettings and hands them to the store,
 * asking the user first if no secret store runs. The dialog is accepted only after the store
 * reports Stored; a refusal on the way leaves it open with the input kept.
 */
#include "console/reports/qt/mailserver_dialog.h"

#include <algorithm>

#include "console/common/message_box.h"
#include "console/common/message_box_translator.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/shell/app_commands.h"
#include "console/shell/qt/qt_message_box.h"
#include "console/shell/qt/window_help.h"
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

// A label with its English text and the control id its section's entry names.
QLabel* Label(const char* english, int controlId, QWidget* parent) {
    auto* label = new QLabel(QString::fromUtf8(english), parent);
    ::text::SetControlId(label, controlId);
    return label;
}

// The object name is the control id in decimal, which is how Field finds the edit again: id 1004
// becomes "1004".
QLineEdit* Edit(QWidget* parent, int id) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::number(id));
    return e;
}

}  // namespace

// Tests the port before the sender and returns the text key of the first rule broken, or nothing
// when both pass. An empty port or sender is accepted; server, account and password are not looked
// at.
std::optional<std::string> CheckMailServerSettings(const ReportMailSettings& s) {
    if (!s.port.empty()) {
        // Five digits at most keep std::stoi within int, and the digit test keeps out signs and
        // letters; a failed test ends the condition below before std::stoi is called. "70000"
        // passes here and is refused as above 65535, "0" is refused as below 1, and "00025" is
        // accepted as 25.
        bool ok = s.port.size() <= 5;
        for (char c : s.port) ok = ok && c >= '0' && c <= '9';
        if (!ok || std::stoi(s.port) < 1 || std::stoi(s.port) > 65535) return std::string("IDMsgMailServerPort");
    }
    if (!s.sender.empty() && !brevanto::IsMailAddress(s.sender)) return std::string("IDMsgMailServerSender");
    return std::nullopt;
}

// `boxes` may be null and is not owned: Help then makes a service of its own, while accept stops
// without showing a message.
CEmailServerDlg::CEmailServerDlg(QWidget* parent, radurad::MessageBoxService* boxes) : QDialog(parent), m_boxes(boxes) {
    setObjectName("IDD_EMAIL_SRV");
    setWindowTitle(QStringLiteral("Mail Server"));
    m_server = Edit(this, 1337);
    m_port = Edit(this, 1004);
    m_account = Edit(this, 1338);
    m_password = Edit(this, 1339);
    m_password->setEchoMode(QLineEdit::Password);
    m_sender = Edit(this, 1336);
    auto* form = new QFormLayout;
    // The server's label and its hint below it, as one label of two lines.
    auto* serverLabel = new QWidget(this);
    auto* serverLines = new QVBoxLayout(serverLabel);
    serverLines->setContentsMargins(0, 0, 0, 0);
    serverLines->setSpacing(0);
    serverLines->addWidget(Label("SMTP server:", 5115, serverLabel));
    serverLines->addWidget(Label("(name or IP address)", 5120, serverLabel));
    form->addRow(serverLabel, m_server);
    form->addRow(Label("Port:", 5116, this), m_port);
    form->addRow(Label("Account:", 5117, this), m_account);
    form->addRow(Label("Password:", 5118, this), m_password);
    form->addRow(Label("Sender's e-mail address:", 5119, this), m_sender);
    m_clearLogin = new QCheckBox(
        QStringLiteral("Allow sending the account and password unencrypted (only for a server that cannot encrypt)"),
        this);
    m_clearLogin->setObjectName("IDC_CLEAR_LOGIN");
    ::text::SetControlId(m_clearLogin, 6066);
    form->addRow(m_clearLogin);
    auto* buttons =
        new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    // Both arrays are read with the same index, so their order must match: entry 2 pairs the Help
    // button and id 9 with "Help". The ids are set before TranslateDialog runs.
    const std::pair<QDialogButtonBox::StandardButton, int> ids[] = {
        {QDialogButtonBox::Ok, 1}, {QDialogButtonBox::Cancel, 2}, {QDialogButtonBox::Help, 9}};
    const char* english[] = {"OK", "Cancel", "Help"};
    for (int i = 0; i < 3; ++i) {
        buttons->button(ids[i].first)->setText(QString::fromUtf8(english[i]));
        ::text::SetControlId(buttons->button(ids[i].first), ids[i].second);
    }
    connect(buttons, &QDialogButtonBox::accepted, this, &CEmailServerDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CEmailServerDlg::reject);
    // Help opens the help of the dialog's template, as F1 does.
    setProperty(radurad::kHelpIdProperty, 297u);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (radurad::OpenWindowHelp(*this, false)) return;
        radurad::QtMessageBoxService own(this);
        (m_boxes ? m_boxes : &own)->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ::text::TranslateDialog(this, kMailServerSection);
    // At least 380 pixels wide, and as wide as its translated texts need: a
    // fixed minimum would override the layout's and cut the longest check box.
    resize(std::max(380, sizeHint().width()), sizeHint().height());
    SetSettings(LoadReportMailSettings());
}

// Apart from the password, texts lose their outer blanks, so " 25 " is read as "25" and a port of
// blanks alone counts as empty, which the check accepts.
ReportMailSettings CEmailServerDlg::Settings() const {
    auto t = [](const QLineEdit* e) { return e->text().trimmed().toStdString(); };
    // The password is taken as typed: blanks may belong to it.
    return {
        t(m_server), t(m_port), t(m_account), m_password->text().toStdString(), t(m_sender), m_clearLogin->isChecked()};
}

void CEmailServerDlg::SetSettings(const ReportMailSettings& s) {
    m_server->setText(MailServerQ(s.server));
    m_port->setText(MailServerQ(s.port));
    m_account->setText(MailServerQ(s.account));
    m_password->setText(MailServerQ(s.password));
    m_sender->setText(MailServerQ(s.sender));
    m_clearLogin->setChecked(s.clearLogin);
}

// Null when no edit carries this id. The check box cannot be found this way, being of another type
// and named by a text.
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
    // The false means that the user has not agreed to keep the password in the settings file; only
    // the second call, after a Yes, passes true.
    MailSettingsStored stored = StoreReportMailSettingsSecurely(s, false, &reason);
    if (stored == MailSettingsStored::NoSecretStore) {
        const std::string question =
            text::FormatText("IDMsgMailServerNoSecretStore", text::GetTranslatedText("IDMsgMailServerNoSecretStore"),
                             {reason.empty() ? std::string("-") : reason});
        // Without a message box service nobody can be asked, which counts as a No.
        if (!m_boxes ||
            m_boxes->Show(question, radurad::mb::kYesNo | radurad::mb::kIconQuestion) != radurad::mb_answer::kYes)
            return;  // nothing stored; the dialog stays open
        stored = StoreReportMailSettingsSecurely(s, true, &reason);
    }
    // Judges the second attempt too, so a Yes followed by a failed write also keeps the dialog
    // open. A refusal by the secret store is shown with its reason; other failures get the general
    // text.
    if (stored != MailSettingsStored::Stored) {
        if (m_boxes) {
            const std::string text = stored == MailSettingsStored::SecretStoreRefused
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
