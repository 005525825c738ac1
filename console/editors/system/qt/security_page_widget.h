// The system security page's widgets: the security tree; a click on a
// password item opens the password dialog.
#pragma once

#include "console/editors/system/security_page.h"
#include "console/shell/qt/tab_page_adapter.h"

#include <functional>

class QModelIndex;

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace syspages {

class SecurityPageWidget : public radurad::TabPageOf<CTabSystemSecurityPage> {
    Q_OBJECT
public:
    explicit SecurityPageWidget(std::unique_ptr<CTabSystemSecurityPage> logic, QWidget* parent = nullptr);

    controls::CParametersTreeCtrl* tree() const { return m_tree; }
    controls::CParametersTreeModel* treeModel() const { return m_model; }
    // Opens the password dialog for a password item; true when a new
    // password was stored.
    bool ChangePassword(const QModelIndex& item);

    bool SavePageData() override;
    bool ApplyPageData() override;

protected:
    void ShowLogicState() override;
    void TakeControlState() override;

private:
    controls::CParametersTreeModel* m_model;
    controls::CParametersTreeCtrl* m_tree;
};

}  // namespace syspages
