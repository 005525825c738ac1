/*
 * Edits one parameter tree per port through a single tree view, then hands the values on show to
 * the checked ports. A row change runs StoreShown, which ends the open edit and writes the view's
 * model back into m_trees[m_current], before Show loads the next port's tree. accept stores the
 * same way, then collects the checked rows and a copy of the shown tree, which RunPortsDialog
 * passes to PutPortTrees. The document overload sets the shared validator's owner before the
 * dialog runs and marks the hardware group dirty after a change.
 */
#include "console/editors/ports/qt/ports_dialog.h"
#include "console/common/qt/dialog_placement.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/alt_list_view.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/controls/qt/text_controls.h"
#include "console/document/admin_sets.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/ports/ports_edit.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <QDialogButtonBox>
#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ports {
namespace {
QString PortsTr(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}
}  // namespace

PortsDialog::PortsDialog(std::vector<std::unique_ptr<CParametersTree>> trees,
                         std::function<void(const std::string&)> message, QWidget* parent)
    : QDialog(parent), m_trees(std::move(trees)), m_message(std::move(message)) {
    setObjectName("portsDialog");
    setWindowTitle(PortsTr("IDPortsDlgTitle"));
    radurad::RememberDialogPlacement(this);
    m_ports = new QStandardItemModel(this);
    // Row p stands for m_trees[p] throughout, while its caption counts from one: row 0 is
    // captioned with 1.
    for (int p = 0; p < static_cast<int>(m_trees.size()); ++p) {
        auto* item = new QStandardItem(
            QString::fromStdString(text::FormatTranslatedText("IDS_SelectPortsDlg_cpp_PNo", {p + 1})));
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        // Every port starts checked, so OK without touching the boxes applies the shown values to
        // all of them.
        item->setCheckState(Qt::Checked);
        m_ports->appendRow(item);
    }
    m_list = new controls::CScrollAwareListCtrl;
    m_list->setObjectName("portList");
    m_list->setModel(m_ports);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->horizontalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    m_model = new controls::CParametersTreeModel(this);
    m_tree = new controls::CParametersTreeCtrl;
    m_tree->setObjectName("portTree");
    m_tree->setModel(m_model);
    // A right click on the tree's scroll bars shows no menu (the port list
    // passes over right clicks on its own).
    controls::AttachNoContextMenuScrollBars(m_tree);
    // Only validate notifications are answered: a text refuses the value, std::nullopt raises no
    // objection. A refusal while a mouse button is down is remembered, because the press that took
    // the focus from the editor has yet to reach the list.
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        if (n.kind != controls::kNotifyValidate) return std::nullopt;
        if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_HARDWARE)) {
            if (QGuiApplication::mouseButtons() != Qt::NoButton) m_refusedOnPress = true;
            return r->text;
        }
        return std::nullopt;
    });
    auto* checkAll = new QPushButton(PortsTr("IDPortsDlgCheckAll"));
    checkAll->setObjectName("checkAll");
    auto* uncheckAll = new QPushButton(PortsTr("IDPortsDlgUncheckAll"));
    uncheckAll->setObjectName("uncheckAll");
    connect(checkAll, &QPushButton::clicked, this, [this] { CheckAll(true); });
    connect(uncheckAll, &QPushButton::clicked, this, [this] { CheckAll(false); });
    auto* left = new QVBoxLayout;
    left->addWidget(m_list, 1);
    left->addWidget(checkAll);
    left->addWidget(uncheckAll);
    auto* row = new QHBoxLayout;
    row->addLayout(left, 1);
    row->addWidget(m_tree, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDCANCEL")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row, 1);
    layout->addWidget(buttons);
    resize(760, 480);
    // Application filters run before an object's own, so a press on the list's viewport comes
    // through eventFilter twice unless the first pass drops it.
    m_list->viewport()->installEventFilter(this);
    // Every release ends the press a refusal belonged to.
    qApp->installEventFilter(this);
    // m_current still names the port being left while this runs, so its values are stored before
    // Show moves on.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                const int row = current.row();
                if (row == m_current) return;
                // A value the validator refuses keeps the user on its port.
                if (!StoreShown()) {
                    {
                        // Without the blocker, putting the selection back would call this handler
                        // again.
                        QSignalBlocker block(m_list->selectionModel());
                        m_list->SetCurSel(m_current, true);
                    }
                    // The view also learns of selection changes from the blocked signals, so the
                    // repaint has to be asked for.
                    m_list->viewport()->update();
                    return;
                }
                Show(row);
            });
    if (!m_trees.empty()) {
        {
            // Blocked so that the first port is loaded once, by the Show(0) below, and not by the
            // row-change handler too.
            QSignalBlocker block(m_list->selectionModel());
            m_list->SetCurSel(0, true);
        }
        Show(0);
    }
}

