#!/usr/bin/env bash
# The Proton bridge: a native engine publishes the rig pose as a POSIX
# object that a Windows client under Wine cannot open; pose_bridge, under
# Wine in the same prefix as the client, mirrors it into the Windows
# mapping, and the consumer check (pose_client under Wine) sees the lap's
# motion as the README says the rig makes it. When the engine stops, the
# bridge removes its mapping after the client's grace and ends.
#   bridge_check.sh WINBIN NATIVEBIN SOURCEDIR
# WINBIN: this Windows build's bin (pose_bridge.exe, pose_client.exe);
# NATIVEBIN: a native build's bin (host, libvellorapid.so, gamesim). Status
# 77 (skipped) without a native build. Every process started here is ended
# by its pid (gamesim through its stop file first), also on failure.
set -uo pipefail
win=$1 native=$2 src=$3
if [ ! -x "$native/host" ] || [ ! -x "$native/gamesim" ] || [ ! -e "$native/libvellorapid.so" ]; then
  echo "skipped: no native build in $native (build the linux preset first)"
  exit 77
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/vr_pose_bridge.XXXXXX")
cd "$work"
failures=0 passes=0
simpid= hostpid= bridgepid=
end_pid() {  # end_pid VAR: end the process whose pid VAR holds
  local pid=${!1}
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  printf -v "$1" ''
}
stop_sim() {
  [ -n "$simpid" ] || return 0
  touch "$work/stop"
  for _ in $(seq 50); do kill -0 "$simpid" 2>/dev/null || break; sleep 0.1; done
  end_pid simpid
}
cleanup() {
  stop_sim
  end_pid hostpid
  end_pid bridgepid
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

check() {  # check NAME CONDITION-STATUS [details]
  if [ "$2" -eq 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}
client() {  # client ARGS: pose_client under Wine, its status in $rc, its output in client.txt
  wine "$win/pose_client.exe" "$@" >client.txt 2>&1 </dev/null
  rc=$?
  tr -d '\r' <client.txt >client.n && mv client.n client.txt
}
wait_for() {  # wait_for SECONDS COMMAND...: until COMMAND succeeds
  local end=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.1
  done
}
gone() { ! kill -0 "$1" 2>/dev/null; }

# A source that never comes: the bridge gives up when told to.
wine "$win/pose_bridge.exe" --source 'Z:\nonexistent\vr_pose_block' --wait 1 >nosource.txt 2>&1 </dev/null
rc=$?
check "no source: the bridge gives up after --wait with status 1" \
  $([ $rc -eq 1 ] && grep -q 'no rig pose at' nosource.txt; echo $?) "status $rc: $(cat nosource.txt)"

# The native engine on the lap, publishing the pose.
(LD_LIBRARY_PATH=$native exec "$native/gamesim" --game dirtrally2 --seconds 0 --quiet --stop-file "$work/stop" \
  >/dev/null 2>&1 </dev/null) &
simpid=$!
cp "$src/tools/host/rig6dof.profile" shipped.profile
(LD_LIBRARY_PATH=$native exec "$native/host" --profile shipped.profile --vr-pose --seconds 600 --quiet \
  >host.txt 2>&1 </dev/null) &
hostpid=$!
check "the native host publishes /dev/shm/Local_motionRigPose" \
  $(wait_for 15 test -e /dev/shm/Local_motionRigPose; echo $?) "$(cat host.txt)"

# Without the bridge a Windows client finds nothing.
client --seconds 2
check "without the bridge the Windows client finds no block" \
  $([ $rc -eq 1 ] && grep -q '^pose_client: no block' client.txt; echo $?) "status $rc: $(cat client.txt)"

(exec wine "$win/pose_bridge.exe" --wait 30 >bridge.txt 2>&1 </dev/null) &
bridgepid=$!
check "the bridge mirrors the native block" \
  $(wait_for 30 grep -q '^pose_bridge: mirroring' bridge.txt; echo $?) "$(tr -d '\r' <bridge.txt)"

phases=(
  "under_power forward,nose-up"
  "braking back,nose-down"
  "in_the_right-hander right,turn-right,lean-left"
)
for p in "${phases[@]}"; do
  read -r what words <<<"$p"
  client --expect "$words" --seconds 40
  check "through the bridge, ${what//_/ }: the Windows client sees $words" $([ $rc -eq 0 ]; echo $?) \
    "status $rc: $(cat client.txt)"
  grep '^holds' client.txt | sed 's/^/     /'
done

# The engine stops: its object goes, the bridge ends within the grace (3 s,
# then one reopen) and its mapping with it.
end_pid hostpid
check "the native object goes with the host" $(wait_for 10 test ! -e /dev/shm/Local_motionRigPose; echo $?)
pid=$bridgepid
wait_for 15 gone "$pid"
ended=$?
wait "$pid" 2>/dev/null
status=$?
bridgepid=
tr -d '\r' <bridge.txt >bridge.n && mv bridge.n bridge.txt
check "the bridge ends with status 0 once the source has gone" \
  $([ $ended -eq 0 ] && [ $status -eq 0 ] && grep -q 'has gone;.*removed' bridge.txt; echo $?) \
  "ended $ended status $status: $(cat bridge.txt)"
client --seconds 2
check "the bridge's mapping has gone with it" $([ $rc -eq 1 ] && grep -q '^pose_client: no block' client.txt; echo $?) \
  "status $rc: $(cat client.txt)"
stop_sim

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
