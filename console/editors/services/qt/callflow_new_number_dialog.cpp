/*
 * Lets the user give a custom service another number, picked from the free ones or typed. The
 * constructor builds the controls, gives them the ids used for translation and fills the list from
 * the logic object. Pressing OK hands the text of the combo box to that object, which decides
 * whether the number is taken; the dialog closes on success and otherwise stays open with a
 * message.
 */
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
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace customservice {

namespace {
constexpr const char* kSection = "DIALOGS.IDD_NEWNUMBER";
// Used both for the F1 property and for the Help button, so the two open the same topic.
constexpr uint32_t kNewNumberHelpId = 250;
}  // namespace

CNewNumber::CNewNumber(CFunction& node, const std::array<bool, kRecords>& used, radurad::MessageBoxService* boxes,
                       QWidget* parent)
    : QDialog(parent), m_logic(node, used), m_boxes(boxes) {
    setObjectName(QStringLiteral("IDD_NEWNUMBER"));
    setWindowTitle(QStringLiteral("Change the number of the custom service"));
    auto* form = new QFormLayout(this);
    m_current = new QLabel(QString::number(m_logic.CurrentNumber()), this);
    m_current->setObjectName(QStringLiteral("1248"));
    m_current->setAlignment(Qt::AlignCenter);
    m_current->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The labels carry the ids of the controls they name plus 4000.
    auto fieldLabel = [this](const char* english, int id) {
        auto* l = new QLabel(QString::fromUtf8(english), this);
        text::SetControlId(l, id);
        return l;
    };
    form->addRow(fieldLabel("Current no.:", 5076), m_current);
    m_combo = new QComboBox(this);
    m_combo->setObjectName(QStringLiteral("1247"));
    // Because typing is allowed, accept() reads the current text and not the selected index.
    m_combo->setEditable(true);
    for (const std::string& n : m_logic.OfferedNumbers()) m_combo->addItem(QString::fromStdString(n));
    // The index counts in the order of OfferedNumbers, so the list has to be filled first and must
    // not be sorted.
    m_combo->setCurrentIndex(m_logic.PreselectedIndex());
    form->addRow(fieldLabel("New number:", 5077), m_combo);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // Help, as F1: the topic of the dialog's resource id.
    setProperty(radurad::kHelpIdProperty, kNewNumberHelpId);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    text::SetControlId(help, 57670);
    help->setObjectName(QStringLiteral("57670"));
    // A help topic that opens ends the handler; otherwise the failure text is shown, through the
    // box service when there is one and a plain Qt box when not.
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
    // Comes last because it works on the finished dialog: a control added below this line would
    // keep its English text.
    text::TranslateDialog(this, kSection);
}

void CNewNumber::accept() {
    // A refused number skips QDialog::accept(), so the dialog stays open and the focus goes back
    // to the number for another try.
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
