/*
 * Builds a form with two masked fields and lets OK close it only when CheckNewPassword returns an
 * empty refusal for the pair. The kind given at construction picks the window title and goes to
 * that check together with the minimum length. The caller runs the dialog and, once it is
 * accepted, reads Password() while the object still exists, because the destructor clears both
 * fields.
 */
#include "console/editors/system/qt/password_dialog.h"

#include "console/editors/system/security_page.h"
#include "console/text/text_lookup.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>

namespace syspages {
namespace {
QString Tr(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}
}  // namespace

PasswordDialog::PasswordDialog(int kind, int minimumLength, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_minimum(minimumLength) {
    setObjectName("passwordDialog");
    setWindowTitle(Tr(kind == 1   ? "IDPasswordDlgAdministrator"
                      : kind == 2 ? "IDPasswordDlgSystemManager"
                                  : "IDPasswordDlgMessageManager"));
    auto* form = new QFormLayout(this);
    m_password = new QLineEdit;
    m_password->setObjectName("newPassword");
    m_confirmation = new QLineEdit;
    m_confirmation->setObjectName("confirmPassword");
    for (QLineEdit* e : {m_password, m_confirmation}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(16);
    }
    form->addRow(Tr("IDPasswordDlgNew"), m_password);
    form->addRow(Tr("IDPasswordDlgConfirm"), m_confirmation);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so the OK button reaches the override below and its check
    // instead of closing the dialog at once.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

PasswordDialog::~PasswordDialog() {
    // The typed texts do not outlive the dialog in its edits.
    m_password->clear();
    m_confirmation->clear();
}

std::string PasswordDialog::Password() const {
    return m_password->text().toStdString();
}

// A refusal leaves the dialog open with both fields as typed; only the focus moves, back to the
// first field.
void PasswordDialog::accept() {
    const std::string refusal =
        CheckNewPassword(m_kind, m_password->text().toStdString(), m_confirmation->text().toStdString(), m_minimum);
    if (!refusal.empty()) {
        QMessageBox::warning(this, windowTitle(), QString::fromStdString(refusal));
        m_password->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace syspages
