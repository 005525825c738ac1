/*
 * Edits the trunk groups through one tree view and one model, although the dialog holds a separate
 * tree for each group. Choosing another group stores the shown tree into its slot and then shows
 * the chosen one; m_current is the slot the view stands for, or -1 when there is none. The caller
 * fills the trees, calls ShowFirst, runs the dialog and reads the trees back after OK.
 */
#include "console/editors/system/qt/trunk_group_dialog.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/editors/settingspages/qt/code_dialogs.h"
#include "console/editors/system/system_parameter_page.h"
#include "console/schema/system_trees.h"
#include "console/schema/validate_params.h"
#include "console/text/text_format.h"
#include "console/text/text_lookup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace syspages {

TrunkGroupDialog::TrunkGroupDialog(QWidget* parent, radurad::MessageBoxService* messages)
    : QDialog(parent), m_messages(messages) {
    setObjectName("trunkGroupDialog");
    setWindowTitle(QString::fromStdString(text::GetTranslatedText("IDTrunkGroupDlgTitle")));
    const CTrunkGroupTree fresh;
    for (CParametersTree& t : m_trees) t = fresh;
    m_choice = new QComboBox;
    m_choice->setObjectName("trunkGroupChoice");
    // The entries are numbered from 1 but the combo index counts from 0: the entry for group 1 has
    // index 0 and stands for m_trees[0].
    for (int i = 1; i <= kGroups; ++i)
        m_choice->addItem(QString::fromStdString(text::FormatTranslatedText("IDMessageEditTrunkGroupDlgCpp00", {i})));
    m_model = new controls::CParametersTreeModel(this);
    m_tree = new controls::CParametersTreeCtrl;
    m_tree->setObjectName("trunkGroupTree");
    m_tree->setModel(m_model);
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        if (n.kind == controls::kNotifyLinkClick) {
            // A call code item shows the call code dialog with empty entries;
            // a trunk group holds no call codes, so nothing is kept.
            const CParameterDescriptor* d = n.node ? n.node->GetParameterDescriptor() : nullptr;
            if (d && d->GetID() == kCallCodeId) {
                settingspages::CallCodeDialog dialog(_LocalAreaCodeVector{}, m_messages, this);
                dialog.exec();
            }
            return std::nullopt;
        }
        if (n.kind != controls::kNotifyValidate) return std::nullopt;
        if (schema::ValidateResult r = GetValidateParams().ValidateSystemParam(n.node, n.text)) return r->text;
        return std::nullopt;
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)
        ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdString(text::GetSectionText("DIALOGS.MessageBox", "IDCANCEL")));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_choice);
    layout->addWidget(m_tree, 1);
    layout->addWidget(buttons);
    resize(640, 360);
    // Connected after the entries were added, because the first addItem already moves the index
    // from -1 to 0 and would show a tree before the caller has filled it.
    connect(m_choice, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0 || index >= kGroups || index == m_current) return;
        StoreShown();
        Show(index);
    });
}

void TrunkGroupDialog::ShowFirst() {
    // With no current slot, the StoreShown that the index change may trigger does nothing, so the
    // trees just put in are not overwritten with what the view held.
    m_current = -1;
    m_choice->setCurrentIndex(0);
    // The combo sends no signal when its index is 0 already, so the first tree is shown directly
    // as well.
    Show(0);
}

void TrunkGroupDialog::StoreShown() {
    if (m_current < 0 || m_current >= kGroups) return;
    m_tree->EndEdit(true);
    m_model->GetParametersTree(QModelIndex(), m_trees[m_current]);
}

void TrunkGroupDialog::Show(int index) {
    m_tree->SetParametersTree(&m_trees[index]);
    m_tree->expandAll();
    m_current = index;
}

void TrunkGroupDialog::accept() {
    // An edit that cannot be ended keeps the dialog open, and nothing is stored.
    if (!m_tree->EndEdit(true)) return;
    StoreShown();
    QDialog::accept();
}

}  // namespace syspages
