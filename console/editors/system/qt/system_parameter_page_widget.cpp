#include "console/editors/system/qt/system_parameter_page_widget.h"

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/group_operations.h"
#include "console/document/raduraddoc.h"
#include "console/document/table_groups.h"
#include "console/editors/system/qt/security_page_widget.h"
#include "console/editors/system/qt/system_dialogs_qt.h"
#include "console/schema/validate_params.h"
#include "console/shell/messages.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"
#include "console/text/text_lookup.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace syspages {
namespace {

QString Tr(const char* key) {
    return QString::fromStdString(text::GetTranslatedText(key));
}

std::function<bool(SystemParameterPageWidget&, int32_t)>& LinkHandler() {
    static std::function<bool(SystemParameterPageWidget&, int32_t)> handler;
    return handler;
}

QTreeWidget* List(const char* name, const QStringList& headings) {
    auto* list = new QTreeWidget;
    list->setObjectName(name);
    list->setHeaderLabels(headings);
    list->setRootIsDecorated(true);
    list->header()->setStretchLastSection(true);
    return list;
}

void FillGroups(QTreeWidget* list, const CSystemParameters& set, bool mailbox) {
    list->clear();
    const int count = mailbox ? set.GetMailboxGroupCount() : set.GetExtensionGroupCount();
    for (int i = 0; i < count; ++i) {
        const CSystemGroup* g = mailbox ? set.GetMailboxGroup(i) : set.GetExtensionGroup(i);
        if (!g) continue;
        auto* item = new QTreeWidgetItem(list, {QString::fromLatin1(g->number), QString::fromLatin1(g->name)});
        for (int m = 0; m < g->members.GetCount(); ++m) {
            const CMemberRecord* r = g->members.GetAt(m);
            new QTreeWidgetItem(item, {QString::fromStdString(mailbox ? r->mailboxNumber : r->extension),
                                       QString::fromStdString(r->firstName + " " + r->lastName)});
        }
    }
}

}  // namespace

void SystemParameterPageWidget::SetLinkHandler(std::function<bool(SystemParameterPageWidget&, int32_t)> handler) {
    LinkHandler() = std::move(handler);
}

SystemParameterPageWidget::SystemParameterPageWidget(std::unique_ptr<CSystemParameterPage> owned, QWidget* parent)
    : TabPageOf(std::move(owned), parent) {
    setObjectName("systemParameterPage");
    SetDescription(Tr("IDSystemParameterPageTitle"));
    m_tabs = new QTabWidget;
    m_tabs->setObjectName("systemSubTabs");
    m_tabs->setTabPosition(QTabWidget::South);
    m_mailboxGroups = List("mailboxGroups", {Tr("IDSystemGroupNumber"), Tr("IDSystemGroupName")});
    m_extensionGroups = List("extensionGroups", {Tr("IDSystemGroupNumber"), Tr("IDSystemGroupName")});
    m_callerNames = List("callerNames", {Tr("IDCallerNameNumber"), Tr("IDCallerNameName")});
    m_model = new controls::CParametersTreeModel(this);
    m_tree = new controls::CParametersTreeCtrl;
    m_tree->setObjectName("systemTree");
    m_tree->setModel(m_model);
    m_tabs->addTab(m_mailboxGroups, Tr("IDTabSystemParameterPage.cpp.MailboxGroup"));
    m_tabs->addTab(m_extensionGroups, Tr("IDTabSystemParameterPage.cpp.ExtensionGroup"));
    m_tabs->addTab(m_callerNames, Tr("IDTabSystemParameterPage.cpp.SCNA"));
    m_tabs->addTab(m_tree, Tr("IDTabSystemParameterPage.cpp.Parameters"));
    body()->addWidget(m_tabs, 1);
    // A new PBX type or integration mode brings its defaults, once the value
    // is stored.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& from, const QModelIndex&) {
        CParametersNode* node = m_model->GetItemNode(from.siblingAtColumn(0));
        const CParameterDescriptor* d = node ? node->GetParameterDescriptor() : nullptr;
        if (!d || (d->GetID() != kPbxTypeId && d->GetID() != kIntegrationModeId) || m_applyingPbx) return;
        const std::string value = d->GetValueAsString().str();
        if (value == m_lastPbxValue[d->GetID() == kPbxTypeId ? 0 : 1]) return;
        m_lastPbxValue[d->GetID() == kPbxTypeId ? 0 : 1] = value;
        QTimer::singleShot(0, this, [this] { ApplyPbxChange(); });
    });
    m_model->SetNotifyHandler([this](controls::CParametersCtrlNotify& n) -> controls::NotifyAnswer {
        switch (n.kind) {
            case controls::kNotifyValueChanging:
                logic().MarkChanged(radurad::dirty4::kSystemKeys);
                return std::nullopt;
            case controls::kNotifyValidate: {
                if (radurad::CRaduradDoc* doc = logic().Document())
                    GetValidateParams().SetOwner(&doc->Groups().Mailboxes());
                if (schema::ValidateResult r = GetValidateParams().Validate(n.node, n.text, schema::VALIDATE_SYSTEM))
                    return r->text;
                return std::nullopt;
            }
            case controls::kNotifyLinkClick: {
                const CParameterDescriptor* d = n.node ? n.node->GetParameterDescriptor() : nullptr;
                if (d && LinkHandler()) LinkHandler()(*this, d->GetID());
                return std::nullopt;
            }
            default:
                return std::nullopt;
        }
    });
}

