#!/usr/bin/env bash
# Runs a pacing benchmark idle and then with one busy process per processor
# beside it, natively and (given a Windows build directory) under Wine.
#   bench/pacing_load.sh NATIVE_BENCH [WINDOWS_BUILD_DIR] [-- bench args...]
# e.g. bench/pacing_load.sh build/linux/bin/precise_wait_bench build/windows
# The busy processes are started here and ended by their pids, also when the
# benchmark fails or the script is interrupted; under Wine the build
# directory's own prefix is used and its wineserver ended with -k at the end.
set -uo pipefail
native=$1
shift
windir=
if [ $# -gt 0 ] && [ "$1" != "--" ]; then windir=$(cd "$1" && pwd); shift; fi
[ $# -gt 0 ] && [ "$1" = "--" ] && shift
busy=()
stop_load() {
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${busy[@]}"; do wait "$p" 2>/dev/null; done
  busy=()
}
cleanup() {
  stop_load
  if [ -n "$windir" ]; then WINEPREFIX=$windir/wineprefix wineserver -k 2>/dev/null; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM
start_load() {
  local n
  n=$(nproc)
  for _ in $(seq "$n"); do
    ( while :; do :; done ) &
    busy+=($!)
  done
  sleep 0.5
}
run_wine() {
  local exe=$windir/bin/$(basename "$native").exe
  WINEPREFIX=$windir/wineprefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    HOME=$windir/scratch/home wine "$exe" "$@"
}
echo "machine: $(nproc) processors, $(uname -r), $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')"
[ -n "$windir" ] && echo "wine: $(wine --version)"
for load in idle loaded; do
  [ "$load" = loaded ] && start_load
  echo "== native, $load"
  "$native" "$@"
  if [ -n "$windir" ]; then
    echo "== wine, $load"
    run_wine
  fi
  stop_load
done
