// The frame includes the floors below it, never compiled: nothing here runs up.
#pragma once
#include "console/common/frame_messages.h"
#include "console/document/reaches_up.h"
#include "console/shell/frame_logic.h"
