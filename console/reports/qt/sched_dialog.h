// The report scheduler dialog: a modal editor of the document's report
// schedule settings tree in the console's parameters tree control. The
// caller puts the tree and a caption suffix in, runs it and, after OK, takes
// the edited tree back; Cancel leaves it as it was put in. A node that the
// control leaves to its owner (a folder) gets its value from the folder
// chooser.
#pragma once

#include "console/controls/models/params_notify.h"
#include "outside/templates/paramtree.h"

#include <QDialog>

#include <string>

namespace controls {
class CParametersTreeCtrl;
class CParametersTreeModel;
}  // namespace controls

namespace reports {

class CReportSchedulerDlg : public QDialog {
    Q_OBJECT
public:
    explicit CReportSchedulerDlg(QWidget* parent = nullptr);

    // Before exec: the tree to edit and the text after the caption.
    CParametersTree& EditedTree() { return m_tree; }
    std::string captionSuffix;

    controls::CParametersTreeCtrl* TreeCtrl() const { return m_view; }
    controls::CParametersTreeModel* Model() const { return m_model; }

    // Shows the tree and the caption (exec calls it first).
    void Initialise();
    int exec() override;
    void accept() override;
    // The folder for a node: its value preselected in the folder chooser;
    // the chosen folder becomes the node's value, a cancel changes nothing.
    void EditFolder(const QModelIndex& item);

private:
    controls::NotifyAnswer OnNotify(controls::CParametersCtrlNotify& n);

    CParametersTree m_tree;
    std::string m_folderStart;
    controls::CParametersTreeModel* m_model = nullptr;
    controls::CParametersTreeCtrl* m_view = nullptr;
};

}  // namespace reports
