/*
 * Routes the Edit menu commands to the call-flow canvas tab. One handler answers both whether a
 * command is enabled and the request to run it, so a command runs after the very check that
 * enables it. The tab is looked up afresh at each call and nothing about it is kept between calls.
 */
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
    if (id != cmd::kEditCut && id != cmd::kEditCopy && id != cmd::kEditPaste && id != cmd::kEditDelete &&
        id != cmd::kEditSelectAll)
        return std::nullopt;
    CTabCustomServicePage* tab = ShownCustomServiceTab(view);
    if (!tab) return std::nullopt;
    bool enabled = false;
    switch (id) {
        case cmd::kEditCut:
        case cmd::kEditCopy:
        case cmd::kEditDelete:
            // Cut and Delete need what Copy needs, so the three are enabled together.
            enabled = tab->CanCopy();
            break;
        case cmd::kEditPaste:
            enabled = tab->CanPaste();
            break;
        default:
            enabled = tab->CanSelectAll();
            break;
    }
    // A disabled command asked to run returns false and leaves the tab untouched.
    if (!run || !enabled) return enabled;
    switch (id) {
        case cmd::kEditCut:
            tab->Cut();
            break;
        case cmd::kEditCopy:
            tab->Copy();
            break;
        case cmd::kEditPaste:
            tab->Paste();
            break;
        case cmd::kEditDelete:
            tab->Delete();
            break;
        default:
            tab->SelectAll();
            break;
    }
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
