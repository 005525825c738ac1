/*
 * Runs the modal dialogs that add or edit a number-and-name pair, for groups and for caller names.
 * A caller sets the dialog's members and then calls exec(), which builds the widgets once and lets
 * the derived class finish them in Prepare(). OK turns both texts into unit bytes, stores them in
 * m_number and m_name, and passes them through CheckFields() and AskOwner() before the recorder is
 * applied and the dialog closes. A refusal at any of these steps keeps the dialog open.
 */
#include "console/editors/groups/qt/system_group_dialogs.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/controls/qt/text_controls.h"
#include "console/editors/groups/system_group_dialogs.h"
#include "console/controls/models/list_model.h"
#include "console/editors/prompts/qt/record_child_widget.h"
#include "console/schema/schema_text.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/qt/qt_translate.h"

namespace groups {

namespace {

QString GroupTr(const char* key) {
    return QString::fromStdString(schema::GetTranslatedText(key));
}

// Control ids of the labels the language file names.
constexpr int kAddNumberLabelId = 5126;
// The add and edit dialogs know the same number label by different ids, so each Prepare() sets its
// own.
constexpr int kEditNumberLabelId = 2010;
constexpr int kNewEntryNoteId = 1364;

}  // namespace

// ---- the common part

NumberNameDialog::NumberNameDialog(const char* resource, QWidget* parent) : QDialog(parent), m_resource(resource) {
    setObjectName(resource);
}

// Runs once per dialog: a second exec() shows the same widgets with the texts last typed. The
// edits copy m_number and m_name here, so both must be set beforehand; later changes to them do
// not reach the fields.
void NumberNameDialog::Build() {
    if (m_built) return;
    m_built = true;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    m_numberLabel = new QLabel(this);
    m_nameLabel = new QLabel(this);
    m_numberEdit = new QLineEdit(controls::ToDisplayText(m_number), this);
    m_nameEdit = new QLineEdit(controls::ToDisplayText(m_name), this);
    m_numberEdit->setObjectName("number");
    m_nameEdit->setObjectName("name");
    // The fields whose length the dialog checks take no more than the limit
    // (Prepare); a longer text the dialog is given is kept and refused on OK.
    grid->addWidget(m_numberLabel, 0, 0);
    grid->addWidget(m_numberEdit, 0, 1);
    grid->addWidget(m_nameLabel, 1, 0);
    grid->addWidget(m_nameEdit, 1, 1);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &NumberNameDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &NumberNameDialog::reject);
    // Must come after the labels and edits exist, since Prepare() uses them, and before the button
    // row is added. Whatever Prepare() appends to the layout thus lands between the two: fields,
    // recorder, note, buttons.
    Prepare();
    layout->addWidget(buttons);
    adjustSize();
}

int NumberNameDialog::exec() {
    Build();
    return QDialog::exec();
}

