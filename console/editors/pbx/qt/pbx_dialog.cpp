/*
 * Shows the PBX choice held by m_logic and passes the user's changes back to it. The constructor
 * only builds and connects the widgets; Prepare must succeed before exec, because it opens the
 * logic and fills the lists, entries and default rows. A change in either of the two upper lists
 * goes to m_logic first, and the widgets are then filled again from what m_logic holds, so a
 * refused choice shows as the old one. While code fills a list, m_filling keeps the list handlers
 * silent. On OK the edited tree and the three typed texts go to Confirm, and the dialog closes
 * only when it returns no text.
 */
#include "console/editors/pbx/qt/pbx_dialog.h"
#include "console/common/qt/dialog_placement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include "console/common/frame_messages.h"
#include "console/shell/qt/qt_message_box.h"
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/pbx/defaults_rows.h"
#include "console/editors/pbx/values_file.h"
#include "core/foundation/vmexception.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/text/text_format.h"

#include <QApplication>
#include <QSignalBlocker>

#include <algorithm>

namespace radurad::pbx {

namespace {

constexpr const char* kSection = "DIALOGS.IDD_SELECT_PBX";

QString Q(const std::string& s) {
    return QString::fromStdString(s);
}

// A field's label: its English text and its control id.
QLabel* FieldLabel(QWidget* parent, const char* english, int id) {
    auto* l = new QLabel(QString::fromUtf8(english), parent);
    ::text::SetControlId(l, id);
    return l;
}

}  // namespace

CPBXDlg::CPBXDlg(CValuesFile& values, PbxSelection::Paths paths, QWidget* parent)
    : QDialog(parent), m_logic(values, std::move(paths)) {
    setWindowTitle(QStringLiteral("Default settings (details)"));
    radurad::RememberDialogPlacement(this);
    setObjectName("PbxDialog");
    m_unitModels = new QComboBox(this);
    m_unitModels->setObjectName("UnitModelList");
    m_pbxList = new QComboBox(this);
    m_pbxList->setObjectName("PbxList");
    m_integrationModes = new QComboBox(this);
    m_length = new QLineEdit(this);
    m_length->setObjectName("MailboxNumberLength");
    m_systemManager = new QLineEdit(this);
    m_systemManager->setObjectName("SystemManager");
    m_messageManager = new QLineEdit(this);
    m_messageManager->setObjectName("MessageManager");
    // The default parameters: each edited value is checked against the
    // row's own limits before it is stored.
    m_model = new ::controls::CParametersTreeModel(this);
    // Only validation requests that carry a node are answered here; every other notification gets
    // std::nullopt.
    m_model->SetNotifyHandler([this](::controls::CParametersCtrlNotify& n) -> ::controls::NotifyAnswer {
        if (n.kind != ::controls::kNotifyValidate || !n.node) return std::nullopt;
        const QModelIndex item = m_model->FindItemByNode(n.node);
        // The limits are the first three child rows of the edited row, read as decimal numbers. A
        // missing child, a child without a descriptor or a text that is not a number counts as 0.
        auto limit = [&](int child) -> long {
            const CParametersNode* c = m_model->GetItemNode(m_model->index(child, 0, item));
            const CParameterDescriptor* d = c ? c->GetParameterDescriptor() : nullptr;
            return d ? std::strtol(d->GetValueAsString().c_str(), nullptr, 10) : 0;
        };
        return PbxSelection::CheckDefaultValue(n.node, n.text, limit(0), limit(1), limit(2));
    });
    m_defaults = new ::controls::CParametersTreeCtrl(this);
    m_defaults->setObjectName("DefaultsTree");
    m_defaults->setModel(m_model);
    m_defaults->setRootIsDecorated(false);
    // Two columns of fixed widths and no horizontal scroll bar.
    m_defaults->SetColumnWidths(190, 155);
    m_defaults->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* form = new QFormLayout;
    form->addRow(FieldLabel(this, "System type:", 1379), m_unitModels);
    form->addRow(FieldLabel(this, "Mailbox number length [2-5 digits]:", 1384), m_length);
    form->addRow(FieldLabel(this, "System manager mailbox no.:", 1382), m_systemManager);
    form->addRow(FieldLabel(this, "Message manager mailbox no.:", 1383), m_messageManager);
    auto* pbxRow = new QHBoxLayout;
    pbxRow->addWidget(m_pbxList, 1);
    pbxRow->addWidget(FieldLabel(this, "Integration mode:", 1380));
    pbxRow->addWidget(m_integrationModes, 1);
    form->addRow(FieldLabel(this, "PBX type:", 1367), pbxRow);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_ok = buttons->button(QDialogButtonBox::Ok);
    m_cancel = buttons->button(QDialogButtonBox::Cancel);
    m_ok->setText(Q(TS("DIALOGS.MessageBox", "IDOK")));
    m_cancel->setText(Q(TS("DIALOGS.MessageBox", "IDCANCEL")));
    ::text::SetControlId(m_ok, 1);
    ::text::SetControlId(m_cancel, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPBXDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CPBXDlg::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_defaults, 1);
    layout->addWidget(buttons);
    resize(690, 570);
    ::text::TranslateDialog(this, kSection);

    // Connected before any list is filled, so Prepare and FillPbxList have to raise m_filling
    // around their own changes.
    connect(m_unitModels, &QComboBox::currentIndexChanged, this, &CPBXDlg::OnUnitModelChanged);
    connect(m_pbxList, &QComboBox::currentIndexChanged, this, &CPBXDlg::OnPbxChanged);
    // textEdited reports only the user's typing, not setText or clear, so ShowEntries and
    // OnLengthTyped can change the fields without calling these handlers again.
    connect(m_length, &QLineEdit::textEdited, this, &CPBXDlg::OnLengthTyped);
    // The manager numbers take as many characters as the length says; a
    // longer number already there is kept (the check on OK refuses it).
    for (QLineEdit* e : {m_systemManager, m_messageManager}) {
        // An edit is undone as a whole when the text is over the limit and also longer than
        // before. With a limit of 3 and "123" in the field, typing 4 at the end gives "1234" with
        // the cursor at 4; "123" comes back with the cursor at 4 - 1 = 3. Shortening a number of 5
        // characters to 4 passes, so a number that is too long can still be corrected.
        connect(e, &QLineEdit::textEdited, this, [this, e](const QString& now) {
            const QString before = e->property("lastText").toString();
            if (now.size() > m_managerDigits && now.size() > before.size()) {
                const int cursor = e->cursorPosition() - static_cast<int>(now.size() - before.size());
                const QSignalBlocker block(e);
                e->setText(before);
                e->setCursorPosition(std::max(0, cursor));
                return;
            }
            // The accepted text is what the next edit is compared with.
            e->setProperty("lastText", now);
        });
    }
    setProperty("raduradHelpId", 2001);
}

// The widgets and the model have this dialog as their parent, so Qt deletes them.
CPBXDlg::~CPBXDlg() = default;

CPBXDlg::WaitCursor::WaitCursor(CPBXDlg& dialog) : m_dialog(dialog) {
    // Qt stacks override cursors, so only the outermost scope sets one: the count goes from 0 to 1
    // here, and a nested scope just raises it to 2.
    if (m_dialog.m_waiting++ == 0) QApplication::setOverrideCursor(Qt::WaitCursor);
}

// Being a destructor, this also restores the cursor when an exception leaves the scope.
CPBXDlg::WaitCursor::~WaitCursor() {
    if (--m_dialog.m_waiting == 0) QApplication::restoreOverrideCursor();
}

void CPBXDlg::Show(const std::string& text) {
    // The message waits for the user: it shows the normal cursor, the wait
    // cursor comes back after it.
    if (m_waiting) QApplication::restoreOverrideCursor();
    if (m_showMessage)
        m_showMessage(text);
    else
        QMessageBox::warning(this, windowTitle(), Q(text));
    if (m_waiting) QApplication::setOverrideCursor(Qt::WaitCursor);
}

bool CPBXDlg::Prepare() {
    const WaitCursor wait(*this);
    // Everything below reads from the opened logic, so an error ends here with the widgets
    // untouched. A notice, by contrast, is shown and the filling goes on.
    const std::string error = m_logic.Open();
    if (!error.empty()) {
        Show(error);
        return false;
    }
    if (!m_logic.OpenNotice().empty()) Show(m_logic.OpenNotice());
    // Adding the first item to an empty combo box makes it current and emits currentIndexChanged.
    // Without the flag, that would select entry 0 in m_logic before the remembered entry is read
    // from it.
    m_filling = true;
    m_unitModels->clear();
    for (const std::string& name : m_logic.UnitModelNames()) m_unitModels->addItem(Q(name));
    m_unitModels->setCurrentIndex(m_logic.UnitModel());
    m_filling = false;
    // Called after m_filling is lowered: the flag is a plain bool that FillPbxList lowers itself,
    // so a call inside a filling section would end that section early.
    FillPbxList();
    ShowEntries();
    ShowDefaults();
    UpdateButtons();
    return true;
}

void CPBXDlg::FillPbxList() {
    m_filling = true;
    m_pbxList->clear();
    for (const std::string& name : m_logic.PbxNames()) m_pbxList->addItem(Q(name));
    m_pbxList->setCurrentIndex(m_logic.PbxEntry());
    m_integrationModes->clear();
    for (const std::string& name : m_logic.IntegrationModeNames()) m_integrationModes->addItem(Q(name));
    m_integrationModes->setCurrentIndex(m_logic.IntegrationEntry());
    m_filling = false;
}

void CPBXDlg::ShowEntries() {
    const QString length = Q(m_logic.MailboxNumberLengthText());
    m_length->setText(length);
    // An empty length allows 5 characters, the longest valid length; "3" allows 3.
    m_managerDigits = length.isEmpty() ? 5 : length.toInt();
    for (auto [edit, value] : {std::pair{m_systemManager, m_logic.SystemManagerText()},
                               std::pair{m_messageManager, m_logic.MessageManagerText()}}) {
        edit->setText(Q(value));
        // setText does not emit textEdited, so the comparison text is set by hand; otherwise the
        // next keystroke would be judged against the previous entry.
        edit->setProperty("lastText", edit->text());
    }
    // A remembered or default length outside 2 to 5 (a values file of zeros)
    // is refused as a typed one is: the field stays empty and says so.
    if (length.isEmpty()) {
        Show(text::FormatTranslatedText("IDNewMessagePBXDlg03", {}));
        m_length->setFocus();
    }
}

void CPBXDlg::ShowDefaults() {
    // Through the control: a large template shows the progress window.
    m_defaults->SetParametersTree(&m_logic.ShownTree());
}

// OK needs a unit model and a PBX; Cancel a choice confirmed before.
void CPBXDlg::UpdateButtons() {
    m_ok->setEnabled(m_logic.OkEnabled());
    m_cancel->setEnabled(m_logic.CancelEnabled());
}

void CPBXDlg::OnUnitModelChanged(int index) {
    if (m_filling || index < 0) return;
    const WaitCursor wait(*this);
    const std::string error = m_logic.SelectUnitModel(index);
    // Whether the choice was taken is read from the logic's index, not from the error text. If
    // model 2 is current and 4 is refused, the list is set back to 2, with m_filling up so that
    // this does not count as a new choice.
    if (m_logic.UnitModel() != index) {
        // The PBX list could not be built: everything stays as it was.
        m_filling = true;
        m_unitModels->setCurrentIndex(m_logic.UnitModel());
        m_filling = false;
    }
    FillPbxList();
    ShowEntries();
    ShowDefaults();
    UpdateButtons();
    // Shown last, when the widgets agree with m_logic again, since a message box keeps processing
    // events while it is open.
    if (!error.empty()) Show(error);
}

void CPBXDlg::OnPbxChanged(int index) {
    if (m_filling || index < 0) return;
    const WaitCursor wait(*this);
    // The PBX list itself is not refilled, as the new choice came from it; only what depends on
    // the PBX is shown again.
    const std::string error = m_logic.SelectPbx(index);
    ShowEntries();
    ShowDefaults();
    UpdateButtons();
    if (!error.empty()) Show(error);
}

// The length is checked as it is typed: anything but 2 to 5 is refused and
// the field emptied; a valid length limits the manager numbers.
void CPBXDlg::OnLengthTyped(const QString& typed) {
    // There are three outcomes: no value leaves the limit as it was, 0 means refused, and any
    // other value becomes the new limit.
    const std::optional<int> length = PbxSelection::TypedLength(typed.toStdString());
    if (!length) return;
    if (*length == 0) {
        Show(text::FormatTranslatedText("IDNewMessagePBXDlg03", {}));
        m_length->clear();
        m_length->setFocus();
        return;
    }
    m_managerDigits = *length;
}

void CPBXDlg::reject() {
    // Before a first choice there is nothing to go back to.
    if (!m_cancel->isEnabled()) return;
    QDialog::reject();
}

void CPBXDlg::accept() {
    if (!m_ok->isEnabled()) return;
    // The edited rows go into the tree that OK applies.
    if (!m_defaults->EndEdit(true)) return;
    // Runs after EndEdit, so that a value still open in the editor is included, and before
    // Confirm, which receives only the three texts as arguments and finds the tree in m_logic.
    m_model->GetParametersTree(QModelIndex(), m_logic.Tree());
    const PbxSelection::CheckResult result = m_logic.Confirm(
        m_length->text().toStdString(), m_systemManager->text().toStdString(), m_messageManager->text().toStdString());
    if (result.text.empty()) {
        QDialog::accept();
        return;
    }
    // The dialog stays open; the focus moves after the message is closed, to the field the check
    // named, or stays put for None.
    Show(result.text);
    switch (result.field) {
        case PbxSelection::Field::MailboxNumberLength:
            m_length->setFocus();
            break;
        case PbxSelection::Field::SystemManager:
            m_systemManager->setFocus();
            break;
        case PbxSelection::Field::MessageManager:
            m_messageManager->setFocus();
            break;
        case PbxSelection::Field::None:
            break;
    }
}

void RunPbxSelectionDialog(QWidget* parent) {
    CPBXDlg dialog(g_ValuesFile, {}, parent);
    // Whether the templates changed since the defaults were derived: then the
    // dialog rebuilds the default rows file as it opens.
    std::string notice;
    try {
        // Has to run before Prepare, which acts on the result. If it throws, the dialog is never
        // opened; its title still serves the message.
        g_DefaultsChanged = CheckDefaultsVersion(ConsoleDefaultsVersionEnv(), g_ValuesFile, &notice);
    } catch (const VMException& e) {
        QMessageBox::warning(parent, dialog.windowTitle(), QString::fromStdString(e.what()));
        return;
    }
    if (!notice.empty()) QtMessageBoxService(parent).Show(notice, mb::kOk | mb::kIconWarning);
    if (dialog.Prepare()) dialog.exec();
}

// Does not run the version check itself, so the caller must have done that first.
void RunPbxDialogAfterCheck(QWidget* parent) {
    CPBXDlg dialog(g_ValuesFile, {}, parent);
    try {
        if (dialog.Prepare()) dialog.exec();
    } catch (const VMException& e) {
        // The exception can arrive while the dialog is open. done closes it directly, whereas
        // reject would do nothing while Cancel is disabled.
        if (dialog.isVisible()) dialog.done(QDialog::Rejected);
        QMessageBox::warning(parent, dialog.windowTitle(), QString::fromStdString(e.what()));
    }
}

}  // namespace radurad::pbx
