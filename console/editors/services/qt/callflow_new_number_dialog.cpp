#include "console/editors/services/qt/callflow_new_number_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "console/shell/app_commands.h"
#include "console/schema/schema_text.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/window_help.h"
#include "console/text/text_lookup.h"

namespace customservice {

namespace {
constexpr const char* kSection = "DIALOGS.IDD_NEWNUMBER";
constexpr uint32_t kNewNumberHelpId = 250;
QString NewNumberTr(const char* key) {
    return QString::fromStdString(text::GetSectionText(kSection, key));
}
}  // namespace

CNewNumber::CNewNumber(CFunction& node, const std::array<bool, kRecords>& used, radurad::MessageBoxService* boxes,
                       QWidget* parent)
    : QDialog(parent), m_logic(node, used), m_boxes(boxes) {
    setObjectName(QStringLiteral("IDD_NEWNUMBER"));
    setWindowTitle(NewNumberTr("CAPTION"));
    auto* form = new QFormLayout(this);
    m_current = new QLabel(QString::number(m_logic.CurrentNumber()), this);
    m_current->setObjectName(QStringLiteral("1248"));
    m_current->setAlignment(Qt::AlignCenter);
    m_current->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    form->addRow(NewNumberTr("5076"), m_current);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("1247"));
    m_combo->setEditable(true);
    for (const std::string& n : m_logic.OfferedNumbers()) m_combo->addItem(QString::fromStdString(n));
    m_combo->setCurrentIndex(m_logic.PreselectedIndex());
    form->addRow(NewNumberTr("5077"), m_combo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(NewNumberTr("IDOK"));  // text section: DIALOGS.IDD_NEWNUMBER
    buttons->button(QDialogButtonBox::Cancel)->setText(NewNumberTr("IDCANCEL"));
    // Help, as F1: the topic of the dialog's resource id.
    setProperty(radurad::kHelpIdProperty, kNewNumberHelpId);
    QPushButton* help = buttons->addButton(NewNumberTr("ID_HELP"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("57670"));
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (radurad::ShowContextHelp(kNewNumberHelpId, false)) return;
        const std::string text = radurad::HelpFailureText();
        if (m_boxes)
            m_boxes->Show(text, radurad::mb::kOk);
        else
            QMessageBox::warning(this, QString(), QString::fromStdString(text));
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &CNewNumber::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CNewNumber::reject);
    form->addRow(buttons);
}

void CNewNumber::accept() {
    if (m_logic.Accept(m_combo->currentText().toStdString())) {
        QDialog::accept();
        return;
    }
    const std::string text = schema::GetTranslatedText("IDMsgNewNumber_cpp1");
    if (m_boxes)
        m_boxes->Show(text, radurad::mb::kOk);
    else
        QMessageBox::warning(this, QString(), QString::fromStdString(text));
    m_combo->setFocus();
}

}  // namespace customservice
