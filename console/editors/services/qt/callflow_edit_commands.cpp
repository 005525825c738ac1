#include "console/editors/services/qt/callflow_edit_commands.h"

#include <QWidget>

#include "console/editors/services/qt/callflow_tab.h"
#include "console/shell/command_table.h"
#include "console/shell/commands.h"
#include "console/shell/view_logic.h"

namespace services {

// A tab that is visible but not yet loaded counts as not shown.
CTabCustomServicePage* ShownCustomServiceTab(radurad::CRaduradView& view) {
    auto* page = dynamic_cast<QWidget*>(view.GetCurrentTabPage());
    if (!page) return nullptr;
    auto* tab = qobject_cast<CTabCustomServicePage*>(page);
    if (!tab) {
        // The service settings page holds the tab among its sub-tabs; only
        // the selected sub-tab is visible.
        for (CTabCustomServicePage* child : page->findChildren<CTabCustomServicePage*>())
            if (child->isVisible()) tab = child;
    }
    // The visibility test is repeated because a page that is itself the tab gets here without one.
    return tab && tab->isVisible() && tab->Loaded() ? tab : nullptr;
}

std::optional<bool> CustomServiceEditCommand(radurad::CRaduradView& view, uint32_t id, bool run) {
    namespace cmd = radurad::cmd;
    // The Edit menu copies, cuts and pastes on the tab; selecting all and
    // deleting are the canvas's own keys.
    if (id != cmd::kEditCut && id != cmd::kEditCopy && id != cmd::kEditPaste) return std::nullopt;
    CTabCustomServicePage* tab = ShownCustomServiceTab(view);
    if (!tab) return std::nullopt;
    const bool enabled = id == cmd::kEditPaste ? tab->CanPaste() : tab->CanCopy();
    if (!run || !enabled) return enabled;
    if (id == cmd::kEditCut)
        tab->Cut();
    else if (id == cmd::kEditCopy)
        tab->Copy();
    else
        tab->Paste();
    return true;
}

void RegisterCallFlowEditCommands() {
    // The flag lets callers call this more than once; without it the handler would be added again
    // each time.
    static bool registered = false;
    if (registered) return;
    registered = true;
    radurad::AddPageEditHandler(&CustomServiceEditCommand);
}

}  // namespace services
