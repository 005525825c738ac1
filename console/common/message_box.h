// The message-box service (declared with the document, which shows its
// failures through it) and the texts of its buttons.
#pragma once

#include "console/common/message_box_service.h"

namespace radurad {

// The key of a message-box button's text in section "DIALOGS.MessageBox".
const char* MessageBoxButtonKey(int answer);

}  // namespace radurad
