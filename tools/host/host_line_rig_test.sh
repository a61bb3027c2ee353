#!/usr/bin/env bash
# The controller's line through the real host and rigsim, natively or under
# Wine (the host and the library in Wine, rigsim and the modem-line shim on
# the host as the simulated hardware), while gamesim flies X-Plane:
#   host_line_rig_test.sh native|wine BINDIR SOURCEDIR SHIM PORTDIR RIGSIM STEPCHECK
# The controller's rest after it was away is a new line: the bound applies
# to the frames from each event on (the start of a run, the game's
# connection, is not what these cases are about).
# Cases: the controller killed and restarted (--link auto and --link COM7),
# its port dropped for a second, the controller not reading for 3 s, the
# host stopped for 2.1 s (SIGSTOP/SIGCONT), and random datagrams on each
# UDP game's port whose format has a signature. Every frame rigsim receives
# is put to the step bound (step_check); each case also prints its figures
# (frames after the event, the largest step, the backlog).
# rigsim and gamesim are ended by their pids, also when a check fails.
set -uo pipefail
mode=$1 bin=$2 src=$3 shim=$4 portdir=$5 rigsim=$6 stepcheck=$7
work=$(mktemp -d "${TMPDIR:-/tmp}/vr_line_rig.XXXXXX")
cd "$work"
failures=0 passes=0
rigpid="" simpid="" hostpid=""
cleanup() {
  for p in $hostpid $simpid $rigpid; do kill -CONT "$p" 2>/dev/null; kill "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
  [ -n "${VR_KEEP_WORK:-}" ] && echo "kept $work" || rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
mkdir -p "$portdir"

check() {
  if [ "$2" -eq 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}
frames() {
  local n
  n=$(grep -c ' FC sway ' "$1" 2>/dev/null)
  echo "${n:-0}"
}
# The frames of log $1 from its line $2 on (a line number, or a pattern
# whose first match starts them), in a file of their own, named in $3.
frames_from() {
  if [[ $2 =~ ^[0-9]+$ ]]; then tail -n +"$2" "$1"; else sed -n "/$2/,\$p" "$1"; fi | grep ' FC sway ' >"$3"
}
# Waits up to $3 s until log $1 holds $2 frames.
wait_frames() {
  local i
  for i in $(seq $(($3 * 20))); do [ "$(frames "$1")" -ge "$2" ] && return 0; sleep 0.05; done
  return 1
}
# rigsim with a log of its own ($1) and its port options ($2).
start_rigsim() {
  rm -f "$portdir/rigsim.ready"
  "$rigsim" --dir "$portdir" --port "COM7:id=VID_1A86&PID_7523${2:+,$2}" >"$1" 2>&1 &
  rigpid=$!
  local i
  for i in $(seq 100); do [ -f "$portdir/rigsim.ready" ] && return 0; sleep 0.05; done
  echo "rigsim did not start"
  exit 1
}
stop_rigsim() { kill "$rigpid" 2>/dev/null; wait "$rigpid" 2>/dev/null; rigpid=""; }

export VELLORAPID_PORT_DIR=$portdir
if [ "$mode" = wine ]; then
  host() { LD_PRELOAD=$shim exec wine "$bin/host.exe" "$@"; }
  cp "$bin/gamesim.exe" X-Plane.exe
  game() { exec wine ./X-Plane.exe "$@"; }
else
  export LD_LIBRARY_PATH=$bin
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
  host() { LD_PRELOAD=$shim exec "$bin/host" "$@"; }
  cp "$bin/gamesim" X-Plane.exe
  game() { exec ./X-Plane.exe "$@"; }
fi
cp "$src/tools/host/rig6dof.profile" rig.profile

# The flight from its climb on, for as long as the host runs.
start_flight() {
  rm -f stop
  (game --start 10 --seconds "$1" --quiet --stop-file stop >/dev/null 2>&1) &
  simpid=$!
}
stop_flight() { touch stop; wait "$simpid" 2>/dev/null; simpid=""; }
start_host() {
  (host --profile rig.profile --quiet "$@" >host.out 2>host.err </dev/null) &
  hostpid=$!
}
wait_host() { wait "$hostpid" 2>/dev/null; local rc=$?; hostpid=""; return $rc; }

# The live step of the flight: what the filters make of live telemetry from
# one frame to the next, over a run without any transition (past the fade
# in of the first identification), with room for the flight's other phases.
live_steps() {
  tail -n +2600 "$1" | "$stepcheck" --steps --fade-ms 4000 2>/dev/null |
    awk '/largest steps/ { for (i = 1; i <= NF; ++i) if ($i ~ /^(sway|surge|heave|yaw|roll|pitch|belt|wind)$/) {
        v = $(i + 1) * 2 + 0.01; out = out (out ? "," : "") $i "=" v } } END { print out }'
}