void SystemParameterPageWidget::ApplyPbxChange() {
    m_applyingPbx = true;
    CParametersTree shown;
    m_model->GetParametersTree(QModelIndex(), shown);
    const std::string failure = logic().ApplyPbxDefaults(shown);
    logic().Working().GetMainTree() = shown;
    m_tree->SetParametersTree(&logic().Working().GetMainTree());
    RememberPbxValues();
    m_applyingPbx = false;
    if (!failure.empty()) logic().ShowMessage(failure, radurad::mb::kOk);
}

void SystemParameterPageWidget::RememberPbxValues() {
    CSTR::CString pbx, mode;
    const CParametersTree& main = logic().Working().GetMainTree();
    main.GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDPBXType", pbx);
    main.GetValueAsStringByID("IDPBXParams|IDPBXEnv|IDIntegrationMode", mode);
    m_lastPbxValue[0] = pbx.str();
    m_lastPbxValue[1] = mode.str();
}

void SystemParameterPageWidget::ShowLogicState() {
    if (!logic().Loaded() || m_model->ItemCount() > 0) return;
    m_tree->SetParametersTree(&logic().Working().GetMainTree());
    RememberPbxValues();
    RefreshLists();
}

bool SystemParameterPageWidget::TwelveHourClock() const {
    const QModelIndex item = m_model->FindItemByPath("IDTimeSetting|IDSysClock|IDTimeFormat");
    return item.isValid() && item.siblingAtColumn(1).data().toString() == Tr("IDMessageTabParametersPage_02");
}

void SystemParameterPageWidget::RefreshLists() {
    const CSystemParameters& set = logic().Working();
    FillGroups(m_mailboxGroups, set, true);
    FillGroups(m_extensionGroups, set, false);
    m_callerNames->clear();
    for (int i = 0; i < set.GetCallerNameCount(); ++i)
        if (const _SysCallerNameAnnouncement* a = set.GetCallerName(i))
            new QTreeWidgetItem(m_callerNames, {QString::fromLatin1(a->number), QString::fromLatin1(a->name)});
}

void SystemParameterPageWidget::TakeControlState() {
    if (m_model->ItemCount() > 0) m_model->GetParametersTree(QModelIndex(), logic().Working().GetMainTree());
}

void SystemParameterPageWidget::ActivateSubTab(int32_t index) {
    if (index >= 0 && index < m_tabs->count()) m_tabs->setCurrentIndex(index);
    TabPageOf::ActivateSubTab(index);
}

bool SystemParameterPageWidget::SavePageData() {
    if (!m_tree->EndEdit(true)) return false;
    return TabPageOf::SavePageData();
}

bool SystemParameterPageWidget::ApplyPageData() {
    if (m_model->ItemCount() > 0 && !m_tree->EndEdit(true)) return false;
    const bool ok = TabPageOf::ApplyPageData();
    if (!ok && !logic().FailingPath().empty()) {
        m_tabs->setCurrentWidget(m_tree);
        const QModelIndex item = m_model->FindItemByPath(logic().FailingPath());
        if (item.isValid()) m_tree->SelectNode(item);
    }
    return ok;
}

void RegisterSystemPages() {
    RegisterSystemDialogs();
    radurad::RegisterTabPage(
        4,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            return std::make_unique<SystemParameterPageWidget>(std::make_unique<CSystemParameterPage>(doc), parent);
        });
    radurad::RegisterTabPage(
        7,
        [](radurad::ViewWidget& view, int32_t, const QString&, QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
            auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
            return std::make_unique<SecurityPageWidget>(std::make_unique<CSystemSecurityPage>(doc), parent);
        });
}

}  // namespace syspages
