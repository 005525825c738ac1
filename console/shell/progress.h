// The progress windows of document work items, in one include: the dialog
// logic (progress_dialogs.h), its window interface (progress_view.h), the
// counter (percent_helper.h) and the window-free user-interface thread
// (headless_progress.h).
#pragma once

#include "console/shell/headless_progress.h"
#include "console/document/percent_helper.h"
#include "console/document/progress_dialogs.h"
#include "console/document/progress_view.h"
