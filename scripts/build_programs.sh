#!/usr/bin/env bash
# Configures and builds the programs and what they load, optimised, with the
# system's compiler, in VP_BUILD_DIR (default build): the build ./run.sh
# starts and scripts/package.sh packs. Arguments name further targets
# (vp_benchmarks); JOBS the number of compilers at once (default: one a
# processor).
set -euo pipefail
cd "$(dirname "$0")/.."
# A second build of the same sources, in this clone or another, comes from
# the compiler cache.
source scripts/ccache_env.sh
BUILD=${VP_BUILD_DIR:-build}
cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target all "$@"
