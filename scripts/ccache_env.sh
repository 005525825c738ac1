# Sourced by the build scripts: the compiler cache's settings, shared by every
# build on this machine, also by clones in other folders (paths below the
# project root are hashed relative to it), and able to keep the precompiled
# headers' objects (their defines and the headers' times do not make a miss).
# A setting made before is kept.
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
# One test build takes about 3 GB in the cache; the cap keeps a few changes'
# worth of it without letting the cache fill a small disk.
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-6G}
