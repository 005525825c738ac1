#!/usr/bin/env bash
# Installs what is needed, builds everything and starts the system.
#
#   ./run.sh [console options]
#       the unit simulator on loopback (a demonstration unit) and, when a
#       display is available, the administration console connected to it
#   ./run.sh --offline [console options]
#       the console alone, off line, on a new parameter file
#   ./run.sh --usb [console options]     (or VP_RUN_USB=1 ./run.sh)
#       as the first form, but the console reaches the simulator over USB: a
#       simulated unit on the simulated bus (VP_USB_SIMBUS) forwards its
#       messages to the simulator through the USB access library and driver
#   ./run.sh --install-udev-rule
#       builds, then installs the udev rule that lets the logged-in user open
#       the units' USB devices without root (asks for sudo), and ends
#
# VP_UNIT_PORT (default 9090; 0 picks a free port) and VP_UNIT_LAYOUT
# (default 10) choose the simulator's port and table layout, VP_BUILD_DIR
# the build folder (default build). The console connects through its saved
# connection, which is set to the simulator first (it holds no password:
# the demonstration unit has none).
set -euo pipefail
cd "$(dirname "$0")"

OFFLINE=0
USB=${VP_RUN_USB:-0}
UDEV=0
case "${1:-}" in
  --offline) OFFLINE=1; shift ;;
  --usb) USB=1; shift ;;
  --install-udev-rule) UDEV=1; shift ;;
esac

bash scripts/deps.sh
BUILD=${VP_BUILD_DIR:-build}
bash scripts/build_programs.sh
# The help pages beside the programs, where an installation has them
# (build/bin/../HELP), so that F1 and the Help menu work from this build too.
rm -rf "$BUILD/HELP.new" && cp -r help "$BUILD/HELP.new" && rm -rf "$BUILD/HELP" && mv "$BUILD/HELP.new" "$BUILD/HELP"

if [ "$UDEV" = 1 ]; then
  RULE="$BUILD"/udev/70-vp-unit-usb.rules
  if [ ! -d /etc/udev/rules.d ]; then
    echo "This system has no udev (no folder /etc/udev/rules.d): the rule cannot be installed." >&2
    echo "Install udev (apt-get install udev), or give the user access to the unit's USB device (vendor f0a5) another way; the rule is $RULE." >&2
    exit 1
  fi
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO install -m 0644 "$RULE" /etc/udev/rules.d/70-vp-unit-usb.rules
  if command -v udevadm >/dev/null; then
    $SUDO udevadm control --reload-rules || true
    $SUDO udevadm trigger --subsystem-match=usb --attr-match=idVendor=f0a5 || true
  fi
  echo "Installed /etc/udev/rules.d/70-vp-unit-usb.rules: replug the unit's USB cable."
  exit 0
fi

have_display() {
  [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ] || [ -n "${QT_QPA_PLATFORM:-}" ]
}
# The console of the 200 model, started through its link as the device
# selection (varnholt) starts it: it keeps that model's data folder, which
# it shares with the unattended backup program (tressavel), so a backup that
# program made shows in the console's backup history.
CONSOLE="$BUILD"/bin/QMORV200/radurad
console_runs_here() {
  [ -x "$CONSOLE" ] && have_display
}

if [ "$OFFLINE" = 1 ]; then
  if ! console_runs_here; then
    echo "No display (or no console in this build): the console cannot start." >&2
    exit 1
  fi
  # No file on the command line: the console opens a new parameter file.
  exec "$CONSOLE" "$@"
fi

PORT=${VP_UNIT_PORT:-9090}
LAYOUT=${VP_UNIT_LAYOUT:-10}
SIMLOG=$BUILD/unitsim.log
"$BUILD"/bin/unitsim --port "$PORT" --layout "$LAYOUT" >"$SIMLOG" 2>&1 &
SIM=$!
trap 'kill $SIM 2>/dev/null || true; wait $SIM 2>/dev/null || true' EXIT

# Wait for the simulator to listen; its first line names the port it took.
# Its output goes on in unitsim.log of the build folder.
for _ in $(seq 100); do
  grep -q 'listening on' "$SIMLOG" 2>/dev/null && break
  if ! kill -0 "$SIM" 2>/dev/null; then
    cat "$SIMLOG" >&2
    echo "The unit simulator did not start." >&2
    exit 1
  fi
  sleep 0.1
done
PORT=$(sed -n 's/.*listening on 127\.0\.0\.1:\([0-9][0-9]*\).*/\1/p' "$SIMLOG" | head -n 1)
if [ -z "$PORT" ]; then
  cat "$SIMLOG" >&2
  echo "The unit simulator did not start." >&2
  exit 1
fi
cat "$SIMLOG"

if [ "$USB" = 1 ]; then
  # One simulated unit whose messages go to the simulator; the console's
  # saved connection names it.
  export VP_USB_SIMBUS="port=$PORT,pid=1682,manufacturer=Quorvella,product=QM-ORV200,serial=DEMO0001"
  echo "Simulated USB unit QM-ORV200_DEMO0001 in front of the simulator."
fi

if console_runs_here; then
  if [ "$USB" = 1 ]; then
    "$BUILD"/bin/seedconn --usb QM-ORV200_DEMO0001
  else
    "$BUILD"/bin/seedconn --address 127.0.0.1 --port "$PORT"
  fi
  "$CONSOLE" /CONNECT "$@"
else
  echo "No display: the console is not started. The simulator serves 127.0.0.1:$PORT until Ctrl+C."
  wait $SIM
fi
