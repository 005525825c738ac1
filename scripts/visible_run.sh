#!/usr/bin/env bash
# A visible run without a desktop: ./run.sh on a virtual X server (xvfb-run),
# a screenshot of the console once it is on line with the administration
# table read, then both programs end.
#   scripts/visible_run.sh [screenshot.png] [-- run.sh options]
# The screenshot defaults to <build folder>/visible_run.png.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${VP_BUILD_DIR:-build}
SHOT=$BUILD/visible_run.png
if [ $# -gt 0 ] && [ "$1" != "--" ]; then
  SHOT=$1
  shift
fi
[ "${1:-}" = "--" ] && shift
case "$SHOT" in /*) ;; *) SHOT=$PWD/$SHOT ;; esac

WORK=$(mktemp -d "${TMPDIR:-/tmp}/visible_run.XXXXXX")
READY=$WORK/ready.txt
RUN=""
cleanup() {
  if [ -n "$RUN" ]; then
    kill "$RUN" 2>/dev/null || true
    wait "$RUN" 2>/dev/null || true
  fi
  rm -rf "$WORK"
}
trap cleanup EXIT

mkdir -p "$(dirname "$SHOT")"
rm -f "$SHOT"
RADURAD_READY_FILE=$READY RADURAD_READY_SHOT=$SHOT xvfb-run -a -s "-screen 0 1280x1024x24" ./run.sh "$@" &
RUN=$!

# The build comes first: allow it its time.
for _ in $(seq 3600); do
  [ -f "$READY" ] && break
  if ! kill -0 "$RUN" 2>/dev/null; then
    echo "run.sh ended before the console was on line." >&2
    exit 1
  fi
  sleep 0.5
done
if [ ! -f "$READY" ]; then
  echo "The console did not come on line." >&2
  exit 1
fi
cat "$READY"
# Ending the console ends run.sh, which stops the simulator.
PID=$(sed -n 's/^pid \([0-9][0-9]*\)$/\1/p' "$READY")
[ -n "$PID" ] && kill -TERM "$PID"
wait "$RUN"
RUN=""
echo "Screenshot: $SHOT"
