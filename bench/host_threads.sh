#!/usr/bin/env bash
# Per-thread CPU of the whole chain, natively: the reference host running
# the game-source loop against gamesim (as X-Plane) and the controller link
# against rigsim on a pty, idle and with one busy process per processor.
#   bench/host_threads.sh BUILD_DIR [LIBRARY_DIR]
# e.g. bench/host_threads.sh build/linux; LIBRARY_DIR makes the host load
# another build's libvellorapid.so (an older commit's, for comparison).
# Each thread's CPU is the growth of its /proc/PID/task/TID/schedstat time
# over 10 s, 8 s after the start; a thread's voluntary context switches a
# second tell the loops apart (game source: its wait and its tail pause, two
# a period). gamesim, rigsim, the host and the busy processes are started
# here and ended by their pids, also on failure or interruption.
set -uo pipefail
build=$(cd "$1" && pwd)
libdir=$build/bin
[ $# -ge 2 ] && libdir=$(cd "$2" && pwd)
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
export HOME=$scratch/home XDG_DOCUMENTS_DIR=$scratch/home/Documents VELLORAPID_PORT_DIR=$scratch/ports

# per task: "tid comm cpu_ns voluntary_switches"
sample() {
  local pid=$1 t
  for t in /proc/"$pid"/task/*; do
    [ -r "$t/schedstat" ] || continue
    printf '%s %s %s %s\n' "${t##*/}" "$(tr ' ' '_' < "$t/comm")" "$(cut -d' ' -f1 "$t/schedstat")" \
      "$(awk '/^voluntary_ctxt_switches/ {print $2}' "$t/status")"
  done
}
report() {
  local name=$1 before=$2 after=$3
  join <(sort "$before") <(sort "$after") | sort -n | awk -v n="$name" '
    { cpu = ($6 - $3) / 1e8; sw = ($7 - $4) / 10
      if (cpu >= 0.05) printf "  %-8s tid %-8s %-16s %6.2f %% of a core  %6.0f switches/s\n", n, $1, $2, cpu, sw }'
}

echo "library: $libdir/libvellorapid.so"
"$build/bin/rigsim" --dir "$scratch/ports" --quiet --port 'COM7:id=VID_1A86&PID_7523' &
rig=$!
pids+=($rig)
for _ in $(seq 100); do [ -f "$scratch/ports/rigsim.ready" ] && break; sleep 0.05; done
game=$("$build/bin/gamesim" --copy-as X-Plane.exe "$scratch")
"$game" --loop --quiet &
sim=$!
pids+=($sim)
for load in idle loaded; do
  busy=()
  if [ "$load" = loaded ]; then
    for _ in $(seq "$(nproc)"); do ( while :; do :; done ) & busy+=($!); pids+=($!); done
    sleep 0.5
  fi
  LD_PRELOAD=$build/hostbin/libvr_modem_shim.so LD_LIBRARY_PATH=$libdir \
    "$build/bin/host" --profile "$(dirname "$0")/../tools/host/demo.profile" --link COM7 --seconds 30 --quiet \
    > "$scratch/host.out" 2>&1 &
  host=$!
  pids+=($host)
  sleep 8
  for p in $host $sim $rig; do sample $p > "$scratch/before.$p"; done
  sleep 10
  for p in $host $sim $rig; do sample $p > "$scratch/after.$p"; done
  echo "== native, $load"
  report host "$scratch/before.$host" "$scratch/after.$host"
  report gamesim "$scratch/before.$sim" "$scratch/after.$sim"
  report rigsim "$scratch/before.$rig" "$scratch/after.$rig"
  kill "$host" 2>/dev/null; wait "$host" 2>/dev/null
  for p in "${busy[@]}"; do kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
done
