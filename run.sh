#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the system:
# the unit simulator on loopback (a demonstration unit) and, when a display is
# available, the administration console.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

PORT=${VP_UNIT_PORT:-9090}
LAYOUT=${VP_UNIT_LAYOUT:-10}
build/bin/unitsim --port "$PORT" --layout "$LAYOUT" &
SIM=$!
trap 'kill $SIM 2>/dev/null || true' EXIT

if [ -x build/bin/radurad ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  build/bin/radurad "$@"
else
  echo "No display: the console is not started. The simulator serves 127.0.0.1:$PORT until Ctrl+C."
  wait $SIM
fi
