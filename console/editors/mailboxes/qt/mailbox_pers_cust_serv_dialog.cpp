/*
 * Edits the personal custom service of a mailbox: an operation with its value for each key, four
 * outside numbers and the operation used without DTMF input. The dialog works on its own copy of
 * the tree, whose nodes the constructor walks in a fixed order: keys, numbers, then the last
 * operation. Grid cells reach their nodes by id path through Resolve, while numbers and combo box
 * keep their contents until accept. That method checks everything first and writes afterwards, and
 * the mailbox gets the tree back only after OK.
 */
#include "console/editors/mailboxes/qt/mailbox_pers_cust_serv_dialog.h"
#include "console/shell/app_commands.h"
#include "console/common/qt/dialog_placement.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/controls/models/grid_model.h"
#include "console/controls/models/text_ops.h"
#include "console/controls/qt/grid_view.h"
#include "console/editors/mailboxes/personal_custom_service.h"
#include "console/editors/mailboxes/qt/mailbox_sheet.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/shell_text.h"
#include "console/text/qt/qt_translate.h"
#include "console/shell/qt/window_help.h"
#include "core/codec/mailbox.h"

namespace mailboxes {

namespace {
constexpr const char* kPersCustServSection = "DIALOGS.IDD_PERSONAL_CUST_SERV";
// Column 0 holds the name of the key. These are model columns; the view's own calls need them
// converted with DisplayColumnOfModel.
constexpr int kOperationColumn = 1, kValueColumn = 2;

QString PersCustServQ(const std::string& s) {
    return QString::fromStdString(s);
}

// Has to be asked before a node is used as (*node)->, which goes through to the descriptor.
bool HasDescriptor(const CParametersNode* node) {
    return node && node->GetParameterDescriptor();
}
}  // namespace

PersCustServDialog::PersCustServDialog(const CParametersTree& tree, radurad::MessageBoxService* boxes, QWidget* parent)
    : QDialog(parent), m_tree(tree), m_boxes(boxes ? boxes : MailboxSheetMessageBoxes()) {
    setObjectName("IDD_PERSONAL_CUST_SERV");
    setWindowTitle(QStringLiteral("Personal Custom Service"));
    radurad::RememberDialogPlacement(this);

    // The grid: no clipboard, no undo, no shaded column.
    m_grid = new controls::CGridModel(this);
    m_grid->ModifyGridStyle(controls::GLS_COPYPASTE | controls::GLS_UNDO, 0);
    m_grid->AddColumn(radurad::T("IDNewMessagePersCustServDlg00"), 50);
    m_grid->AddColumn(radurad::T("IDNewMessagePersCustServDlg01"), 200);
    m_grid->AddColumn(radurad::T("IDNewMessagePersCustServDlg02"), 100);
    m_grid->SetShadedColumnCount(0);
    m_grid->ApplyColumnSettings();
    // The cells hold id paths, not node pointers; the grid finds a cell's node through this call.
    m_grid->SetNodeResolver([this](int, const std::string& path) { return Resolve(path); });
    m_grid->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) { return OnGridNotify(n); });
    m_view = new controls::CGridListCtrl(this);
    m_view->setObjectName("KeyGrid");
    m_view->setModel(m_grid);

    // One row per key: its operation and the operation's value; a value an
    // operation does not take is locked.
    CParametersNode* root = m_tree.GetRootItem();
    CParametersNode* node = root ? m_tree.GetChildItem(root) : nullptr;
    // A tree without nodes below its root still opens the dialog, but accept then refuses to close
    // it with OK.
    m_filled = node != nullptr;
    // After the loop node stands on the first sibling behind the keys. The outside numbers and the
    // no-input operation go on from there, so the three parts must be read in this order.
    for (int k = 0; k < kPersonalKeys && node; ++k, node = m_tree.GetNextSiblingItem(node)) {
        const int row = m_grid->InsertRow(node->GetName().str());
        if (row < 0) break;
        m_grid->SetCellNode(row, kOperationColumn, {0, controls::NodeIdPath(m_tree, node)});
        CParametersNode* value = m_tree.GetChildItem(node);
        m_grid->SetCellNode(row, kValueColumn, {0, controls::NodeIdPath(m_tree, value)});
        // -1 stands for a key without a descriptor, which has no operation to ask for.
        const int operation = HasDescriptor(node) ? (*node)->GetSelectedEnum() : -1;
        if (!OperationTakesValue(operation))
            m_grid->SetCellFlags(row, kValueColumn, m_grid->GetCellFlags(row, kValueColumn) | controls::GCF_READONLY);
    }

    auto* numbers = new QFormLayout;
    for (int n = 0; n < 4; ++n) {
        m_outside[n] = new QLineEdit(this);
        m_outside[n]->setObjectName(QString("OutsideNumber%1").arg(n + 1));
        // No length limit on the edit: a longer number typed or pasted is
        // refused on OK with the limit instead of cut without a word.
        if (m_filled && HasDescriptor(node)) {
            // The walk moves on only when a number was read, so each field takes the next sibling
            // in turn.
            m_outside[n]->setText(PersCustServQ((*node)->GetValueAsString().str()));
            node = m_tree.GetNextSiblingItem(node);
        }
        QLineEdit* edit = m_outside[n];
        // Only the characters an outside number may hold stay, in their order.
        connect(edit, &QLineEdit::textChanged, this, [edit](const QString& text) {
            const QString filtered = PersCustServQ(FilterOutsideNumber(text.toStdString()));
            // Also ends the recursion: the setText below fires textChanged again, and that second
            // pass finds nothing left to drop.
            if (filtered == text) return;
            // Moves the cursor back by the number of characters dropped. If one of four is dropped
            // with the cursor at 3, it ends at 3 - (4 - 3) = 2; max keeps it from going below 0.
            const int cursor = edit->cursorPosition() - (text.size() - filtered.size());
            edit->setText(filtered);
            edit->setCursorPosition(std::max(0, cursor));
        });
        auto* label = new QLabel(QStringLiteral("Outside number #%1:").arg(n + 1), this);
        ::text::SetControlId(label, 6067 + n);
        numbers->addRow(label, m_outside[n]);
    }
    m_noInput = new QComboBox(this);
    m_noInput->setObjectName("NoInputOperation");
    if (m_filled && HasDescriptor(node)) {
        // The entries are added in the order of the options, so the index in the box is the option
        // number that accept writes back.
        for (int i = 0; i < (*node)->GetEnumCount(); ++i)
            m_noInput->addItem(PersCustServQ((*node)->GetEnumAsStringAt(i).str()));
        const int selected = (*node)->GetSelectedEnum();
        // A selection out of range leaves the box on its first entry.
        if (selected >= 0 && selected < m_noInput->count()) m_noInput->setCurrentIndex(selected);
    }
    auto* noInputLabel = new QLabel(QStringLiteral("No DTMF input operation:"), this);
    ::text::SetControlId(noInputLabel, 6071);
    numbers->addRow(noInputLabel, m_noInput);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(PersCustServQ(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)->setText(PersCustServQ(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    connect(buttons, &QDialogButtonBox::accepted, this, &PersCustServDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &PersCustServDialog::reject);
    // Help and F1 open the dialog's page (its help id is its template's).
    setProperty(radurad::kHelpIdProperty, 233u);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ::text::SetControlId(help, 57670);
    help->setObjectName("Help");
    // Keeps Enter in one of the fields from pressing Help.
    help->setAutoDefault(false);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (!radurad::OpenWindowHelp(*this, false)) m_boxes->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(numbers);
    layout->addWidget(buttons);
    ::text::TranslateDialog(this, kPersCustServSection);
    resize(480, 520);
    // Comes after the resize, so that the columns are fitted to the dialog's starting size.
    m_view->FitColumnsToWidth();
}

// Grid and view are children, deleted only by the QWidget destructor when this class's members are
// already gone. The open editor is dropped, the view detached and both handlers cleared first, so
// that nothing calls back into the dialog by then.
PersCustServDialog::~PersCustServDialog() {
    m_view->EndEdit(false);
    m_view->setModel(nullptr);
    m_grid->SetNotifyHandler({});
    m_grid->SetNodeResolver({});
}

CParametersNode* PersCustServDialog::Resolve(const std::string& path) const {
    // An empty path means a cell without a node.
    return path.empty() ? nullptr : m_tree.GetParameterNodeByID(path.c_str());
}

controls::NotifyAnswer PersCustServDialog::OnGridNotify(controls::CParametersCtrlNotify& n) {
    // Only a choice in the operation column matters here. Every path returns nullopt; the handler
    // adjusts the value cell and gives no answer of its own.
    if (n.kind != controls::kNotifyComboSelect || n.column != kOperationColumn) return std::nullopt;
    // The chosen operation's text against the texts of the operations that
    // take a value (the key node's own choices, in the current language).
    CParametersNode* key = m_grid->GetCellNode(n.row, kOperationColumn);
    if (!HasDescriptor(key)) return std::nullopt;
    // The notification is compared by text, so the option number is found by going through the
    // key's own choices; it stays false if no option that takes a value has this text.
    bool takesValue = false;
    for (int option = 0; option < (*key)->GetEnumCount(); ++option)
        if (OperationTakesValue(option) && (*key)->GetEnumAsStringAt(option).str() == n.text) takesValue = true;
    const uint16_t flags = m_grid->GetCellFlags(n.row, kValueColumn);
    if (!takesValue) {
        // The old value is emptied, so that a value meant for the former operation does not stay
        // behind in a locked cell.
        m_grid->SetCellValueText(n.row, kValueColumn, {});
        if (!(flags & controls::GCF_READONLY))
            m_grid->SetCellFlags(n.row, kValueColumn, flags | controls::GCF_READONLY);
    } else if (flags & controls::GCF_READONLY) {
        // Clears the read-only bit alone and leaves the cell's other flags as they are.
        m_grid->SetCellFlags(n.row, kValueColumn, flags & ~controls::GCF_READONLY);
    }
    return std::nullopt;
}

void PersCustServDialog::accept() {
    // The open cell editor is closed with its text kept first, as the checks below read the cells;
    // if it cannot be closed, the dialog stays open.
    if (!m_filled || !m_view->EndEdit(true)) return;
    // The outside numbers are read first: one longer than the unit keeps is
    // refused with the limit, the focus on it.
    for (QLineEdit* edit : m_outside) {
        // Made anew for each field, so a failure is always that of the field at hand.
        controls::DataExchange dx;
        controls::DDV_TranslatedMaxChars(dx, edit->text().toStdString(), kMaxOutsideNumberChars);
        if (!dx.failed) continue;
        m_boxes->Show(dx.message, radurad::mb::kOk);
        edit->setFocus();
        return;
    }
    // The rows in order: the first value its operation refuses keeps the
    // dialog open on that value's editor.
    for (int row = 0; row < m_grid->GetItemCount(); ++row) {
        CParametersNode* key = m_grid->GetCellNode(row, kOperationColumn, true);
        const int operation = HasDescriptor(key) ? (*key)->GetSelectedEnum() : -1;
        if (auto refusal = CheckKeyValue(operation, m_grid->GetCellText(row, kValueColumn))) {
            m_boxes->Show(*refusal, radurad::mb::kOk);
            // Columns are converted from model to display numbering, which both calls here take.
            m_grid->SetCurrentCell(row, m_grid->DisplayColumnOfModel(kValueColumn), true);
            m_view->BeginEdit(row, m_grid->DisplayColumnOfModel(kValueColumn));
            return;
        }
    }
    // Comes only after every number and row has passed, so a refusal above leaves the grid's
    // changes uncommitted.
    m_grid->CommitAll();
    // The paths count from 1 and the fields from 0: "IDPersCustService|IDOutNo1" takes
    // m_outside[0].
    for (int n = 1; n <= 4; ++n) {
        const std::string path = "IDPersCustService|IDOutNo" + std::to_string(n);
        CParameterDescriptor* d = m_tree.GetParameterDescriptorByID(path.c_str());
        if (!d) return;
        d->SetValue(m_outside[n - 1]->text().toStdString());
    }
    CParameterDescriptor* noInput = m_tree.GetParameterDescriptorByID("IDPersCustService|IDNoDTMFInOp");
    // Is -1 while the box is empty, which happens when the constructor found no descriptor for it.
    const int selected = m_noInput->currentIndex();
    if (!noInput || selected < 0 || selected >= noInput->GetEnumCount()) return;
    noInput->SetSelectedEnum(selected, true);
    QDialog::accept();
}

bool EditPersonalCustomService(QWidget* parent, _MailboxParams& mailbox, radurad::MessageBoxService* boxes) {
    // The dialog gets a copy of tree 2, so Cancel needs no undo.
    PersCustServDialog dialog(mailbox.tree[2], boxes, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The whole tree is replaced, not just the changed values.
    mailbox.tree[2] = dialog.Tree();
    return true;
}

}  // namespace mailboxes
