#!/usr/bin/env bash
# Installs what is needed, builds everything with its tests and runs every test:
#   1. the normal build (GCC) and its full test suite;
#   2. a clang build with AddressSanitizer + UndefinedBehaviorSanitizer that runs the
#      non-GUI tests again and the fuzz targets for a fixed number of inputs.
# Set VP_SKIP_SANITIZE=1 to run only the first.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh

JOBS=${JOBS:-$(nproc)}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$JOBS"

status=0
if [ "${VP_SKIP_SANITIZE:-0}" != 1 ]; then
  CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVP_SANITIZE=ON -DVP_FUZZ=ON -DVP_GUI=OFF -DVP_BENCH=OFF >/dev/null
  cmake --build build-asan -j "$JOBS"
  echo "== Tests under AddressSanitizer and UndefinedBehaviorSanitizer, and fuzz targets"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan -j "$JOBS" --output-on-failure --timeout 600 || status=1
fi

echo "== Tests"
ctest --test-dir build -j "$JOBS" --output-on-failure || status=1
exit $status