bool PortsDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_list->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        // The flag is read and cleared together, so one refusal drops one press. When it was set,
        // EndEdit is not called a second time for the same value.
        const bool refused = m_refusedOnPress;
        m_refusedOnPress = false;
        if (refused || !m_tree->EndEdit(true)) return true;
    } else if (event->type() == QEvent::MouseButtonRelease && watched != m_list->viewport() &&
               QApplication::activeModalWidget() == this) {
        // Not the release of a click on the refusal's own box.
        m_refusedOnPress = false;
    }
    return QDialog::eventFilter(watched, event);
}

void PortsDialog::CheckAll(bool check) {
    for (int i = 0; i < PortCount(); ++i) SetPortChecked(i, check);
}

int PortsDialog::PortCount() const {
    return m_ports->rowCount();
}

bool PortsDialog::IsPortChecked(int row) const {
    const QStandardItem* item = m_ports->item(row);
    return item && item->checkState() == Qt::Checked;
}

void PortsDialog::SetPortChecked(int row, bool check) {
    if (QStandardItem* item = m_ports->item(row)) item->setCheckState(check ? Qt::Checked : Qt::Unchecked);
}

int PortsDialog::CurrentPort() const {
    return m_list->currentIndex().row();
}

// Takes the same path as a click: the row-change handler stores the old port first, and a refused
// value puts the selection back.
void PortsDialog::SetCurrentPort(int row) {
    m_list->SetCurSel(row, true);
}

// False means the open edit was refused and nothing was written. Before any port is shown
// m_current is -1, so there is nothing to store and the answer is true.
bool PortsDialog::StoreShown() {
    if (!m_tree->EndEdit(true)) return false;
    if (m_current >= 0 && m_current < static_cast<int>(m_trees.size()))
        m_model->GetParametersTree(QModelIndex(), *m_trees[m_current]);
    return true;
}

// Call StoreShown first, since this replaces what the view holds. m_current moves only together
// with the tree, which keeps the next store on the right port; a row out of range, such as -1 for
// no selection, changes neither.
void PortsDialog::Show(int row) {
    if (row < 0 || row >= static_cast<int>(m_trees.size())) return;
    m_tree->SetParametersTree(m_trees[row].get());
    m_tree->expandAll();
    m_current = row;
}

// Returning before QDialog::accept leaves the dialog open, both for a refused value and for no
// checked port.
void PortsDialog::accept() {
    if (!StoreShown()) return;
    // An earlier OK may have ended with the message below, so the list is built afresh. Rows 0 and
    // 2 checked give {0, 2}.
    m_chosen.clear();
    for (int i = 0; i < PortCount(); ++i)
        if (IsPortChecked(i)) m_chosen.push_back(i);
    if (m_chosen.empty()) {
        if (m_message) m_message(text::GetTranslatedText("IDMsgSelectPortsDlg_cpp1"));
        return;
    }
    m_model->GetParametersTree(QModelIndex(), m_shown);
    QDialog::accept();
}

bool RunPortsDialog(CParametersTree& hardware, std::function<void(const std::string&)> message, QWidget* parent) {
    std::vector<std::unique_ptr<CParametersTree>> trees = TakePortTrees(hardware);
    if (trees.empty()) return false;
    PortsDialog dialog(std::move(trees), message, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    bool ok = true;
    // Reached only after OK. It gets the tree shown at OK and the checked rows; the separate trees
    // in m_trees are not passed on.
    const std::vector<int> changed = PutPortTrees(hardware, dialog.Shown(), dialog.Chosen(), &ok);
    return !changed.empty();
}

bool RunPortsDialog(radurad::CRaduradDoc& doc, QWidget* parent) {
    CParametersTree* hardware = doc.Sets().Decoded() ? doc.Sets().Hardware() : nullptr;
    if (!hardware) return false;
    // The dialog's validate handler uses this same shared validator, so the owner must be set
    // before the dialog opens.
    GetValidateParams().SetOwner(&doc.Groups().Mailboxes());
    auto message = [&doc](const std::string& text) {
        if (radurad::MessageBoxService* boxes = doc.Services().messageBox) boxes->Show(text, radurad::mb::kOk);
    };
    // Cancel and an OK that changed no port both end here, leaving the document unmarked.
    if (!RunPortsDialog(*hardware, message, parent)) return false;
    doc.SetModifiedFlag(true);
    doc.SetGroupDirty(radurad::group::kHardware, 1);
    return true;
}

}  // namespace ports
