// The trunk-group dialog: the 64 trunk groups of the system parameters, one
// shown at a time (chosen in a combo box) in a parameters tree. It works on
// copies; the caller takes them back on OK.
#pragma once

#include "outside/templates/paramtree.h"

#include <QDialog>

#include <array>

class QComboBox;

namespace radurad {
class MessageBoxService;
}
namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace syspages {

class TrunkGroupDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kGroups = 64;
    // messages: where the dialogs it opens show their refusals.
    explicit TrunkGroupDialog(QWidget* parent = nullptr, radurad::MessageBoxService* messages = nullptr);

    CParametersTree& Tree(int index) { return m_trees[index]; }
    QComboBox* groupChoice() const { return m_choice; }
    controls::CParametersTreeCtrl* tree() const { return m_tree; }
    controls::CParametersTreeModel* treeModel() const { return m_model; }
    // Shows the trees the caller put in (call before exec).
    void ShowFirst();

    void accept() override;

private:
    void StoreShown();
    void Show(int index);

    std::array<CParametersTree, kGroups> m_trees;
    QComboBox* m_choice;
    controls::CParametersTreeModel* m_model;
    controls::CParametersTreeCtrl* m_tree;
    int m_current = -1;
    radurad::MessageBoxService* m_messages;
};

}  // namespace syspages
