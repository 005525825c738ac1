#!/usr/bin/env bash
# Runs one test program, or one case of it, the way CTest starts it:
#   test_case.sh <home folder of the program> [NAME=value ...] <program> [arguments...]
# The NAME=value words before the program are set in its environment (as
# env(1) does; CTest passes the test's settings so). Each case that runs
# alone (its --gtest_filter) gets registry and XDG folders of its own, so
# cases of one program that CTest runs at the same time never share stored
# settings; a whole program runs in the folder "all".
# The launcher runs for every case of the suite: it starts as few processes
# as it can (each costs more than a few lines of shell).
base=$1
shift
while [[ $# -gt 0 && $1 =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
  export "$1"
  shift
done
name=all
for arg in "$@"; do
  case $arg in
    --gtest_filter=*)
      # The filter as a folder name: a case's names are letters, digits, '_',
      # '.' and a parameter's '/'; a pattern may hold '*', '?', ':' and '-'.
      name=${arg#--gtest_filter=}
      name=${name//\//+}
      name=${name//[^A-Za-z0-9_.+-]/=}
      ;;
    --gtest_list_tests)
      # CTest lists a program's cases before running them; two CTest runs
      # of one build may list at once and must not share the listing's file.
      name=list.$$
      break
      ;;
  esac
done
home=$base/$name
# Local sockets live in the runtime folder, and a socket's path is limited to
# about 100 bytes: the runtime folder is a short one under /tmp, whatever
# folder the build is in.
runtime=/tmp/vpt.$$.$RANDOM
# Each run starts from empty folders: what a failed or stopped earlier run of
# the case left for a look goes now, or this run would start from its files.
rm -rf "$home"
mkdir -p "$home/registry" "$home/config" "$home/data" "$home/cache" "$home/home" && mkdir -m 700 "$runtime" || exit 1
# A passed case's folders go (some hold copies of whole parameter files and
# recordings); a failed one's stay for a look.
keep_home=1
trap 'if [ "$keep_home" = 1 ]; then rm -rf "$runtime"; else rm -rf "$runtime" "$home"; fi' EXIT
# Temporary files go into the runtime folder too (TEST_TMPDIR is where
# GoogleTest's TempDir() points), so a case leaves nothing behind in /tmp.
# HOME too: what a program keeps below the home folder (a default file's
# folder) stays in the case's folders. VP_TEST_HOME tells the program it was
# started here (tests/support/by_hand.cpp).
export HOME="$home/home" VP_TEST_HOME="$home" VP_REGISTRY_DIR="$home/registry" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$runtime" TMPDIR="$runtime" TEST_TMPDIR="$runtime/"

log=$home/output.log
# A case that hangs is stopped shortly before CTest's own time limit
# (VP_TEST_TIMEOUT), after its threads' stacks have been written to its
# output: CTest's stop would leave no trace of where it hung. One timer
# process sleeps beside the case; whichever of the two ends first is seen.
run_watched() {
  "$@" > "$log" 2>&1 &
  local pid=$! limit=${VP_TEST_TIMEOUT:-0}
  if [ "$limit" -le 40 ]; then
    wait "$pid"
    return
  fi
  sleep $((limit - 25)) &
  local timer=$! ended status
  wait -n -p ended "$pid" "$timer"
  status=$?
  if [ "$ended" = "$timer" ]; then
    {
      echo "== still running after $((limit - 25)) s: the stacks of its threads"
      if command -v gdb >/dev/null; then
        timeout 15 gdb -p "$pid" -batch -nx -ex "thread apply all bt" 2>&1 | grep -v '^\[New LWP' | head -1500
      fi
    } >> "$log" 2>&1
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    status=$?
  else
    kill "$timer" 2>/dev/null
  fi
  return $status
}
run_watched "$@"
rc=$?
# A run under ASAN_OPTIONS=symbolize=0 (./test.sh) leaves addresses in the
# sanitizers' stacks: a failed case's output gets its function names and
# lines afterwards, so only a failure pays for the symbolizer.
if [ $rc -ne 0 ] && grep -qE '^ *#[0-9]+ 0x[0-9a-f]+ +\(' "$log"; then
  symbolize=$(command -v asan_symbolize || command -v asan_symbolize-14)
  if [ -n "$symbolize" ] && "$symbolize" -d < "$log" > "$log.symbolized" 2>/dev/null; then
    mv "$log.symbolized" "$log"
  fi
fi
cat "$log"
[ $rc -eq 0 ] && keep_home=0
exit $rc
