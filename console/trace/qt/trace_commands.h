// The trace menu's commands and the command console, registered with the
// console's command table at start-up.
#pragma once

namespace radurad::trace {

void RegisterTraceCommands();

}  // namespace radurad::trace
