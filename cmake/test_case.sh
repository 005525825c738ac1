#!/usr/bin/env bash
# Runs one test program, or one case of it, the way CTest starts it:
#   test_case.sh <home folder of the program> <program> [arguments...]
# Each case that runs alone (its --gtest_filter) gets registry and XDG folders
# of its own, so cases of one program that CTest runs at the same time never
# share stored settings; a whole program runs in the folder "all".
base=$1
shift
name=all
for arg in "$@"; do
  case $arg in
    --gtest_filter=*) name=$(printf %s "${arg#--gtest_filter=}" | cksum | cut -d' ' -f1) ;;
  esac
done
home=$base/$name
mkdir -p "$home/registry" "$home/config" "$home/data" "$home/cache"
# Local sockets live in the runtime folder, and a socket's path is limited to
# about 100 bytes: the runtime folder is a short one under /tmp, whatever
# folder the build is in.
runtime=$(mktemp -d /tmp/vpt.XXXXXX) || exit 1
trap 'rm -rf "$runtime"' EXIT
export VP_REGISTRY_DIR="$home/registry" XDG_CONFIG_HOME="$home/config" XDG_DATA_HOME="$home/data" \
  XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$runtime"

log=$home/output.log
# A case that hangs is stopped shortly before CTest's own time limit
# (VP_TEST_TIMEOUT), after its threads' stacks have been written to its
# output: CTest's stop would leave no trace of where it hung.
run_watched() {
  "$@" > "$log" 2>&1 &
  local pid=$! limit=${VP_TEST_TIMEOUT:-0} dog=
  if [ "$limit" -gt 40 ]; then
    (
      for ((s = 0; s < limit - 25; s++)); do
        sleep 1
        kill -0 "$pid" 2>/dev/null || exit 0
      done
      echo "== still running after $((limit - 25)) s: the stacks of its threads"
      if command -v gdb >/dev/null; then
        timeout 15 gdb -p "$pid" -batch -nx -ex "thread apply all bt" 2>&1 | grep -v '^\[New LWP' | head -1500
      fi
      kill -KILL "$pid" 2>/dev/null
    ) >> "$log" 2>&1 &
    dog=$!
  fi
  wait "$pid"
  local status=$?
  [ -n "$dog" ] && kill "$dog" 2>/dev/null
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
# A passed case's folders go (some hold copies of whole parameter files and
# recordings); a failed one's stay for a look.
[ $rc -eq 0 ] && rm -rf "$home"
exit $rc
