/*
 * Puts the tree control on top of the page logic and lends the logic what needs a window: ending
 * an edit, filling the tree and choosing ports. The three are set as callbacks in the constructor,
 * after the control exists. The port dialog works on trees taken from a copy of the model, so its
 * values reach the page only through the logic, after OK.
 */
#include "console/editors/hardware/qt/hardware_page_widget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/raduraddoc.h"
#include "console/editors/ports/ports_edit.h"
#include "console/editors/ports/qt/ports_dialog.h"
#include "console/common/message_box.h"
#include "console/common/messages.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"
#include "console/text/translate.h"

namespace hardware {

HardwarePageWidget::HardwarePageWidget(std::unique_ptr<CTabHWSettingPage> logic, QWidget* parent)
    : radurad::TabPageOf<CTabHWSettingPage>(std::move(logic), parent) {
    setObjectName("IDD_TAB_HWSETTING");
    m_tree = new controls::CParametersTreeCtrl(this);
    m_tree->setObjectName("HardwareTree");
    // The accessor is called through this because the constructor's parameter has the same name
    // and has already been moved into the base class.
    m_tree->setModel(&this->logic().Model());
    m_tree->setColumnWidth(0, 190);
    m_tree->setColumnWidth(1, 155);
    body()->addWidget(m_tree, 1);
    // The callbacks capture the widget, so the logic may call them only while the widget and its
    // tree control exist.
    this->logic().endEdit = [this](bool store) { return m_tree->EndEdit(store); };
    // About 700 items: filled through the control, which shows its progress window.
    this->logic().fillTree = [this](const CParametersTree* tree) { return m_tree->SetParametersTree(tree); };
    this->logic().editPorts = [this](CParametersTree& portTree, std::vector<int>& chosen) {
        return EditPorts(portTree, chosen);
    };
}

bool HardwarePageWidget::EditPorts(CParametersTree& portTree, std::vector<int>& chosen) {
    CTabHWSettingPage& page = logic();
    // Taken from the model, not from the document, so the dialog starts with edits that are not
    // applied yet.
    const std::unique_ptr<CParametersTree> shown = page.Model().GetParametersTree();
    if (!shown) return false;
    std::vector<std::unique_ptr<CParametersTree>> trees = ports::TakePortTrees(*shown);
    if (trees.empty()) return false;
    radurad::MessageBoxService* boxes = page.Boxes();
    ports::PortsDialog dialog(
        std::move(trees),
        [boxes](const std::string& text) {
            if (boxes) boxes->Show(text, radurad::mb::kOk);
        },
        this);
    // On Cancel neither output has been written, and the caller stops on the false result.
    if (dialog.exec() != QDialog::Accepted) return false;
    // Only the ports chosen change: what was tried in the other ports' trees
    // stays in the dialog.
    ports::CopyPortValues(dialog.Shown(), portTree);
    chosen = dialog.Chosen();
    return true;
}

void RegisterHardwarePages() {
    radurad::RegisterTabPage(kHardwarePageId,
                             [](radurad::ViewWidget& view, int32_t, const QString& caption,
                                QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
                                 // Page 5 is made only for a CRaduradDoc; for another document the
                                 // maker returns null. The page keeps a reference to the document,
                                 // not a share of its ownership, so the document must outlive the
                                 // page.
                                 auto* doc = dynamic_cast<radurad::CRaduradDoc*>(view.documentPtr().get());
                                 if (!doc) return nullptr;
                                 auto page = std::make_unique<HardwarePageWidget>(
                                     std::make_unique<CTabHWSettingPage>(MakeDocumentAccess(*doc), view.messages()),
                                     parent);
                                 page->SetDescription(caption);
                                 return page;
                             });
}

}  // namespace hardware
