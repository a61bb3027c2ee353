#!/usr/bin/env bash
# The consumer check: what a headset client reads from the rig pose block
# while the shipped six-axis profile plays gamesim's lap is the motion the
# README says the rig makes, moment by moment; with the profile's pose
# factors removed the client sees yaw, roll and pitch the wrong way round.
#   lap_check.sh native|wine BINDIR SOURCEDIR
# The engine (the reference host with --vr-pose), the game (gamesim as DiRT
# Rally 2 driving laps) and the client (pose_client) are three processes;
# under Wine all three run in this build's prefix. The lap plays on (a
# moment held still would look like a paused game, which the rig holds):
# each check waits, with a deadline past a whole lap, for its phase to come
# round. Every process started here is ended by its pid (gamesim through
# its stop file first), also when a check fails.
set -uo pipefail
mode=$1 bin=$2 src=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vr_pose_lap.XXXXXX")
cd "$work"
failures=0 passes=0
simpid= hostpid=
stop_sim() {
  [ -n "$simpid" ] || return 0
  touch "$work/stop"
  for _ in $(seq 50); do kill -0 "$simpid" 2>/dev/null || break; sleep 0.1; done
  kill "$simpid" 2>/dev/null
  wait "$simpid" 2>/dev/null
  rm -f "$work/stop"
  simpid=
}
stop_host() {
  [ -n "$hostpid" ] || return 0
  kill "$hostpid" 2>/dev/null
  wait "$hostpid" 2>/dev/null
  hostpid=
}
cleanup() {
  stop_sim
  stop_host
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Each program runs with exec in its subshell, so the pid taken of a
# background start is the program's own.
if [ "$mode" = wine ]; then
  host() { exec wine "$bin/host.exe" "$@"; }
  sim() { exec wine "$bin/gamesim.exe" "$@"; }
  client() { wine "$bin/pose_client.exe" "$@"; }
else
  export LD_LIBRARY_PATH=$bin
  host() { exec "$bin/host" "$@"; }
  sim() { exec "$bin/gamesim" "$@"; }
  client() { "$bin/pose_client" "$@"; }
fi

check() {  # check NAME CONDITION-STATUS [details]
  if [ "$2" -eq 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}

# The shipped profile, and the same without its pose lines.
cp "$src/tools/host/rig6dof.profile" shipped.profile
grep -v '^pose ' shipped.profile >nofactors.profile
check "the shipped profile sets pose factors" $(grep -q '^pose ' shipped.profile; echo $?)

start_host() {  # start_host PROFILE
  (host --profile "$1" --vr-pose --seconds 600 --quiet >host.txt 2>&1 </dev/null) &
  hostpid=$!
}
laps() {  # gamesim drives laps from the start line until stopped
  (sim --game dirtrally2 --seconds 0 --quiet --stop-file "$work/stop" >/dev/null 2>&1 </dev/null) &
  simpid=$!
}
expect() {  # expect WORDS [SECONDS]: the client reads WORDS holding for 0.5 s
  client --expect "$1" --seconds "${2:-40}" >client.txt 2>&1 </dev/null
  rc=$?
  tr -d '\r' <client.txt >client.n && mv client.n client.txt
}

# The README's lap table, in the lap's order: what the rig makes of each
# phase.
phases=(
  "under_power forward,nose-up"
  "braking back,nose-down"
  "in_the_right-hander right,turn-right,lean-left"
)
start_host shipped.profile
laps
for p in "${phases[@]}"; do
  read -r what words <<<"$p"
  expect "$words"
  check "shipped profile, ${what//_/ }: the client sees $words" $([ $rc -eq 0 ]; echo $?) "status $rc: $(cat client.txt)"
  grep '^holds' client.txt | sed 's/^/     /'
done
stop_host

# Without the factors the block carries the controller's signs: the client
# sees the seat turn left, lean right and pitch nose down under power,
# the opposite of the rig, so it would double the motion.
start_host nofactors.profile
expect right,turn-left,lean-right
check "factors removed, in the right-hander: the client sees turn-left and lean-right" $([ $rc -eq 0 ]; echo $?) \
  "status $rc: $(cat client.txt)"
grep '^holds' client.txt | sed 's/^/     /'
# Still in the corner (it lasts 8 s): the README's words do not hold.
expect right,turn-right,lean-left 2
check "factors removed, in the right-hander: the README's motion does not hold (turn-right, lean-left)" \
  $([ $rc -eq 1 ] && grep -q '^does not hold: turn-right,lean-left;' client.txt; echo $?) "status $rc: $(cat client.txt)"
grep '^does not hold' client.txt | sed 's/^/     /'
expect forward,nose-down
check "factors removed, under power: the client sees nose-down" $([ $rc -eq 0 ]; echo $?) "status $rc: $(cat client.txt)"
stop_host
stop_sim

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
