// Where the console benchmarks find the programs they start and keep their
// files. The build names both; a benchmark compiled without them takes its
// own folder (the programs are built beside it) and a folder under the
// temporary one.
#pragma once

#include "platform/paths.h"

#include <cstdlib>
#include <string>

namespace consolebench {

inline std::string BinDir() {
#ifdef CONSOLE_BENCH_BIN_DIR
    return CONSOLE_BENCH_BIN_DIR;
#else
    return platform::executableDir();
#endif
}

inline std::string WorkDir() {
#ifdef CONSOLE_BENCH_WORK_DIR
    return CONSOLE_BENCH_WORK_DIR;
#else
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/console_bench";
#endif
}

}  // namespace consolebench
