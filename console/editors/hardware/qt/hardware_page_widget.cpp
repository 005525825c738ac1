#include "console/editors/hardware/qt/hardware_page_widget.h"

#include <QLabel>
#include <QVBoxLayout>

#include "console/controls/models/param_tree_model.h"
#include "console/controls/qt/param_tree_view.h"
#include "console/document/raduraddoc.h"
#include "console/shell/qt/page_registry.h"
#include "console/shell/qt/view_widget.h"
#include "console/text/translate.h"

namespace hardware {

HardwarePageWidget::HardwarePageWidget(std::unique_ptr<CTabHWSettingPage> logic, QWidget* parent)
    : radurad::TabPageOf<CTabHWSettingPage>(std::move(logic), parent) {
    setObjectName("IDD_TAB_HWSETTING");
    m_tree = new controls::CParametersTreeCtrl(this);
    m_tree->setObjectName("HardwareTree");
    m_tree->setModel(&this->logic().Model());
    m_tree->setColumnWidth(0, 190);
    m_tree->setColumnWidth(1, 155);
    body()->addWidget(m_tree, 1);
    this->logic().endEdit = [this](bool store) { return m_tree->EndEdit(store); };
}

void RegisterHardwarePages() {
    radurad::RegisterTabPage(kHardwarePageId,
                             [](radurad::ViewWidget& view, int32_t, const QString& caption,
                                QWidget* parent) -> std::unique_ptr<radurad::ITabPage> {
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
