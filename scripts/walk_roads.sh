#!/usr/bin/env bash
# The everyday roads walked in the real console on a virtual X server
# (xvfb-run, 1280x1024): connect, the eight pages, a mailbox added and
# edited, a setting changed, a backup and its restore, a report made and
# exported, the trace and the command console, the language, a parameter file
# off line, the unit lost, the two small programs, the quick setup, data
# edited off line loaded into the unit, the unit lost during Apply, a call
# flow applied and read back, a holiday on New Year's Day, a bulk edit of ten
# mailboxes, a call flow on a routing entry, a bad paste and a bad address
# refused, an XLS export compared with its preview, printing to a PDF file,
# a PCM prompt refused with its format named, and a restore that brings
# back five deleted mailboxes and a changed setting. Each road is a case of
# the test program console_walk_roads_tests, run alone on the X server; the
# pictures of the screen go into one folder. Last, the keyboard-only road
# (console_keys_road_tests): a mailbox with a password and a class of
# service added and applied in the running console by key presses alone,
# which xdotool sends through the X server (installed by scripts/deps.sh
# when missing); its pictures are named keys*.png and the unit's command
# log is keys_road_unit_commands.log.
#   scripts/walk_roads.sh [picture folder]
# The folder defaults to <build folder>/walk; the build folder is
# VP_BUILD_DIR (default build-test, as test.sh builds it). The test program
# is built first when the folder holds a build.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
BUILD=${VP_BUILD_DIR:-build-test}
case "$BUILD" in /*) ;; *) BUILD=$SRC/$BUILD ;; esac
OUT=${1:-$BUILD/walk}
case "$OUT" in /*) ;; *) OUT=$PWD/$OUT ;; esac

if ! command -v xvfb-run >/dev/null; then
  echo "xvfb-run is not installed (Debian package xvfb): no walk." >&2
  exit 2
fi
if [ ! -f "$BUILD/build.ninja" ]; then
  echo "No build in $BUILD: build the tests first (./test.sh, or VP_BUILD_DIR=<folder>)." >&2
  exit 1
fi
if ! command -v xdotool >/dev/null; then
  bash scripts/deps.sh
fi
command -v xdotool >/dev/null || { echo "xdotool is not installed (Debian package xdotool): no walk." >&2; exit 2; }
cmake --build "$BUILD" --target console_walk_roads_tests console_keys_road_tests >/dev/null
PROGRAM=$BUILD/bin/console_walk_roads_tests
KEYS_PROGRAM=$BUILD/bin/console_keys_road_tests
for p in "$PROGRAM" "$KEYS_PROGRAM"; do
  [ -x "$p" ] || { echo "No test program $p." >&2; exit 1; }
done

mkdir -p "$OUT"
rm -f "$OUT"/*.png "$OUT"/keys_road_unit_commands.log
HOME_BASE=$BUILD/testhome/walk_roads
export VP_LANG_DIR=$BUILD/lang VP_SOURCE_DIR=$SRC VP_WALK_DIR=$OUT QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS=suppressions=$SRC/tests/support/lsan.supp VP_TEST_TIMEOUT=170

failed=0
for road in $("$PROGRAM" --gtest_list_tests | sed -n 's/^  \([A-Za-z0-9_]*\).*/\1/p'); do
  printf '%-40s' "$road"
  if (cd "$(dirname "$PROGRAM")" &&
      xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$SRC/cmake/test_case.sh" "$HOME_BASE" "$PROGRAM" "--gtest_filter=WalkRoads.$road") >"$OUT/$road.log" 2>&1; then
    echo "walked"
  else
    echo "FAILED (see $OUT/$road.log)"
    failed=1
  fi
done
# The keyboard-only road: the console runs as its own program on the X
# server, and every step is a key xdotool presses.
road=KeyboardOnlyRoad
printf '%-40s' "$road"
if (cd "$(dirname "$KEYS_PROGRAM")" &&
    VP_KEYS_XDOTOOL=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
      "$SRC/cmake/test_case.sh" "$HOME_BASE" "$KEYS_PROGRAM") >"$OUT/$road.log" 2>&1; then
  echo "walked"
else
  echo "FAILED (see $OUT/$road.log)"
  failed=1
fi
echo "Pictures: $OUT"
ls "$OUT"/*.png 2>/dev/null | sed 's|.*/|  |'
exit $failed
