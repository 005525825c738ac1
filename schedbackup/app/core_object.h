// The program's one core object: created at start, started by the hidden
// window with window-message notification to it, shut down and released at
// the end, once, also when the window never ran.
#pragma once

#include "core/foundation/ostrell.h"

#include <cstdint>

namespace platform {
class MessageTarget;
}

namespace tressavel {

// The number of the core's notification message to the hidden window.
inline constexpr uint32_t kMsgCoreNotification = 0x8000 + 0x101;

// Creates the core object (and its shutdown event) when there is none.
void CreateCore();
// A counted reference to the core object; empty when there is none.
SPtr<ZAZEZIZUDIZuro> GetCore();
// Starts the core with notification by message to the window; true when
// the core's Initialize returned 0.
bool InitCore(platform::MessageTarget* window);
// Shutdown and release; nothing when there is no core object.
void ExitCore();
// Drains the core's notification queue (every code is ignored).
void DrainCoreNotifications();

}  // namespace tressavel
