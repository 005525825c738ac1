// Hooks through which other areas put their parts into the service settings
// page and the group tabs (joined where the program is set up).
#pragma once

#include <functional>
#include <memory>

class CServiceSettings;
class QWidget;

namespace radurad {
class CRaduradDoc;
}

namespace services {

// The custom-service tab (sub-tab 3 of the service settings page) on the
// page's working copy. When the tab is a tab page, its ApplyPageData runs
// before the page commits the copy. Unset: the tab is an empty placeholder.
using CustomServiceTabMaker =
    std::function<std::unique_ptr<QWidget>(QWidget* parent, radurad::CRaduradDoc& doc, CServiceSettings& working)>;
void SetCustomServiceTabMaker(CustomServiceTabMaker maker);
const CustomServiceTabMaker& GetCustomServiceTabMaker();

}  // namespace services
