// A tool over the frame, never compiled.
#pragma once

#include "console/shell/frame_logic.h"
