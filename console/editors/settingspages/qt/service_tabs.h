// Hooks through which other areas put their parts into the service settings
// page and the group tabs (joined where the program is set up).
#pragma once

#include <functional>
#include <memory>

class QWidget;

namespace radurad {
class CRaduradDoc;
}

namespace services {

// The custom-service tab (sub-tab 3 of the service settings page). Unset: the
// tab is an empty placeholder.
using CustomServiceTabMaker = std::function<std::unique_ptr<QWidget>(QWidget* parent, radurad::CRaduradDoc& doc)>;
void SetCustomServiceTabMaker(CustomServiceTabMaker maker);
const CustomServiceTabMaker& GetCustomServiceTabMaker();

}  // namespace services
