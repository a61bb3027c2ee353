#!/usr/bin/env bash
# Datagram -> frame latency of the native library on a pty, idle and with
# one busy process per processor beside it.
#   bench/frame_latency.sh BUILD_DIR [seconds [LIBRARY_DIR]]
# e.g. bench/frame_latency.sh build/linux 10; LIBRARY_DIR loads another
# build's libvellorapid.so (an older commit's, for comparison).
# Starts a process named X-Plane.exe (the idle helper, copied) for
# detection and the busy processes, and ends each by its pid, also when the
# benchmark fails or the script is interrupted.
set -uo pipefail
build=$(cd "$1" && pwd)
seconds=${2:-10}
[ $# -ge 3 ] && set -- "$1" "$2" "$(cd "$3" && pwd)"
echo "library: ${3:-$build/bin}/libvellorapid.so"
scratch=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${pids[@]}"; do wait "$p" 2>/dev/null; done
  rm -rf "$scratch"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$scratch/ports" "$scratch/home/Documents"
cp "$build/bin/vr_idle_process" "$scratch/X-Plane.exe"
"$scratch/X-Plane.exe" &
pids+=($!)
export VELLORAPID_PORT_DIR=$scratch/ports HOME=$scratch/home XDG_DOCUMENTS_DIR=$scratch/home/Documents
export LD_LIBRARY_PATH=${3:-$build/bin}
for load in idle loaded; do
  busy=()
  if [ "$load" = loaded ]; then
    for _ in $(seq "$(nproc)"); do ( while :; do :; done ) & busy+=($!); pids+=($!); done
    sleep 0.5
  fi
  echo "== native, $load"
  LD_PRELOAD=$build/hostbin/libvr_modem_shim.so "$build/bin/frame_latency_bench" "$seconds"
  echo "-- the same, frames queued by this program at random moments (no game)"
  LD_PRELOAD=$build/hostbin/libvr_modem_shim.so "$build/bin/frame_latency_bench" "$seconds" queued
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null || true; done  # a killed helper is no failure
done
