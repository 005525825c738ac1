// A tool that reaches beside it into another tool of its floor, never
// compiled: the layering check must name it.
#pragma once
#include "console/reports/report.h"
#include "console/shell/frame_logic.h"
