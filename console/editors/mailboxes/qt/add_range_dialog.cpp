/*
 * Builds the range dialog and keeps its three number fields in step through a logic object. A
 * change in one field is copied into the logic, which recalculates, and the result is shown in the
 * dependent field. The m_updating flag spans that write, so the field's own change signal doesn't
 * start a calculation in the other direction. OK copies every field again and closes the dialog
 * only when the logic's check has no refusal; the caller then takes the result from logic().
 */
#include "console/editors/mailboxes/qt/add_range_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "console/shell/qt/window_help.h"
#include "console/tables/default_mailbox.h"
#include "console/editors/mailboxes/mailbox_properties_hook.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/qt/dialog_helpers.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_lookup.h"

namespace mailboxes {

// The logic is taken by value, so the caller's own object doesn't follow the edits. The message
// box service may be null; refusals then keep the dialog open without a message.
CAddMailboxRangeDialog::CAddMailboxRangeDialog(CAddMailboxRangeLogic logic, radurad::MessageBoxService* boxes,
                                               bool wizardMode, QWidget* parent)
    : QDialog(parent), m_logic(std::move(logic)), m_boxes(boxes), m_wizard(wizardMode) {
    setObjectName("AddMailboxRangeDialog");
    setProperty(radurad::kHelpIdProperty, 144);  // its resource id, the key of its help topic
    setWindowTitle(QStringLiteral("Add Mailbox Range"));
    auto* label = new QLabel(QStringLiteral("New mailboxes get the values of the default mailbox."), this);
    ::text::SetControlId(label, 1116);
    radurad::SetBoldStatics(this, {1116});
    label->setWordWrap(true);

    // No length limit: a count or a computed last number too long is kept
    // and refused on OK with the limit named, never cut without a word.
    auto digits = [this]() {
        auto* edit = new QLineEdit(this);
        // The pattern also matches empty text, so a field can be cleared. A validator restricts
        // typing only: text set by Show doesn't pass through it.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
        return edit;
    };
    m_first = digits();
    m_first->setObjectName("FirstNumber");
    m_last = digits();
    m_last->setObjectName("LastNumber");
    m_count = digits();
    m_count->setObjectName("Count");
    m_same = new QCheckBox(QStringLiteral("Use the mailbox number as the extension"), this);
    ::text::SetControlId(m_same, 1062);
    m_same->setObjectName("SameNumber");
    m_editDefault = new QPushButton(QStringLiteral("Default mailbox..."), this);
    ::text::SetControlId(m_editDefault, 1076);
    m_editDefault->setObjectName("EditDefaultMailbox");
    // Tested once, when the dialog is built; a runner set later doesn't turn the button on.
    m_editDefault->setEnabled(static_cast<bool>(GetDefaultMailboxRunner()));

    // Each edit's label carries the id of the edit it names plus 4000.
    auto fieldLabel = [this](const char* english, int editId) {
        auto* l = new QLabel(QString::fromUtf8(english), this);
        ::text::SetControlId(l, 4000 + editId);
        return l;
    };
    auto* form = new QFormLayout;
    // With the offset of 4000 the three labels get the ids 5006, 5005 and 5075.
    form->addRow(fieldLabel("First number:", 1006), m_first);
    form->addRow(fieldLabel("Last number:", 1005), m_last);
    form->addRow(fieldLabel("Number of mailboxes:", 1075), m_count);
    form->addRow(QString(), m_same);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    // The action role raises neither accepted nor rejected, so the dialog stays open when this
    // button is clicked.
    buttons->addButton(m_editDefault, QDialogButtonBox::ActionRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &CAddMailboxRangeDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CAddMailboxRangeDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // textChanged also fires for setText, not just for typing, which is why the handlers have to
    // test m_updating.
    connect(m_first, &QLineEdit::textChanged, this, [this] { OnFirstOrCount(); });
    connect(m_count, &QLineEdit::textChanged, this, [this] { OnFirstOrCount(); });
    connect(m_last, &QLineEdit::textChanged, this, [this] { OnLast(); });
    // Sent on Enter or when the field loses focus, so CountUpdated sees a finished entry and not
    // each keystroke.
    connect(m_count, &QLineEdit::editingFinished, this, [this] { OnCountEdited(); });
    connect(m_editDefault, &QPushButton::clicked, this, [this] { OnEditDefaultMailbox(); });
    // A text the section lacks stays the control's own.
    ::text::TranslateDialogResource(this, "IDD_ADD_MBOX_RANGE");
}

void CAddMailboxRangeDialog::Show(QLineEdit* edit, const std::string& text) {
    m_updating = true;
    // setText emits textChanged before it returns, so the flag needs to be set only around this
    // call.
    edit->setText(QString::fromStdString(text));
    m_updating = false;
}

// First number and count are the given values here, and the last number follows from them.
void CAddMailboxRangeDialog::OnFirstOrCount() {
    if (m_updating) return;
    m_logic.first = m_first->text().toStdString();
    m_logic.count = m_count->text().toStdString();
    m_logic.FirstOrCountChanged();
    Show(m_last, m_logic.last);
}

// The reverse direction: first and last number are given and the count follows.
void CAddMailboxRangeDialog::OnLast() {
    if (m_updating) return;
    m_logic.first = m_first->text().toStdString();
    m_logic.last = m_last->text().toStdString();
    m_logic.LastChanged();
    Show(m_count, m_logic.count);
}

void CAddMailboxRangeDialog::OnCountEdited() {
    if (m_updating) return;
    m_logic.count = m_count->text().toStdString();
    m_logic.CountUpdated();
    // The result goes back into the field just edited. Doing this while the user types would move
    // the cursor to the end.
    Show(m_count, m_logic.count);
}

void CAddMailboxRangeDialog::OnEditDefaultMailbox() {
    // The runner is fetched again at each click, so the one in place now is used, not the one
    // found when the dialog was built.
    const DefaultMailboxRunner& runner = GetDefaultMailboxRunner();
    if (!runner) return;
    _MailboxParams* defaults = LoadDefaultMailbox(true);
    // Both calls come before the null test, so they run even when the defaults could not be
    // loaded.
    RetranslateMailboxTemplate(1);
    RetranslateMailboxTemplate(0);
    if (!defaults) {
        if (m_boxes) m_boxes->Show(text::GetTranslatedText("IDMessageAddMailboxRangeDlgCpp07"), radurad::mb::kOk);
        return;
    }
    runner(this, *defaults, m_wizard);
}

void CAddMailboxRangeDialog::accept() {
    // All fields are read again so that Check judges exactly what is on screen. The check box has
    // no handler of its own, so sameNumber reaches the logic only here.
    m_logic.first = m_first->text().toStdString();
    m_logic.last = m_last->text().toStdString();
    m_logic.count = m_count->text().toStdString();
    m_logic.sameNumber = m_same->isChecked();
    if (auto refusal = m_logic.Check()) {
        if (m_boxes)
            m_boxes->Show(refusal->text, radurad::mb::kOk | (refusal->warning ? radurad::mb::kIconWarning : 0));
        using F = CAddMailboxRangeLogic::Focus;
        // Focus moves after the message, to the field the refusal names; a refusal that names none
        // of the three leaves it where it is.
        if (refusal->focus == F::First) m_first->setFocus();
        if (refusal->focus == F::Last) m_last->setFocus();
        if (refusal->focus == F::Count) m_count->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace mailboxes
