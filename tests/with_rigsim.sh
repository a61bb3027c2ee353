#!/usr/bin/env bash
# Runs one test program against rigsim on ptys, with the modem-line shim
# preloaded (into the test natively, into the Wine processes otherwise).
#   with_rigsim.sh native|wine SHIM PORTDIR RIGSIM [rigsim args...] -- TEST [args...]
# rigsim is started here and ended by its pid when the test ends, also when
# the test fails or is killed.
set -uo pipefail
mode=$1 shim=$2 portdir=$3 rigsim=$4
shift 4
rigargs=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do rigargs+=("$1"); shift; done
shift
mkdir -p "$portdir"
rm -f "$portdir/rigsim.ready"
"$rigsim" --dir "$portdir" "${rigargs[@]}" &
rigpid=$!
cleanup() { kill "$rigpid" 2>/dev/null; wait "$rigpid" 2>/dev/null; }
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do
  [ -f "$portdir/rigsim.ready" ] && break
  kill -0 "$rigpid" 2>/dev/null || { echo "rigsim did not start"; exit 1; }
  sleep 0.05
done
[ -f "$portdir/rigsim.ready" ] || { echo "rigsim not ready"; exit 1; }
export VELLORAPID_PORT_DIR=$portdir
if [ "$mode" = wine ]; then
  # The test writes rigsim's control files through Wine's Z: drive.
  export VR_RIGSIM_DIR="Z:${portdir//\//\\}" VR_UNDER_WINE=1
  LD_PRELOAD=$shim wine "$@"
else
  export VR_RIGSIM_DIR=$portdir
  # A sanitized test must keep its runtime first in the library list.
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
  LD_PRELOAD=$shim "$@"
fi
