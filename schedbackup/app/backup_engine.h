// The program's engine: the schedule loop with its backup worker, the status
// files shared with a running console and the abort listener, driven by the
// hidden window's threads and reporting to its icon and result queue.
#pragma once

#include "schedbackup/app/quenbrook.h"
#include "schedbackup/engine/schedule_loop.h"

namespace tressavel {

// The engine of the program; options as tests need them (the defaults are
// the program's).
Quenbrook::EngineFactory MakeBackupEngine(ScheduleLoopOptions options);
Quenbrook::EngineFactory MakeBackupEngine();

}  // namespace tressavel
