// The ports dialog: the 24 voice ports with check boxes and, beside them,
// the line parameters of the selected port. Each port's tree keeps its
// edits while the user moves between ports; on OK the checked ports take the
// parameters shown, and every other port keeps its values.
#pragma once

#include "outside/templates/paramtree.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QStandardItemModel;

namespace radurad {
class CRaduradDoc;
}

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
class CScrollAwareListCtrl;
}  // namespace controls

namespace ports {

class PortsDialog : public QDialog {
    Q_OBJECT
public:
    // Takes the port trees to edit (TakePortTrees).
    PortsDialog(std::vector<std::unique_ptr<CParametersTree>> trees, std::function<void(const std::string&)> message,
                QWidget* parent = nullptr);

    // The ports with their check boxes; a right click on its scroll bars shows no menu.
    controls::CScrollAwareListCtrl* portList() const { return m_list; }
    int PortCount() const;
    bool IsPortChecked(int row) const;
    void SetPortChecked(int row, bool check);
    // The port whose values are shown; -1 before any.
    int CurrentPort() const;
    void SetCurrentPort(int row);
    controls::CParametersTreeCtrl* tree() const { return m_tree; }
    controls::CParametersTreeModel* treeModel() const { return m_model; }
    void CheckAll(bool check);

    // After OK: the tree shown at OK, the checked ports and every port's tree.
    const CParametersTree& Shown() const { return m_shown; }
    const std::vector<int>& Chosen() const { return m_chosen; }
    const std::vector<std::unique_ptr<CParametersTree>>& Trees() const { return m_trees; }

    void accept() override;

protected:
    // A press or double click on the port list while the tree holds a value
    // the validator refuses is dropped: the user stays on that port. The
    // refusal may come first, when the press takes the focus from the editor.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool StoreShown();
    void Show(int row);

    std::vector<std::unique_ptr<CParametersTree>> m_trees;
    std::function<void(const std::string&)> m_message;
    QStandardItemModel* m_ports;
    controls::CScrollAwareListCtrl* m_list;
    controls::CParametersTreeModel* m_model;
    controls::CParametersTreeCtrl* m_tree;
    CParametersTree m_shown;
    std::vector<int> m_chosen;
    int m_current = -1;
    // A value was refused while a mouse button was down: the press that took
    // the focus from the tree's editor (on the port list) is dropped.
    bool m_refusedOnPress = false;
};

// Edits the ports of a hardware-settings tree; true when ports changed.
bool RunPortsDialog(CParametersTree& hardware, std::function<void(const std::string&)> message, QWidget* parent);
// The same on the document's hardware settings, which are then marked
// changed (table group 5).
bool RunPortsDialog(radurad::CRaduradDoc& doc, QWidget* parent);

}  // namespace ports
