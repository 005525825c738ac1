#include "console/editors/settingspages/qt/tree_edit_dialog.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "console/shell/app_commands.h"
#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/schema/validate_params.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/common/qt/dialog_placement.h"
#include "console/common/shell_text.h"
#include "console/shell/help_topics.h"
#include "console/shell/qt/window_help.h"
#include "console/text/qt/qt_translate.h"

namespace settingspages {

TreeEditDialog::TreeEditDialog(const CParametersTree& tree, const QString& caption, Check check,
                               radurad::MessageBoxService* messages, QWidget* parent)
    : QDialog(parent),
      m_tree(new controls::CParametersTreeCtrl(this)),
      m_check(std::move(check)),
      m_messages(messages),
      m_result(std::make_unique<CParametersTree>(tree)) {
    setObjectName("TreeEditDialog");
    auto* model = new controls::CParametersTreeModel(m_tree);
    model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        if (n.kind != controls::kNotifyValidate || m_mask == 0) return std::nullopt;
        if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, m_mask)) return r->text;
        return std::nullopt;
    });
    m_tree->setModel(model);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDOK")));
    buttons->button(QDialogButtonBox::Cancel)
        ->setText(QString::fromStdString(radurad::TS("DIALOGS.MessageBox", "IDCANCEL")));
    ::text::SetControlId(buttons->button(QDialogButtonBox::Ok), 1);
    ::text::SetControlId(buttons->button(QDialogButtonBox::Cancel), 2);
    QPushButton* help = buttons->addButton(QStringLiteral("Help"), QDialogButtonBox::HelpRole);
    ::text::SetControlId(help, 57670);
    help->setObjectName("Help");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &TreeEditDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TreeEditDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        // No page named: the help's start page.
        if (!radurad::OpenHelpTopic(m_helpPath.empty() ? std::string("pg50_200.htm") : m_helpPath) && m_messages)
            m_messages->Show(radurad::HelpFailureText(), radurad::mb::kOk);
    });
    // Every tree edited in this dialog shares one remembered size.
    radurad::RememberDialogPlacement(this, QStringLiteral("EditParametersWnd"), "Settings");
    m_tree->SetParametersTree(m_result.get());
    m_tree->expandAll();
    resize(520, 420);
    // The caption and buttons from the dialog's section; a caller's caption
    // replaces the section's.
    ::text::TranslateDialogResource(this, "IDD_EDIT_PARAMETERS");
    if (!caption.isEmpty()) setWindowTitle(caption);
}

// The path is kept twice: the member serves the Help button's handler, and the window property
// lets code outside this class find the topic.
void TreeEditDialog::SetHelpPath(const std::string& path) {
    m_helpPath = path;
    setProperty(radurad::kHelpTopicProperty, QString::fromStdString(path));
}

TreeEditDialog::~TreeEditDialog() = default;

// The inner index is the root item and the outer one its child at that position, so 0 sets the
// first child's value. Returns false when there is no such child or the model refuses the text.
bool TreeEditDialog::SetRootChildValue(int index, const std::string& text) {
    controls::CParametersTreeModel* model = m_tree->TreeModel();
    const QModelIndex item = model->index(index, controls::CParametersTreeModel::kValueColumn, model->index(0, 0));
    return item.isValid() && model->setData(item, QString::fromStdString(text));
}

// Every early return skips QDialog::accept, which keeps the dialog open and m_result as it was.
void TreeEditDialog::accept() {
    // The open editor must be closed first, or the value still being typed would be missing from
    // the tree checked below.
    if (!m_tree->EndEdit(true)) return;
    std::unique_ptr<CParametersTree> edited = m_tree->TreeModel()->GetParametersTree();
    if (!edited) return;
    if (m_check) {
        const std::string refusal = m_check(*edited);
        if (!refusal.empty()) {
            if (m_messages) m_messages->Show(refusal, radurad::mb::kOk);
            return;
        }
    }
    // The entry checks; a refusal without text (a tree without the nodes
    // checked) keeps the dialog open silently.
    std::optional<std::string> refusal;
    if (m_holiday) refusal = mailboxes::CheckHolidayEntry(*edited);
    // Skipped when the holiday check has already refused, so the user sees at most one message.
    if (!refusal && m_routing) refusal = mailboxes::CheckRoutingEntry(*edited, *m_routing);
    if (refusal) {
        if (!refusal->empty() && m_messages) m_messages->Show(*refusal, radurad::mb::kOk);
        return;
    }
    // Replaced before the dialog closes, so a caller that returns from exec finds the edited tree
    // in Result().
    m_result = std::move(edited);
    QDialog::accept();
}

}  // namespace settingspages
