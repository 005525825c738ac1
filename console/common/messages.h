// Numbers of the window messages, commands and status-bar indicators that the
// console's frame, view and workers exchange. A number means something only
// to the target it is sent to: 1025 reaches the main frame from the core and
// the view as its page callback. The main frame's messages and the
// message-box types are the document's (frame_messages.h): it sends them.
#pragma once

#include "console/common/frame_messages.h"

#include <cstdint>

namespace radurad {

// Messages of the view.
namespace view_msg {
constexpr uint32_t kPageCallback = kWmUser + 1;    // 1025
constexpr uint32_t kSelectPageItem = kWmUser + 2;  // 1026
constexpr uint32_t kRepaintCaption = kWmUser + 4;  // 1028
}  // namespace view_msg

// Core client notification codes (GetNextNotification).
namespace core_code {
constexpr int32_t kNone = -1;
constexpr int32_t kConnected = 0;
constexpr int32_t kLinkLost = 1;
constexpr int32_t kUnitNotification = 2;
constexpr int32_t kTransferProgress = 3;
constexpr int32_t kTransportDisconnected = 22;
inline bool isPlayRecord(int32_t code) {
    return code == 4 || (code >= 8 && code <= 21);
}
inline bool changesCallState(int32_t code) {
    return code == 10 || code == 12 || code == 17;
}
}  // namespace core_code

constexpr uint32_t kApCallDisconnected = 0x8000000F;

// Status-bar indicator ids in pane order.
namespace indicator {
constexpr uint32_t kConnection = 130;
constexpr uint32_t kUnitType = 104;
constexpr uint32_t kRegion = 103;
constexpr uint32_t kCall = 117;
constexpr uint32_t kOther = 113;
constexpr uint32_t kCaps = 59137;
constexpr uint32_t kNum = 59138;
constexpr uint32_t kScrl = 59139;
}  // namespace indicator

}  // namespace radurad
