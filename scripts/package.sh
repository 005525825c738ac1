#!/usr/bin/env bash
# Makes the Debian package (vpadmin_<version>-<release>_<arch>.deb) from the optimised
# build: builds it (folder build, or VP_BUILD_DIR) and packs its installation
# with CPack into <build>/package. Install it with
#   sudo apt install ./build/package/vpadmin_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
BUILD=${VP_BUILD_DIR:-build}
bash scripts/build_programs.sh
rm -f "$BUILD"/package/*.deb
(cd "$BUILD" && cpack -G DEB -B package)
ls "$BUILD"/package/*.deb
