// A document header that reaches up into the shell, never compiled: the
// layering check must name it (and the include in this comment must not count:
// #include "console/shell/view_logic.h" is not at the start of a line).
#pragma once

#include "console/common/frame_messages.h"
#include "console/document/raduraddoc.h"
#  include "console/shell/frame_logic.h"
