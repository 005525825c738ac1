#!/usr/bin/env bash
# Installs what is needed, builds everything with its tests and runs every test:
# - one clang build under AddressSanitizer and UndefinedBehaviorSanitizer
#   (folder build-test), the console and its GUI tests included (offscreen),
#   the fuzz targets run for a fixed number of inputs;
# - the build ./run.sh makes (folder build, the system's compiler, optimised;
#   scripts/build_programs.sh), made beside the tests, then ./run.sh itself
#   and its console started against the simulator on a virtual X server and
#   on a headless Wayland compositor until it is on line; the benchmarks are
#   compiled in that build.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh

JOBS=${JOBS:-$(nproc)}
# The compiler cache is shared with earlier runs on this machine, also from
# clones in other folders.
CCACHE_BASEDIR=$PWD
source scripts/ccache_env.sh

BUILD=${VP_TEST_BUILD_DIR:-build-test}
# Line tables are all the sanitizers' reports need; with them and lld the
# objects are smaller and the hundred test programs link much faster. The test
# programs are linked as fixed-address executables: without the relocation
# table of a position-independent one each is a fifth smaller on the disk.
# The linker skips merging identical strings (-O0): a link takes a quarter
# less time for a program 2 % larger.
# The tests' own code carries no debug information (VP_TEST_DEBUG_INFO): the
# code under test keeps its line tables for the sanitizers' reports.
# The system's libraries are shared ones here (VP_SHARED_LIBS): each test
# program linked its own copy of them, 130 MB a program and 9 GB of the
# folder's 14, and the links took most of the build's last minutes.
CC=clang CXX=clang++ cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS_DEBUG=-gline-tables-only -DCMAKE_CXX_FLAGS_DEBUG=-gline-tables-only \
  -DCMAKE_EXE_LINKER_FLAGS='-fuse-ld=lld -no-pie -Wl,-O0' -DCMAKE_SHARED_LINKER_FLAGS='-fuse-ld=lld -Wl,-O0' \
  -DCMAKE_MODULE_LINKER_FLAGS='-fuse-ld=lld -Wl,-O0' \
  -DVP_SANITIZE=ON -DVP_FUZZ=ON -DVP_GUI=ON -DVP_BENCH=OFF -DVP_TEST_DEBUG_INFO=OFF -DVP_SHARED_LIBS=ON >/dev/null
start=$(date +%s)
cmake --build "$BUILD" -j "$JOBS" --target all vp_tests
echo "== Built in $(( $(date +%s) - start )) s; build folder $(du -sh "$BUILD" | cut -f1), $(df -h --output=avail . | tail -1 | tr -d ' ') free"

# The build ./run.sh makes goes on beside the tests, at the lowest priority:
# it runs on the processor and disk time they leave (they wait now and then,
# for a program to start or end, for the simulator's answer). The tests take
# longer beside it, the two together about a fifth less than one after the
# other. Its programs are started once both are done.
LOW=()
chrt --idle 0 true 2>/dev/null && LOW+=(chrt --idle 0) || LOW+=(nice -n 19)
ionice -c 3 true 2>/dev/null && LOW+=(ionice -c 3)
PROGRAMS_LOG=$BUILD/programs-build.log
start=$(date +%s)
# A process group of its own, so that an interrupted run stops its compilers.
# The whole console's test programs are built there too (see the end).
setsid "${LOW[@]}" env JOBS="$JOBS" scripts/build_programs.sh vp_benchmarks vp_whole_console_tests \
  >"$PROGRAMS_LOG" 2>&1 &
PROGRAMS=$!
trap 'kill -- -"$PROGRAMS" 2>/dev/null || true' EXIT

echo "== Tests (AddressSanitizer, UndefinedBehaviorSanitizer) and fuzz targets"
# No symbolizer at run time: the leak checker starts one at every exit to
# match the suppressions against function names (ours name libraries only),
# about half a second of processor a process. The test launcher symbolizes
# the output of a case that fails (cmake/test_case.sh).
# One case more than processors: cases wait now and then (for a program to
# start or end, for the simulator's answer), and the one more keeps the
# processors busy meanwhile.
# The programs' syncs to the disk return at once (eatmydata): the tests save
# thousands of files, each written, synced and renamed into place, and the
# syncs took a tenth of the run's processor time; what reaches the files is
# the same.
tests=0
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:symbolize=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  eatmydata ctest --test-dir "$BUILD" -j "$((JOBS + 1))" --output-on-failure --timeout 600 || tests=$?
echo "== Tests ended after $(( $(date +%s) - start )) s"

if ! wait "$PROGRAMS"; then
  cat "$PROGRAMS_LOG"
  echo "== The build ./run.sh makes failed" >&2
  exit 1
fi
trap - EXIT
# The programs build without a warning from the system's compiler.
if grep -q 'warning:' "$PROGRAMS_LOG"; then
  grep -B2 -A6 'warning:' "$PROGRAMS_LOG"
  echo "== The build ./run.sh makes printed warnings" >&2
  exit 1
fi
echo "== The build ./run.sh makes, its benchmarks compiled, done after $(( $(date +%s) - start )) s; started on X and on Wayland"
# The simulator on a free port: another program may hold the usual one.
VP_UNIT_PORT=0 scripts/visible_run.sh
VP_UNIT_PORT=0 scripts/visible_run.sh --wayland
# A unit whose table the console refuses: the visible run fails, at once,
# saying what the console said.
refused_start=$(date +%s)
# Its picture goes beside the others, not over the one of the console on line.
if refused=$(VP_UNIT_PORT=0 VP_UNIT_LAYOUT=20 scripts/visible_run.sh "${VP_BUILD_DIR:-build}/visible_run_refused.png" 2>&1); then
  echo "$refused"
  echo "== The visible run against a refused unit did not fail" >&2
  exit 1
fi
refused_took=$(( $(date +%s) - refused_start ))
if ! grep -q 'wrong size' <<<"$refused" || [ "$refused_took" -gt 90 ]; then
  echo "$refused"
  echo "== The visible run against a refused unit took $refused_took s or did not name the refusal" >&2
  exit 1
fi
echo "== Started after $(( $(date +%s) - start )) s; a refused unit reported in $refused_took s"

# The whole console's cases on the build users run as well: without the
# sanitizers the allocator hands out freed addresses again and the timing
# differs, so a case that only holds under the sanitizers fails here. The
# cases that share the folders beside the programs (the help) take their
# lock, as they do in the test build.
optimised_start=$(date +%s)
optimised=0
eatmydata ctest --test-dir "${VP_BUILD_DIR:-build}" -L whole_console -j "$((JOBS + 1))" \
  --output-on-failure --timeout 300 || optimised=$?
echo "== Whole-console cases on the optimised build done in $(( $(date +%s) - optimised_start )) s"
[ "$tests" -ne 0 ] && exit "$tests"
exit "$optimised"
