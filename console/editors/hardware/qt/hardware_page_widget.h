// The hardware settings page's widget: the page title and the parameters tree
// control over the logic's working copy.
#pragma once

#include "console/editors/hardware/hardware_page.h"
#include "console/shell/qt/tab_page_adapter.h"

namespace controls {
class CParametersTreeCtrl;
}

namespace hardware {

class HardwarePageWidget : public radurad::TabPageOf<CTabHWSettingPage> {
    Q_OBJECT
public:
    HardwarePageWidget(std::unique_ptr<CTabHWSettingPage> logic, QWidget* parent = nullptr);
    controls::CParametersTreeCtrl* Tree() const { return m_tree; }

    // The port selection dialog over the values the page shows: fills the
    // port tree shown at OK and the chosen ports (0-based). The ports left
    // unchosen keep their values, whatever was edited in their trees.
    bool EditPorts(CParametersTree& portTree, std::vector<int>& chosen);

private:
    controls::CParametersTreeCtrl* m_tree;
};

// Registers the maker of page 5 with the view.
void RegisterHardwarePages();

}  // namespace hardware
