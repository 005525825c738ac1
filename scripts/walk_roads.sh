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
#   scripts/walk_roads.sh [picture folder] [road...]
# Roads named after the folder (a case name such as Road03AddAndEditAMailbox,
# or KeyboardOnlyRoad) are walked alone, their pictures made anew; without
# names every road is. The folder defaults to <build folder>/walk; the build folder is
# VP_BUILD_DIR (default build-test, as test.sh builds it). The test program
# is built first when the folder holds a build.
set -euo pipefail
cd "$(dirname "$0")/.."
SRC=$PWD
BUILD=${VP_BUILD_DIR:-build-test}
case "$BUILD" in /*) ;; *) BUILD=$SRC/$BUILD ;; esac
OUT=${1:-$BUILD/walk}
case "$OUT" in /*) ;; *) OUT=$PWD/$OUT ;; esac
[ $# -gt 0 ] && shift
ROADS=("$@")
KEYS_ROAD=KeyboardOnlyRoad
# Whether a road is to be walked: every road when none is named.
wanted() {
  [ ${#ROADS[@]} -eq 0 ] && return 0
  local r
  for r in "${ROADS[@]}"; do [ "$r" = "$1" ] && return 0; done
  return 1
}
# The roads of the test program are wanted (some other road than the keyboard's).
WALK_PROGRAM=0
[ ${#ROADS[@]} -eq 0 ] && WALK_PROGRAM=1
for r in "${ROADS[@]}"; do [ "$r" != "$KEYS_ROAD" ] && WALK_PROGRAM=1; done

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
PROGRAM=$BUILD/bin/console_walk_roads_tests
KEYS_PROGRAM=$BUILD/bin/console_keys_road_tests
TARGETS=()
[ "$WALK_PROGRAM" = 1 ] && TARGETS+=(console_walk_roads_tests)
wanted "$KEYS_ROAD" && TARGETS+=(console_keys_road_tests)
[ ${#TARGETS[@]} -gt 0 ] || { echo "No road to walk." >&2; exit 1; }
cmake --build "$BUILD" --target "${TARGETS[@]}" >/dev/null
for t in "${TARGETS[@]}"; do
  [ -x "$BUILD/bin/$t" ] || { echo "No test program $BUILD/bin/$t." >&2; exit 1; }
done

mkdir -p "$OUT"
if [ ${#ROADS[@]} -eq 0 ]; then
  rm -f "$OUT"/*.png "$OUT"/keys_road_unit_commands.log
else
  for r in "${ROADS[@]}"; do
    if [ "$r" = "$KEYS_ROAD" ]; then
      rm -f "$OUT"/keys[0-9]*.png "$OUT"/keys_road_unit_commands.log
    else
      prefix=$(printf %s "$r" | sed -n 's/^Road\([0-9][0-9]*\).*/road\1_/p')
      [ -n "$prefix" ] && rm -f "$OUT/$prefix"*.png
    fi
  done
fi
HOME_BASE=$BUILD/testhome/walk_roads
export VP_LANG_DIR=$BUILD/lang VP_SOURCE_DIR=$SRC VP_WALK_DIR=$OUT QT_QPA_PLATFORM=xcb
export LSAN_OPTIONS=suppressions=$SRC/tests/support/lsan.supp VP_TEST_TIMEOUT=170

failed=0
PROGRAM_ROADS=()
[ "$WALK_PROGRAM" = 1 ] && PROGRAM_ROADS=($("$PROGRAM" --gtest_list_tests | sed -n 's/^  \([A-Za-z0-9_]*\).*/\1/p'))
for road in "${PROGRAM_ROADS[@]}"; do
  wanted "$road" || continue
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
if wanted "$KEYS_ROAD"; then
  printf '%-40s' "$KEYS_ROAD"
  if (cd "$(dirname "$KEYS_PROGRAM")" &&
      VP_KEYS_XDOTOOL=1 xvfb-run -a -s "-screen 0 1280x1024x24" \
        "$SRC/cmake/test_case.sh" "$HOME_BASE" "$KEYS_PROGRAM") >"$OUT/$KEYS_ROAD.log" 2>&1; then
    echo "walked"
  else
    echo "FAILED (see $OUT/$KEYS_ROAD.log)"
    failed=1
  fi
fi
echo "Pictures: $OUT"
ls "$OUT"/*.png 2>/dev/null | sed 's|.*/|  |'
exit $failed
