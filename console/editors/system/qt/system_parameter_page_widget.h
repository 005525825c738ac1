// The system parameter page's widgets: four sub-tabs (mailbox groups,
// extension groups, system caller names, the parameter tree with its hint
// line) over the page's working copy.
#pragma once

#include "console/editors/groups/qt/group_tabs.h"
#include "console/editors/system/system_parameter_page.h"
#include "console/shell/qt/tab_page_adapter.h"

#include <functional>
#include <string>

namespace controls {
class CHyperLink;
}
namespace radurad {
class CRaduradView;
class ViewWidget;
}  // namespace radurad
namespace radurad::controls {
class CSECTabCtrl;
}

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace syspages {

class SystemParameterPageWidget : public radurad::TabPageOf<CTabSystemParameterPage> {
    Q_OBJECT
public:
    explicit SystemParameterPageWidget(std::unique_ptr<CTabSystemParameterPage> logic, QWidget* parent = nullptr);

    // The group and parameter pages, tabs under them.
    radurad::controls::CSECTabCtrl* subTabs() const { return m_tabs; }
    controls::CParametersTreeCtrl* tree() const { return m_tree; }
    controls::CParametersTreeModel* treeModel() const { return m_model; }
    // The group tabs (made when the page first shows its working copy).
    const groups::GroupTabs& groupTabs() const { return m_groupTabs; }
    controls::CHyperLink* hint() const { return m_hint; }
    // The view whose pages a PBX change reaches and to which the hint links.
    void SetView(radurad::ViewWidget* view);
    void SetViewLogic(radurad::CRaduradView* view);
    // Hosted on its own (the PBX environment of a class of service): only
    // the parameter tree, without the group tabs and without the hint line.
    // Before the first show.
    void SetSinglePage();

    void ActivateSubTab(int32_t index) override;
    int32_t ActiveSubTab() const override;
    bool SavePageData() override;
    bool ApplyPageData() override;
    // The time-format parameter shows the 12-hour clock.
    bool TwelveHourClock() const;
    // The hint's link: the page that edits what the selected item names.
    void FollowHint();
    // The id of the parent of the item last clicked to edit (0: none).
    int32_t LinkParentId() const { return m_linkParentId; }

    // Click-to-edit items of the tree (the trunk groups, the unit's clock):
    // set by the dialogs' area; unset items do nothing.
    static void SetLinkHandler(std::function<bool(SystemParameterPageWidget&, int32_t nodeId)> handler);

protected:
    void ShowLogicState() override;
    void TakeControlState() override;
    // Mailboxes were deleted: the mailbox groups lose those members.
    void OnLogicNotified(int32_t code, uint32_t data) override;

private:
    void ApplyPbxChange(int32_t nodeId, const std::string& previous);
    void RememberPbxValues();
    void ShowHint(const CParametersNode* node);
    bool MarkOpenPage(int32_t id, uint32_t mark, CTabSystemParameterPage::PageMark what);
    // Another page edited a subtree of the document's system parameters: the
    // tree shows it again (616: the whole tree).
    void TakeEditedSubtree(int32_t nodeId);
    bool LabelFaxManagerItem(const QModelIndex& item);

    radurad::controls::CSECTabCtrl* m_tabs;
    groups::GroupTabs m_groupTabs;
    controls::CHyperLink* m_hint;
    int32_t m_hintPage = -1;
    int32_t m_linkParentId = 0;
    radurad::CRaduradView* m_view = nullptr;
    bool m_singlePage = false;
    controls::CParametersTreeModel* m_model;
    controls::CParametersTreeCtrl* m_tree;
    bool m_applyingPbx = false;
    std::string m_lastPbxValue[2];
};

// The PBX environment page on its own in a modal dialog (captioned as a class
// of service's PBX environment) over `edited`, a copy of the document's
// system parameters that takes the edits on OK. False on cancel.
bool RunPbxParametersDialog(QWidget* parent, radurad::CRaduradDoc& doc, CSystemParameters& edited);

// Registers the makers of pages 4 (system parameters) and 7 (system security).
void RegisterSystemPages();

}  // namespace syspages
