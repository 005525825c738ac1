// The console's general dialog for editing one parameter tree: the caller
// puts the tree in, sets the checks, runs it and takes the tree back after
// OK. Every committed value goes through the validator of the mask; OK runs
// the owner's check and the holiday or routing entry check when asked.
#pragma once

#include <QDialog>

#include <functional>
#include <optional>

#include "console/controls/models/params_notify.h"
#include "console/editors/mailboxes/edit_parameters.h"
#include "outside/templates/paramtree.h"

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls
namespace radurad {
class MessageBoxService;
}

namespace mailboxes {

class EditParametersDialog : public QDialog {
    Q_OBJECT
public:
    explicit EditParametersDialog(QWidget* parent = nullptr, radurad::MessageBoxService* boxes = nullptr);

    // Before exec.
    CParametersTree& Tree() { return m_tree; }
    uint32_t validationMask = 0;
    bool holidayCheck = false;
    std::optional<RoutingKind> routingCheck;
    QString caption;
    std::string helpPath;
    // The owner hears the end of initialisation, and OK with the edited tree:
    // true refuses the OK (the dialog stays open).
    std::function<void()> onInitialised;
    std::function<bool(CParametersTree&)> onOk;

    controls::CParametersTreeCtrl* treeCtrl() const { return m_view; }
    controls::CParametersTreeModel* model() const { return m_model; }

    int exec() override;
    void accept() override;

private:
    controls::NotifyAnswer OnNotify(controls::CParametersCtrlNotify& n);

    radurad::MessageBoxService* m_boxes;
    CParametersTree m_tree;
    controls::CParametersTreeModel* m_model = nullptr;
    controls::CParametersTreeCtrl* m_view = nullptr;
};

}  // namespace mailboxes
