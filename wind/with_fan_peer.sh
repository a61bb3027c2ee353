#!/usr/bin/env bash
# Runs one test program against fan_peer on a pty.
#   with_fan_peer.sh native|wine SHIM PORTDIR PEER COMn -- TEST [args...]
# The peer is started here and ended by its pid when the test ends, also
# when the test fails or is killed. The modem-line shim is preloaded as for
# the rig tests (Wine's serial settings touch the modem lines).
set -uo pipefail
mode=$1 shim=$2 portdir=$3 peer=$4 port=$5
shift 5
[ "${1:-}" = "--" ] && shift
mkdir -p "$portdir"
rm -f "$portdir/fanpeer.ready"
"$peer" "$portdir" "$port" &
peerpid=$!
cleanup() { kill "$peerpid" 2>/dev/null; wait "$peerpid" 2>/dev/null; }
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do
  [ -f "$portdir/fanpeer.ready" ] && break
  kill -0 "$peerpid" 2>/dev/null || { echo "fan_peer did not start"; exit 1; }
  sleep 0.05
done
[ -f "$portdir/fanpeer.ready" ] || { echo "fan_peer not ready"; exit 1; }
export VELLORAPID_PORT_DIR=$portdir VR_FAN_PORT=$port
if [ "$mode" = wine ]; then
  export VR_FANPEER_DIR="Z:${portdir//\//\\}"
  LD_PRELOAD=$shim wine "$@"
else
  export VR_FANPEER_DIR=$portdir
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
  LD_PRELOAD=$shim "$@"
fi