# Frames of one rigsim log put to the step bound: bound prints its words
# (the largest steps, and the first step that breaks it), bounded its
# status.
bound() { "$stepcheck" --fade-ms 4000 --live "$2" --steps "$1" 2>&1 | tr '\n' ' '; }
bounded() { "$stepcheck" --fade-ms 4000 --live "$2" "$1" >/dev/null 2>&1; }

echo "baseline: the flight over COM7 without a transition"
start_rigsim rig0.log
start_flight 21
start_host --link COM7 --seconds 18
wait_host
stop_flight
stop_rigsim
live=$(live_steps rig0.log)
check "baseline: frames arrive ($(frames rig0.log)), live step measured ($live)" \
  $([ "$(frames rig0.log)" -gt 6000 ] && [ -n "$live" ]; echo $?)

# --- the controller killed and restarted, on a scan and on a fixed port
for link in auto COM7; do
  name="controller killed and restarted, --link $link"
  start_rigsim rig1.log
  # The host's run leaves room for the frames after each event also where a
  # loaded machine makes the wait for the first 2600 frames long.
  start_flight 28
  start_host --link "$link" --seconds 24
  wait_frames rig1.log 2600 15
  stop_rigsim
  sleep 1
  start_rigsim rig2.log
  wait_host
  rc=$?
  stop_flight
  stop_rigsim
  after=$(frames rig2.log)
  first=$(grep -m1 ' FC sway ' rig2.log | sed 's/.* FC //')
  words=$(bound rig2.log "$live")
  echo "     figures: $after frames after the restart; first frame: $first; $words"
  check "$name: status 0, frames again after the restart" $([ $rc -eq 0 ] && [ "$after" -gt 1500 ]; echo $?) \
    "rc $rc, $after frames: $(tail -3 host.out)"
  check "$name: the first frame after the restart is the rig's rest" \
    $(echo "$first" | awk '{ for (k = 2; k <= 12; k += 2) if ($k != 0) bad = 1; exit bad }'; echo $?) "$first"
  check "$name: every frame within the step bound" $(bounded rig2.log "$live"; echo $?) "$words"
done

# --- the port dropped for a second (a USB cable pulled and put back)
name="port dropped for 1 s, --link COM7"
start_rigsim rig1.log vanish=1000
start_flight 24
start_host --link COM7 --seconds 20
wait_frames rig1.log 2600 15
before=$(frames rig1.log)
kill -USR2 "$rigpid"
wait_host
rc=$?
stop_flight
stop_rigsim
# The controller had its port back as a new line: its frames from then on.
frames_from rig1.log 'vanished for' back.log
after=$(frames back.log)
first=$(head -1 back.log | sed 's/.* FC //')
words=$(bound back.log "$live")
echo "     figures: $after frames after the port came back; first frame: $first; $words"
check "$name: frames again after the port came back" $([ $rc -eq 0 ] && [ "$after" -gt 1500 ]; echo $?) "rc $rc, $after frames"
check "$name: the first frame after it came back is the rig's rest" \
  $(echo "$first" | awk '{ for (k = 2; k <= 12; k += 2) if ($k != 0) bad = 1; exit bad }'; echo $?) "$first"
check "$name: every frame within the step bound" $(bounded back.log "$live"; echo $?) "$words"

# --- the controller not reading for 3 s
name="controller not reading for 3 s, --link COM7"
start_rigsim rig1.log stall=3000
start_flight 24
start_host --link COM7 --seconds 20
wait_frames rig1.log 2600 15
kill -USR1 "$rigpid"
wait_host
rc=$?
stop_flight
stop_rigsim
backlog=$(sed -n 's/.*reading again, \(-*[0-9]*\) bytes waiting.*/\1/p' rig1.log | head -1)
# From the stall on: the last frames before it, the few of its backlog, and
# the glide from there once the controller reads again.
frames_from rig1.log 'not reading for' stall.log
words=$(bound stall.log "$live")
echo "     figures: $backlog bytes ($((${backlog:-0} / 36)) frames) waited for the controller when it read again; $words"
check "$name: it read again and got at most a few frames of backlog" \
  $([ -n "$backlog" ] && [ "$backlog" -le 216 ]; echo $?) "backlog ${backlog:-none} bytes"
