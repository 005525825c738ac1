/*
 * Shows one parameter tree in a tree control and gives the edited tree back only when OK passes
 * every check. The caller fills the tree and sets the public options first, then runs exec, which
 * loads the control and enters the modal loop. While the user edits, the model reports to
 * OnNotify, which validates values against the mask. OK collects the control's values into a
 * separate tree, runs the owner's hook and the optional entry checks on it, and only then replaces
 * the dialog's own tree.
 */
#include "console/editors/mailboxes/qt/mailbox_edit_parameters_dialog.h"
#include "console/shell/app_commands.h"
#include "console/common/qt/dialog_placement.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

namespace mailboxes {

namespace {
QString EditParametersQ(const std::string& s) {
    return QString::fromStdString(s);
}
}  // namespace

// Without a message service from the caller, the dialog falls back to the one the mailbox sheets
// use, so the help and refusal messages still have somewhere to go.
EditParametersDialog::EditParametersDialog(QWidget* parent, radurad::MessageBoxService* boxes)
    : QDialog(parent), m_boxes(boxes ? boxes : MailboxSheetMessageBoxes()) {
    setObjectName("IDD_EDIT_PARAMETERS");
    setWindowTitle(QStringLiteral("Edit Parameters"));
    // One remembered size for every caller and language.
    radurad::RememberDialogPlacement(this, QStringLiteral("EditParametersWnd"), "Settings");
    m_model = new controls::CParametersTreeModel(this);
    m_view = new controls::CParametersTreeCtrl(this);
    m_view->setModel(m_model);
    m_view->setColumnWidth(0, 190);
    m_view->setColumnWidth(1, 155);
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) { return OnNotify(n); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(EditParametersQ(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(EditParametersQ(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    connect(buttons, &QDialogButtonBox::accepted, this, &EditParametersDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &EditParametersDialog::reject);
    // Help and F1 open the page the caller names (exec sets the topic); without
    // one, the help of the page the dialog was opened from (its template's id).
    setProperty(radurad::kHelpIdProperty, 159u);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    text::SetControlId(help, 57670);
    help->setObjectName("Help");
    // Push buttons in a QDialog are auto-default, so without this Enter could open the help when
    // this button has the focus.
    help->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!radurad::OpenWindowHelp(*this, false)) m_boxes->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addWidget(buttons);
    resize(420, 420);
    text::TranslateDialogResource(this, "IDD_EDIT_PARAMETERS");
}

// Set the tree, caption, help path and hooks before this call, as they are read here once. An
// empty tree is not loaded and an empty caption keeps the title from the constructor. The hook
// runs after loading, so the owner finds the model filled.
int EditParametersDialog::exec() {
    if (m_tree.GetItemCount() > 0) {
        m_view->SetParametersTree(&m_tree);
        m_view->expandToDepth(0);
    }
    if (!caption.isEmpty()) setWindowTitle(caption);
    setProperty(radurad::kHelpTopicProperty, QString::fromStdString(helpPath));
    if (onInitialised) onInitialised();
    return QDialog::exec();
}

controls::NotifyAnswer EditParametersDialog::OnNotify(controls::CParametersCtrlNotify& n) {
    // A mailbox's call-transfer options: "Select" and the custom service
    // follow each other.
    if (n.kind == controls::kNotifyValueChanging && validationMask == schema::VALIDATE_MAILBOX && n.node &&
        n.node->GetParameterDescriptor() &&
        ((*n.node)->GetID() == node_id::kTransferToCustServ0 || (*n.node)->GetID() == node_id::kSelect)) {
        // The mask is compared as a whole, so a mask that combines the mailbox bit with others
        // does not get this coupling.
        UpdateTransferOptions(*m_model, n.node, nullptr);
        return std::nullopt;
    }
    if (n.kind != controls::kNotifyValidate) return std::nullopt;
    if (auto m = GetValidateParams().Validate(n.node, n.text, validationMask)) return m->text;
    return std::nullopt;
}

void EditParametersDialog::accept() {
    // Closes a cell editor that is still open and keeps its value; if that fails, the dialog stays
    // open and nothing is collected.
    if (!m_view->EndEdit(true)) return;
    // The caller's data stay untouched until the checks pass: they run on a
    // copy of the control's values.
    CParametersTree edited;
    m_model->GetParametersTree(QModelIndex(), edited);
    // The hook gets the tree by reference, so changes it makes are seen by the checks below and
    // end up in the result.
    if (onOk && onOk(edited)) return;
    if (holidayCheck) {
        if (auto refusal = CheckHolidayEntry(edited)) {
            // An empty refusal still blocks OK, just without a message.
            if (!refusal->empty()) m_boxes->Show(*refusal, radurad::mb::kOk);
            return;
        }
    }
    if (routingCheck) {
        if (auto refusal = CheckRoutingEntry(edited, *routingCheck)) {
            if (!refusal->empty()) m_boxes->Show(*refusal, radurad::mb::kOk);
            return;
        }
    }
    m_tree = edited;
    QDialog::accept();
}

}  // namespace mailboxes
