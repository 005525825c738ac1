/*
 * Shows the security settings as an editable tree over the page logic's own copy and turns the
 * tree's events into calls on that logic. The tree is filled once from Edited(), and
 * TakeControlState writes its items back there. Saving and applying first end a cell edit that is
 * still open and stop when that fails. A link click on a password item runs the mailbox password
 * dialog and stores the accepted password through the logic.
 */
#include "console/editors/system/qt/security_page_widget.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/mailboxes/qt/mailbox_password_dialog.h"
#include "console/schema/validate_params.h"
#include "console/text/text_lookup.h"

#include <QVBoxLayout>

namespace syspages {

SecurityPageWidget::SecurityPageWidget(std::unique_ptr<CTabSystemSecurityPage> owned, QWidget* parent)
    : TabPageOf(std::move(owned), parent) {
    setObjectName("securityPage");
    SetDescription(QString::fromStdString(text::GetTranslatedText("IDSecurityPageTitle")));
    m_model = new controls::CParametersTreeModel(this);
    m_tree = new controls::CParametersTreeCtrl;
    m_tree->setObjectName("securityTree");
    m_tree->setModel(m_model);
    body()->addWidget(m_tree, 1);
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        switch (n.kind) {
            case controls::kNotifyValueChanging:
                logic().MarkChanged();
                return std::nullopt;
            case controls::kNotifyValidate: {
                // The validator keeps an owner between calls, so it is pointed at this document's
                // mailboxes before each check. With no document the owner stays as it was.
                if (radurad::CRaduradDoc* doc = logic().Document())
                    GetValidateParams().SetOwner(&doc->Groups().Mailboxes());
                if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SECURITY))
                    return r->text;
                return std::nullopt;
            }
            case controls::kNotifyLinkClick:
                ChangePassword(m_model->FindItemByNode(n.node));
                return std::nullopt;
            default:
                return std::nullopt;
        }
    });
}

void SecurityPageWidget::ShowLogicState() {
    // Filling only an empty model keeps a later call from overwriting what the user has already
    // changed in the tree.
    if (m_model->ItemCount() > 0 || !logic().Loaded()) return;
    m_tree->SetParametersTree(&logic().Edited());
    m_tree->expandAll();
}

void SecurityPageWidget::TakeControlState() {
    // While nothing has been shown, Edited() is left alone, so an unfilled tree cannot replace the
    // loaded settings.
    if (m_model->ItemCount() > 0) m_model->GetParametersTree(QModelIndex(), logic().Edited());
}

bool SecurityPageWidget::SavePageData() {
    if (!m_tree->EndEdit(true)) return false;
    return TabPageOf::SavePageData();
}

bool SecurityPageWidget::ApplyPageData() {
    if (m_model->ItemCount() > 0 && !m_tree->EndEdit(true)) return false;
    const bool ok = TabPageOf::ApplyPageData();
    // When the logic names the path it failed on, that item is selected so the user lands on it.
    if (!ok && !logic().FailingPath().empty()) {
        const QModelIndex item = m_model->FindItemByPath(logic().FailingPath());
        if (item.isValid()) m_tree->SelectNode(item);
    }
    return ok;
}

bool SecurityPageWidget::ChangePassword(const QModelIndex& item) {
    // A missing node or descriptor counts as kind 0, the same as an item that is no password, and
    // ends the call with false.
    CParametersNode* node = m_model->GetItemNode(item);
    const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
    const int kind = d ? PasswordKindOf(d->GetID()) : 0;
    if (!kind) return false;
    int minimum = 0;
    // Kind 1 keeps a minimum of 0. The others read it from column 1 of the tree, so a length
    // edited but not yet saved already counts; a missing item or text that is no number gives 0.
    if (kind != 1) {
        const QModelIndex length = m_model->FindItemByPath(kMinPasswordLengthPath);
        minimum = length.isValid() ? length.siblingAtColumn(1).data().toString().toInt() : 0;
    }
    // The mailbox password dialog in the mode of this password: its rules
    // and its question for an empty password.
    static const char* const kHelp[] = {"", "data\\19.htm#pg50_200pg-te0487", "data\\19.htm#pg50_200pg-te0490",
                                        "data\\19.htm#pg50_200pg-te0492"};
    mailboxes::CMailboxPasswordLogic rules;
    rules.mode = kind;
    rules.helpPath = kHelp[kind];
    rules.minimumLength = minimum;
    mailboxes::CMailboxPasswordDlg dialog(rules, nullptr, this);
    if (dialog.exec() != QDialog::Accepted) return false;
    return logic().StorePassword(node, dialog.password());
}

}  // namespace syspages
