#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/shell/app_commands.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/schema/schema_text.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

namespace mailboxes {

namespace {
constexpr const char* kPasswordSection = "DIALOGS.IDD_MAILBOX_PASSWORD";
// The title names the system password the dialog is for (keys of
// kPasswordSection); a mailbox's password keeps the dialog's caption.
const char* PasswordCaptionKey(int mode) {
    switch (mode) {
        case kAdministratorPassword:
            return "CaptionAdministrator";  // text section: DIALOGS.IDD_MAILBOX_PASSWORD
        case kSystemManagerPassword:
            return "CaptionSystemManager";  // text section: DIALOGS.IDD_MAILBOX_PASSWORD
        case kMessageManagerPassword:
            return "CaptionMessageManager";  // text section: DIALOGS.IDD_MAILBOX_PASSWORD
        default:
            return nullptr;
    }
}
QString PasswordQ(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

CMailboxPasswordDlg::CMailboxPasswordDlg(CMailboxPasswordLogic logic, radurad::MessageBoxService* boxes,
                                             QWidget* parent)
    : QDialog(parent), m_logic(std::move(logic)), m_boxes(boxes ? boxes : MailboxSheetMessageBoxes()) {
    setObjectName("IDD_MAILBOX_PASSWORD");
    setWindowTitle(QStringLiteral("Mailbox Password"));
    m_edit = new QLineEdit(this);
    m_confirm = new QLineEdit(this);
    m_edit->setObjectName("password");
    m_confirm->setObjectName("confirmation");
    // No length limit on the fields: a longer password typed or pasted is
    // refused on OK with a message instead of cut without a word.
    for (QLineEdit* e : {m_edit, m_confirm}) e->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    auto fieldLabel = [this](const char* english, int id) {
        auto* l = new QLabel(QString::fromUtf8(english), this);
        ::text::SetControlId(l, id);
        return l;
    };
    form->addRow(fieldLabel("New password:", 5601), m_edit);
    form->addRow(fieldLabel("Confirm password:", 5602), m_confirm);
    // The rule in force, as a refusal states it: the mode's minimum (the
    // security setting) to the longest the unit keeps.
    auto* lengths = new QLabel(PasswordQ(m_logic.RuleText()), this);
    lengths->setObjectName("lengths");
    form->addRow(lengths);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(PasswordQ(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(PasswordQ(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CMailboxPasswordDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CMailboxPasswordDlg::reject);
    // Help and F1 open the page of the password asked for, as the caller names it.
    setProperty(radurad::kHelpTopicProperty, QString::fromStdString(m_logic.helpPath));
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ::text::SetControlId(help, 57670);
    help->setObjectName("help");
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!radurad::OpenHelpTopic(m_logic.helpPath)) m_boxes->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    ::text::TranslateDialog(this, kPasswordSection);
    if (const char* key = PasswordCaptionKey(m_logic.mode)) setWindowTitle(PasswordQ(radurad::TS(kPasswordSection, key)));
    m_edit->setFocus();
}

void CMailboxPasswordDlg::accept() {
    const std::string password = m_edit->text().toStdString();
    const PasswordVerdict verdict = m_logic.Check(password, m_confirm->text().toStdString());
    switch (verdict.outcome) {
        case PasswordVerdict::kMismatch:
            m_boxes->Show(verdict.message, radurad::mb::kOk);
            m_confirm->setFocus();
            return;
        case PasswordVerdict::kRefused:
            m_boxes->Show(verdict.message, radurad::mb::kOk);
            return;
        case PasswordVerdict::kAskEmpty: {
            if (m_boxes->Show(verdict.message, radurad::mb::kYesNo | radurad::mb::kIconQuestion) != radurad::mb::kIdYes)
                return;
            const PasswordVerdict empty = m_logic.ConfirmEmpty();
            if (empty.outcome != PasswordVerdict::kAccepted) {
                m_boxes->Show(empty.message, radurad::mb::kOk);
                return;
            }
            break;
        }
        case PasswordVerdict::kAccepted:
            break;
    }
    m_password = password;
    QDialog::accept();
}

}  // namespace mailboxes
