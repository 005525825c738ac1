// The ports dialog: the 24 voice ports with check boxes and, beside them,
// the line parameters of the selected port. On OK the checked ports take
// the parameters shown; every other port keeps what was edited in its own
// tree.
#pragma once

#include "outside/templates/paramtree.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QListWidget;

namespace radurad {
class CRaduradDoc;
}

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace ports {

class PortsDialog : public QDialog {
    Q_OBJECT
public:
    // Takes the port trees to edit (TakePortTrees).
    PortsDialog(std::vector<std::unique_ptr<CParametersTree>> trees, std::function<void(const std::string&)> message,
                QWidget* parent = nullptr);

    QListWidget* portList() const { return m_list; }
    controls::CParametersTreeCtrl* tree() const { return m_tree; }
    controls::CParametersTreeModel* treeModel() const { return m_model; }
    void CheckAll(bool check);

    // After OK: the tree shown at OK, the checked ports and every port's tree.
    const CParametersTree& Shown() const { return m_shown; }
    const std::vector<int>& Chosen() const { return m_chosen; }
    const std::vector<std::unique_ptr<CParametersTree>>& Trees() const { return m_trees; }

    void accept() override;

private:
    bool StoreShown();
    void Show(int row);

    std::vector<std::unique_ptr<CParametersTree>> m_trees;
    std::function<void(const std::string&)> m_message;
    QListWidget* m_list;
    controls::CParametersTreeModel* m_model;
    controls::CParametersTreeCtrl* m_tree;
    CParametersTree m_shown;
    std::vector<int> m_chosen;
    int m_current = -1;
};

// Edits the ports of a hardware-settings tree; true when ports changed.
bool RunPortsDialog(CParametersTree& hardware, std::function<void(const std::string&)> message, QWidget* parent);
// The same on the document's hardware settings, which are then marked
// changed (table group 5).
bool RunPortsDialog(radurad::CRaduradDoc& doc, QWidget* parent);

}  // namespace ports
