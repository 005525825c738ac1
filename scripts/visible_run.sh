#!/usr/bin/env bash
# A visible run without a desktop: ./run.sh on a virtual X server (xvfb-run),
# or with --wayland on a headless Wayland compositor (weston), a screenshot of
# the console once it is on line with the administration table read, then
# both programs end. Fails when the console does not come on line: at once
# when its connect fails (naming what its message boxes said), and within
# VP_READY_SECONDS (default 60) of the simulator's start when it shows
# nothing.
#   scripts/visible_run.sh [--wayland] [screenshot.png] [-- run.sh options]
# The screenshot defaults to <build folder>/visible_run.png
# (visible_run_wayland.png with --wayland).
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${VP_BUILD_DIR:-build}
WAYLAND=0
if [ "${1:-}" = "--wayland" ]; then
  WAYLAND=1
  shift
fi
SHOT=$BUILD/visible_run.png
[ "$WAYLAND" = 1 ] && SHOT=$BUILD/visible_run_wayland.png
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  SHOT=$1
  shift
fi
[ "${1:-}" = "--" ] && shift
case "$SHOT" in /*) ;; *) SHOT=$PWD/$SHOT ;; esac

WORK=$(mktemp -d "${TMPDIR:-/tmp}/visible_run.XXXXXX")
READY=$WORK/ready.txt
RUN=""
COMPOSITOR=""
cleanup() {
  if [ -n "$RUN" ]; then
    # The run's whole process group: run.sh, the virtual X server, the
    # simulator and the console, which would otherwise live on (and, holding
    # the one-console lock, send the next console's start to itself).
    kill -TERM -- -"$RUN" 2>/dev/null || kill "$RUN" 2>/dev/null || true
    wait "$RUN" 2>/dev/null || true
  fi
  if [ -n "$COMPOSITOR" ]; then
    kill "$COMPOSITOR" 2>/dev/null || true
    wait "$COMPOSITOR" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$(dirname "$SHOT")"
rm -f "$SHOT"
# run.sh writes the simulator's log anew once the build is done; the
# console's time is counted from then.
SIMLOG=$BUILD/unitsim.log
rm -f "$SIMLOG"
READY_SECONDS=${VP_READY_SECONDS:-60}
export RADURAD_READY_FILE=$READY RADURAD_READY_SHOT=$SHOT
if [ "$WAYLAND" = 1 ]; then
  command -v weston >/dev/null || { echo "weston is not installed (apt-get install weston)." >&2; exit 1; }
  # A private runtime folder: the compositor's socket and nothing else.
  mkdir -m 0700 "$WORK/run"
  export XDG_RUNTIME_DIR=$WORK/run
  weston --backend=headless-backend.so --socket=wayland-vp --width=1280 --height=1024 \
    >"$WORK/weston.log" 2>&1 &
  COMPOSITOR=$!
  for _ in $(seq 100); do
    [ -S "$XDG_RUNTIME_DIR/wayland-vp" ] && break
    if ! kill -0 "$COMPOSITOR" 2>/dev/null; then
      cat "$WORK/weston.log" >&2
      echo "The Wayland compositor did not start." >&2
      exit 1
    fi
    sleep 0.1
  done
  env -u DISPLAY WAYLAND_DISPLAY=wayland-vp QT_QPA_PLATFORM=wayland setsid ./run.sh "$@" &
  RUN=$!
else
  setsid xvfb-run -a -s "-screen 0 1280x1024x24" ./run.sh "$@" &
  RUN=$!
fi

# The build comes first: allow it its time (a few hours at most); the
# console then has READY_SECONDS.
deadline=$(( $(date +%s) + 4 * 3600 ))
started=0
while [ ! -f "$READY" ]; do
  if ! kill -0 "$RUN" 2>/dev/null; then
    echo "run.sh ended before the console was on line." >&2
    exit 1
  fi
  if [ "$started" = 0 ] && grep -q 'listening on' "$SIMLOG" 2>/dev/null; then
    started=1
    deadline=$(( $(date +%s) + READY_SECONDS ))
  fi
  if [ "$(date +%s)" -ge "$deadline" ]; then
    if [ "$started" = 1 ]; then
      echo "The console did not come on line within $READY_SECONDS s of the simulator's start, and showed no message." >&2
    else
      echo "The build and the simulator's start took too long." >&2
    fi
    exit 1
  fi
  sleep 0.5
done
cat "$READY"
# Ending the console ends run.sh, which stops the simulator.
PID=$(sed -n 's/^pid \([0-9][0-9]*\)$/\1/p' "$READY")
[ -n "$PID" ] && kill -TERM "$PID"
status=0
wait "$RUN" || status=$?
RUN=""
if ! grep -qx 'state 0' "$READY"; then
  if grep -q '^message ' "$READY"; then
    echo "The console is not on line; it said:" >&2
    sed -n 's/^message /  /p' "$READY" >&2
  else
    echo "The console is not on line." >&2
  fi
  exit 1
fi
if [ "$status" != 0 ]; then
  echo "run.sh ended with status $status after the console was asked to end." >&2
  exit 1
fi
echo "Screenshot: $SHOT"
