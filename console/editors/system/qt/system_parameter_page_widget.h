// The system parameter page's widgets: four sub-tabs (mailbox groups,
// extension groups, system caller names, the parameter tree) over the page's
// working copy.
#pragma once

#include "console/editors/system/system_parameter_page.h"
#include "console/shell/qt/tab_page_adapter.h"

#include <functional>
#include <string>

class QTabWidget;
class QTreeWidget;

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace syspages {

class SystemParameterPageWidget : public radurad::TabPageOf<CSystemParameterPage> {
    Q_OBJECT
public:
    explicit SystemParameterPageWidget(std::unique_ptr<CSystemParameterPage> logic, QWidget* parent = nullptr);

    QTabWidget* subTabs() const { return m_tabs; }
    controls::CParametersTreeCtrl* tree() const { return m_tree; }
    controls::CParametersTreeModel* treeModel() const { return m_model; }
    QTreeWidget* mailboxGroups() const { return m_mailboxGroups; }
    QTreeWidget* extensionGroups() const { return m_extensionGroups; }
    QTreeWidget* callerNames() const { return m_callerNames; }

    void ActivateSubTab(int32_t index) override;
    bool SavePageData() override;
    bool ApplyPageData() override;
    // The time-format parameter shows the 12-hour clock.
    bool TwelveHourClock() const;
    // Refills the three lists from the working copy.
    void RefreshLists();

    // Click-to-edit items of the tree (the trunk groups, the unit's clock):
    // set by the dialogs' area; unset items do nothing.
    static void SetLinkHandler(std::function<bool(SystemParameterPageWidget&, int32_t nodeId)> handler);

protected:
    void ShowLogicState() override;
    void TakeControlState() override;

private:
    void ApplyPbxChange();
    void RememberPbxValues();

    QTabWidget* m_tabs;
    QTreeWidget* m_mailboxGroups;
    QTreeWidget* m_extensionGroups;
    QTreeWidget* m_callerNames;
    controls::CParametersTreeModel* m_model;
    controls::CParametersTreeCtrl* m_tree;
    bool m_applyingPbx = false;
    std::string m_lastPbxValue[2];
};

// Registers the makers of pages 4 (system parameters) and 7 (system security).
void RegisterSystemPages();

}  // namespace syspages
