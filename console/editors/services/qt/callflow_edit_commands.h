// The Edit menu on the custom-service tab: Cut, Copy, Paste, Delete and
// Select all act on the call-flow canvas while the tab is the one shown
// (alone as a page, or as the selected sub-tab of the service settings page).
#pragma once

#include <cstdint>
#include <optional>

namespace radurad {
class CRaduradView;
}

namespace services {

class CTabCustomServicePage;

// The custom-service tab the view shows now; null when another page or sub-tab is shown.
CTabCustomServicePage* ShownCustomServiceTab(radurad::CRaduradView& view);
// The page edit handler: whether the command is enabled (run false) or runs
// it (run true); std::nullopt when no custom-service tab is shown or the
// command is not an Edit command.
std::optional<bool> CustomServiceEditCommand(radurad::CRaduradView& view, uint32_t id, bool run);
// Adds the handler to the frame's Edit commands (once).
void RegisterCallFlowEditCommands();

}  // namespace services