// Returns false in every case, so that a check can end in "accepted or Refuse(...)". Field 0 is
// the number, any other value the name. Without a message service the text is not shown, but the
// focus still moves to the field.
bool NumberNameDialog::Refuse(const std::string& text, int field) {
    if (m_messages) m_messages->Show(text, radurad::mb::kOk);
    QLineEdit* edit = field == 0 ? m_numberEdit : m_nameEdit;
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Without a document no recorder is made and m_recorder is left alone, which is why accept() and
// reject() test it. Needs the QVBoxLayout that Build() installs.
void NumberNameDialog::MakeRecorder(radurad::CRaduradDoc* doc, int kind, int number, bool notSent) {
    if (!doc) return;
    m_recorder = new prompts::CRecordChildDialog(doc, this);
    m_recorder->setObjectName("recorder");
    m_recorder->Logic().m_disabled = notSent;
    // Before the buttons.
    static_cast<QVBoxLayout*>(layout())->addWidget(m_recorder);
    m_recorder->Start();
    // An entry not yet on the unit has no voice label to record: the
    // recorder stays greyed, and says why.
    if (notSent) {
        auto* note = new QLabel(GroupTr("IDSystemGroupDlg_NotSentNote"), this);
        note->setObjectName("notSentNote");
        note->setWordWrap(true);
        static_cast<QVBoxLayout*>(layout())->addWidget(note);
    }
    // A kind or number of -1 means no prompt is given: the recorder then keeps both of its own
    // values, even if the other one is valid.
    if (kind != -1 && number != -1) {
        m_recorder->Logic().m_promptKind = kind;
        m_recorder->Logic().m_promptNumber = number;
    }
}

void NumberNameDialog::accept() {
    // The unit keeps the texts in its code page, a byte a character.
    QChar refused;
    const std::optional<std::string> number = controls::ToUnitBytes(m_numberEdit->text(), &refused);
    if (!number) {
        Refuse(controls::UnitCharacterRefusal(refused), 0);
        return;
    }
    // Both texts are converted before either is stored, so an unsupported character leaves
    // m_number and m_name untouched. If both fields hold one, the number is reported first.
    const std::optional<std::string> name = controls::ToUnitBytes(m_nameEdit->text(), &refused);
    if (!name) {
        Refuse(controls::UnitCharacterRefusal(refused), 1);
        return;
    }
    m_number = *number;
    m_name = *name;
    // The checks read the members, so the store comes first. After a refusal here the members hold
    // the refused texts, even if the user then cancels; they count as a result when exec() reports
    // acceptance. The owner is not asked until the fields pass.
    if (!CheckFields() || !AskOwner()) return;
    // A recorded prompt is saved; its result does not keep the dialog open.
    if (m_recorder) m_recorder->ApplyOnOK();
    QDialog::accept();
}

// Also reached by Esc and the window's close button, so the recorder is stopped on those ways out
// too.
void NumberNameDialog::reject() {
    if (m_recorder) m_recorder->StopOnClose();
    QDialog::reject();
}

// ---- groups

// A group number takes the mailbox-number length (mailbox groups) or 5 digits
// (extension groups); a longer number the dialog is given is kept and
// refused on OK.
void NumberNameDialog::LimitNumberEdit(int mode, int mailboxNumberLength) {
    const int limit = SystemGroupNumberLimit(mode, mailboxNumberLength);
    if (limit > 0) controls::LimitEditToMaxChars(m_numberEdit, limit);
}

CSystemGroupAddDlg::CSystemGroupAddDlg(QWidget* parent) : NumberNameDialog("IDD_SYSTEMGROUP_ADD", parent) {}

// The order matters: the control id is set before the translation that looks labels up, and the
// caption and the label for the mode come after it so that they win. An empty mode label leaves
// the translated one standing.
void CSystemGroupAddDlg::Prepare() {
    text::SetControlId(m_numberLabel, kAddNumberLabelId);
    m_nameLabel->setText(GroupTr("IDSystemGroupDlg_Name"));
    m_numberLabel->setText(GroupTr("IDSystemGroupDlg_Number"));
    text::TranslateDialogResource(this, m_resource);
    setWindowTitle(QString::fromStdString(m_caption));
    controls::LimitEditToMaxChars(m_nameEdit, kMaxGroupNameChars);
    LimitNumberEdit(m_mode, m_mailboxNumberLength);
    const std::string label = SystemGroupNumberLabel(m_mode, true, m_mailboxNumberLength);
    if (!label.empty()) m_numberLabel->setText(QString::fromStdString(label));
}

bool CSystemGroupAddDlg::CheckFields() {
    const FieldRefusal r = CheckSystemGroupFields(m_mode, true, m_number, m_name, m_mailboxNumberLength);
    return r.accepted() || Refuse(r.text, r.field == DialogField::kName ? 1 : 0);
}

// The owner's 0 lets the dialog close, any other value keeps it open, and nothing is shown here in
// that case. The second argument is 1 for adding and 0 for editing. With no owner set the entry is
// accepted.
bool CSystemGroupAddDlg::AskOwner() {
    return !m_owner || m_owner(*this, 1) == 0;
}

CSystemGroupDlg::CSystemGroupDlg(const std::string& caption, QWidget* parent)
    : NumberNameDialog("IDD_SYSTEMGROUP", parent), m_caption(caption) {}

void CSystemGroupDlg::Prepare() {
    text::SetControlId(m_numberLabel, kEditNumberLabelId);
    m_nameLabel->setText(GroupTr("IDSystemGroupDlg_Name"));
    m_numberLabel->setText(GroupTr("IDSystemGroupDlg_Number"));
    text::TranslateDialogResource(this, m_resource);
    // An empty caption keeps the title the dialog already has.
    if (!m_caption.empty()) setWindowTitle(QString::fromStdString(m_caption));
    controls::LimitEditToMaxChars(m_nameEdit, kMaxGroupNameChars);
    LimitNumberEdit(m_mode, m_mailboxNumberLength);
    const std::string label = SystemGroupNumberLabel(m_mode, false, m_mailboxNumberLength);
    if (!label.empty()) m_numberLabel->setText(QString::fromStdString(label));
    // Last, so the recorder's widgets do not exist yet while this dialog's own labels are
    // translated.
    MakeRecorder(m_document, m_promptKind, m_promptNumber, m_notSent);
}

bool CSystemGroupDlg::CheckFields() {
    const FieldRefusal r = CheckSystemGroupFields(m_mode, false, m_number, m_name, m_mailboxNumberLength);
    return r.accepted() || Refuse(r.text, r.field == DialogField::kName ? 1 : 0);
}

bool CSystemGroupDlg::AskOwner() {
    return !m_owner || m_owner(*this, 0) == 0;
}

// ---- caller names

CSysCallerNameAddDlg::CSysCallerNameAddDlg(QWidget* parent) : NumberNameDialog("IDD_SYSCALLERNAME_ADD", parent) {}

// Number and name share one length limit here, unlike the group dialogs, where the number's limit
// depends on the mode.
void CSysCallerNameAddDlg::Prepare() {
    m_numberLabel->setText(GroupTr("IDSysCallerNameDlg_Number"));
    m_nameLabel->setText(GroupTr("IDSysCallerNameDlg_Description"));
    // A new entry must reach the unit before its announcement can be recorded.
    auto* note = new QLabel(GroupTr("IDSysCallerNameDlg_NewEntryNote"), this);
    note->setWordWrap(true);
    text::SetControlId(note, kNewEntryNoteId);
    static_cast<QVBoxLayout*>(layout())->addWidget(note);
    text::TranslateDialogResource(this, m_resource);
    controls::LimitEditToMaxChars(m_nameEdit, kMaxCallerNameChars);
    controls::LimitEditToMaxChars(m_numberEdit, kMaxCallerNameChars);
}

bool CSysCallerNameAddDlg::CheckFields() {
    const FieldRefusal r = CheckCallerNameFields(true, m_number, m_name, m_systemParameters, false, {});
    return r.accepted() || Refuse(r.text, r.field == DialogField::kName ? 1 : 0);
}

CSysCallerNameDlg::CSysCallerNameDlg(QWidget* parent) : NumberNameDialog("IDD_SYSCALLERNAME", parent) {}

void CSysCallerNameDlg::Prepare() {
    m_numberLabel->setText(GroupTr("IDSysCallerNameDlg_Number"));
    m_nameLabel->setText(GroupTr("IDSysCallerNameDlg_Description"));
    text::TranslateDialogResource(this, m_resource);
    controls::LimitEditToMaxChars(m_nameEdit, kMaxCallerNameChars);
    controls::LimitEditToMaxChars(m_numberEdit, kMaxCallerNameChars);
    MakeRecorder(m_document, m_promptKind, m_promptNumber, m_notSent);
    // accept() overwrites m_number before CheckFields() runs, so the opening number is kept apart.
    // Opened with "100" and changed to "200", the check gets "200" as the number and "100" as the
    // initial one.
    m_initialNumber = m_number;
}

bool CSysCallerNameDlg::CheckFields() {
    const FieldRefusal r = CheckCallerNameFields(false, m_number, m_name, m_systemParameters, m_edit, m_initialNumber);
    return r.accepted() || Refuse(r.text, r.field == DialogField::kName ? 1 : 0);
}

}  // namespace groups