check "$name: every frame within the step bound" $(bounded stall.log "$live"; echo $?) "$words"

# --- the host stopped for 2.1 s
name="host stopped for 2.1 s"
start_rigsim rig1.log
start_flight 16
start_host --link COM7 --seconds 12 --record rec.csv
wait_frames rig1.log 2600 15
stopped_at=$(frames rig1.log)
kill -STOP "$hostpid"
sleep 2.1
kill -CONT "$hostpid"
wait_host
rc=$?
stop_flight
stop_rigsim
# The most ticks of any 100 in a row in which the telemetry took new values
# (any input channel changed): about 100/8 while the flight's 60 Hz
# datagrams arrive in real time.
fresh=$(awk -F, 'NR == 1 { for (i = 3; i <= NF; ++i) if ($i ~ /^cue/) break; last_in = i - 1; next }
  /^[a-z]/ { next }
  { row = ""; for (i = 3; i <= last_in; ++i) row = row "," $i; n++; ch[n] = (row != last); last = row }
  END { for (i = 1; i <= n; ++i) { s += ch[i]; if (i > 100) s -= ch[i - 100]; if (s > m) m = s } print m + 0 }' rec.csv)
grep ' FC sway ' rig1.log | tail -n +"$((stopped_at - 20))" >stopped.log
words=$(bound stopped.log "$live")
echo "     figures: at most $fresh ticks with new telemetry in 100; $words"
check "$name: status 0, telemetry never replayed faster than it came" $([ $rc -eq 0 ] && [ "$fresh" -le 25 ]; echo $?) \
  "rc $rc, $fresh new values in 100 ticks"
check "$name: every frame within the step bound" $(bounded stopped.log "$live"; echo $?) "$words"

# --- random datagrams on the port of each UDP game whose format has a
# signature, while that game holds one moment (the rig stands still): the
# random datagrams must move nothing. Sent to loopback only.
spray() {
  python3 - "$1" <<'PY'
import os, socket, sys, time
port = int(sys.argv[1]); s = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
end = time.time() + 3
while time.time() < end:
    for _ in range(20):
        s.sendto(os.urandom(42 + int.from_bytes(os.urandom(2), "little") % 1400), ("127.0.0.1", port))
    time.sleep(0.01)
PY
}
if [ "$mode" = wine ]; then simexe() { exec wine "./$1" "${@:2}"; }; else simexe() { exec "./$1" "${@:2}"; }; fi
while read -r key exe port; do
  name="random datagrams on $key's port $port"
  if [ "$mode" = wine ]; then cp "$bin/gamesim.exe" "$exe"; else cp "$bin/gamesim" "$exe"; fi
  start_rigsim rig1.log
  rm -f stop
  (simexe "$exe" --game "$key" --start 14 --hold --seconds 20 --quiet --stop-file stop >/dev/null 2>&1) &
  simpid=$!
  # Long enough for the fade-in (the 3000 frames waited for) and the 3 s of
  # datagrams after it, also where a loaded machine makes the wait long.
  start_host --link COM7 --seconds 16
  wait_frames rig1.log 3000 15
  before=$(frames rig1.log)
  spray "$port"
  wait_host
  stop_flight
  stop_rigsim
  tail -n +"$((before + 1))" rig1.log | grep ' FC sway ' >spray.log
  words=$("$stepcheck" --steps --fade-ms 4000 spray.log 2>&1 | tr '\n' ' ')
  moved=$(awk '{ for (k = 5; k <= 19; k += 2) { if (NR > 1 && $k != prev[k]) m++; prev[k] = $k } } END { print m + 0 }' spray.log)
  echo "     figures: $(grep -c '' spray.log) frames during the datagrams, $moved output changes; $words"
  check "$name: the rig does not move" $([ "$(grep -c '' spray.log)" -gt 500 ] && [ "$moved" -eq 0 ]; echo $?) \
    "$moved changes: $words"
done <<'GAMES'
xplane X-Plane.exe 4321
beamng BeamNG.drive.exe 4444
lfs LFS.exe 4123
f1 F1_24.exe 20777
GAMES

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
