#!/usr/bin/env bash
# Installs the Debian packages needed to build and test everything.
# Does nothing when they are all present already.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev lld
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev dbus-daemon
  libsqlite3-dev libcurl4-openssl-dev libusb-1.0-0-dev libsndfile1-dev
  xvfb xauth xdotool weston qt6-wayland python3-aiosmtpd python3-xlrd openssl
  libsecret-1-dev gnome-keyring
  libfontconfig-dev fonts-dejavu-core gdb desktop-file-utils poppler-utils libxml2-utils
  unixodbc-dev libsqliteodbc odbcinst
  eatmydata
  xdg-utils ppp
)

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
