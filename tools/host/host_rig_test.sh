#!/usr/bin/env bash
# The device test from the host against rigsim on a pty, natively or under
# Wine (the host and the library in Wine, rigsim and the modem-line shim on
# the host as the simulated hardware):
#   host_rig_test.sh native|wine BINDIR SOURCEDIR SHIM PORTDIR RIGSIM STEP_CHECK
# For each case the controller frames must arrive with good check values,
# only the tested axis may move, its peak must be the amplitude, the test
# must begin and end at 0, and every frame must keep the step bound
# (step_check: the sine's own slope on its axis, nothing on the others).
# rigsim is started here and ended by its pid, also when a check fails.
set -uo pipefail
mode=$1 bin=$2 src=$3 shim=$4 portdir=$5 rigsim=$6 stepcheck=$7
work=$(mktemp -d "${TMPDIR:-/tmp}/vr_host_rig.XXXXXX")
cd "$work"
failures=0 passes=0
mkdir -p "$portdir"
rm -f "$portdir/rigsim.ready"
"$rigsim" --dir "$portdir" --port 'COM7:id=VID_1A86&PID_7523' >rigsim.log 2>&1 &
rigpid=$!
cleanup() {
  kill "$rigpid" 2>/dev/null
  wait "$rigpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
for _ in $(seq 100); do [ -f "$portdir/rigsim.ready" ] && break; sleep 0.05; done
[ -f "$portdir/rigsim.ready" ] || { echo "rigsim did not start"; exit 1; }

export VELLORAPID_PORT_DIR=$portdir
if [ "$mode" = wine ]; then
  host() { LD_PRELOAD=$shim wine "$bin/host.exe" "$@"; }
else
  export LD_LIBRARY_PATH=$bin
  export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0
  host() { LD_PRELOAD=$shim "$bin/host" "$@"; }
fi
cp "$src/tools/host/rig6dof.profile" rig.profile

check() {
  if [ "$2" -eq 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}

# axis amplitude hz seconds link expected-peak (rig6dof.profile: heave
# limited to +-30, roll to +-12)
while read -r axis amp hz secs link peak; do
  name="axis $axis, amplitude $amp, $hz Hz, $secs s, --link $link"
  before=$(grep -c '' rigsim.log)
  host --profile rig.profile --link "$link" --test-axis "$axis" --amplitude "$amp" --hz "$hz" --seconds "$secs" \
    >out.txt 2>err.txt </dev/null
  rc=$?
  sleep 0.3
  tail -n +"$((before + 1))" rigsim.log >case.log
  # A scan cannot tell which port answered when several have a supported
  # adapter (the Wine prefix registers more): then COM7 is among those named.
  if [ "$link" = auto ]; then id='link: controller identified on (COM7: .*VID_1A86&PID_7523|one of .*COM7)'
  else id='link: controller identified on COM7: .*VID_1A86&PID_7523'; fi
  check "$name: status 0, controller identified" \
    $([ $rc -eq 0 ] && grep -Eq "$id" out.txt; echo $?) \
    "rc $rc: $(tr -d '\r' <out.txt | tail -3) $(grep -v 'log file' err.txt | head -3)"
  check "$name: every check value good" $(! grep -q -e 'bad check value' -e unsealed case.log; echo $?)
  # rigsim prints: rigsim COM7: FC sway S surge S heave S yaw S roll S pitch S belt B wind W
  verdict=$(awk -v axis="$axis" -v peak="$peak" -v secs="$secs" '
    $3 == "FC" {
      n++
      for (k = 0; k < 6; k++) { v[k] = $(5 + 2 * k) + 0 }
      if (n == 1) first = v[axis]
      last = 0
      for (k = 0; k < 6; k++) {
        if (k != axis && v[k] != 0) other++
        if (v[k] != 0) last = 1
      }
      if ($17 != 0 || $19 != 0) other++
      a = v[axis] < 0 ? -v[axis] : v[axis]
      if (a > m) m = a
    }
    END {
      if (n < secs * 500 * 0.5) { print "only " n " frames"; exit }
      if (other) { print other " frames move another output"; exit }
      if (m < peak * 0.97 || m > peak + 0.0001) { print "peak " m ", not " peak; exit }
      f = first < 0 ? -first : first
      if (f > peak * 0.05) { print "starts at " first; exit }
      if (last) { print "does not end at 0"; exit }
      print "good " n
    }' case.log)
  check "$name: frames arrive, only axis $axis moves, peak $peak, from 0 to 0" \
    $([[ $verdict == good* ]]; echo $?) "$verdict"
  # The sine's largest step: its slope and the 1 s fade's, over a frame
  # that may come up to 20 ms late (the test catches up from there).
  names=(sway surge heave yaw roll pitch)
  live=$(awk -v a="$amp" -v f="$hz" 'BEGIN { printf "%.6f", a * (6.2832 * f + 1) * 0.02 }')
  steps=$("$stepcheck" --live "${names[$axis]}=$live" <case.log)
  check "$name: every frame keeps the step bound" $?  "$steps"
done <<'CASES'
0 10 2 3 COM7 10
2 30 1 3 COM7 30
4 8 2 3 auto 8
CASES

# An amplitude past the axis's rig limit is refused before anything moves:
# status 2 and the limit named (rig6dof.profile: heave +-30).
for amp in 999 1e39; do
  before=$(grep -c '' rigsim.log)
  host --profile rig.profile --link COM7 --test-axis 2 --amplitude "$amp" --hz 1 --seconds 3 >out.txt 2>err.txt </dev/null
  rc=$?
  check "amplitude $amp on heave (+-30): status 2, the limit named, no frame sent" \
    $([ $rc -eq 2 ] && grep -Eq "amplitude .*(exceeds the rig limits of axis 2 \(-30 to 30\)|at most 3.4e38)" err.txt &&
      ! tail -n +"$((before + 1))" rigsim.log | grep -q ' FC '; echo $?) "rc $rc: $(grep -v 'log file' err.txt)"
done

# A game through the link: the engine's own frames of the scripted flight
# reach the controller, sealed, within the rig limits of the profile.
if [ "$mode" = wine ]; then
  cp "$bin/gamesim.exe" X-Plane.exe
  sim() { wine ./X-Plane.exe "$@"; }
else
  cp "$bin/gamesim" X-Plane.exe
  sim() { ./X-Plane.exe "$@"; }
fi
sim --start 16 --seconds 9 --quiet --stop-file stop >/dev/null 2>&1 &
simpid=$!
before=$(grep -c '' rigsim.log)
host --profile rig.profile --link COM7 --seconds 7 >out.txt 2>err.txt </dev/null
rc=$?
touch stop
wait "$simpid" 2>/dev/null
tail -n +"$((before + 1))" rigsim.log >case.log
check "flight over the link: status 0, identified, running, link stopped" \
  $([ $rc -eq 0 ] && grep -q 'link: controller identified on COM7' out.txt && grep -q '^running   Xplane' out.txt &&
    grep -q '^game-source loop stopped' out.txt; echo $?) "rc $rc: $(tail -3 out.txt)"
check "flight over the link: every check value good" $(! grep -q -e 'bad check value' -e unsealed case.log; echo $?)
verdict=$(awk '$3 == "FC" { n++; for (k = 0; k < 6; k++) { v = $(5 + 2 * k) + 0; a = v < 0 ? -v : v
    if (a > m[k]) m[k] = a } }
  END { lim[0] = 40; lim[1] = 40; lim[2] = 30; lim[3] = 15; lim[4] = 12; lim[5] = 12
    if (n < 1000) { print "only " n " frames"; exit }
    for (k = 0; k < 6; k++) if (m[k] > lim[k] + 0.0001) { print "axis " k " at " m[k] " past its limit"; exit }
    if (m[1] == 0 && m[2] == 0 && m[5] == 0) { print "the rig never moved"; exit }
    print "good" }' case.log)
check "flight over the link: frames move the rig within its limits" $([ "$verdict" = good ]; echo $?) "$verdict"
# The fade-in from rest and the flight itself: within the step bound. The
# live steps are what the profile's filters make of the flight (heave's
# high pass answers the first telemetry with a spike, which the fade-in
# scales down to about 0.16 a frame; surge climbs by up to 0.1 a frame
# under Wine, whose ticks run longer), far below any jump a rider feels.
steps=$("$stepcheck" --steps --live 'sway=0.1,surge=0.2,heave=0.25,yaw=0.1,roll=0.1,pitch=0.2,belt=2,wind=2' <case.log)
check "flight over the link: every frame keeps the step bound" $? "$steps"
echo "flight over the link: $steps"

# Refusals before anything moves.
printf 'ready 1\nrig 0 -1 1\n' >sway-only.profile
host --profile sway-only.profile --link COM7 --test-axis 3 --amplitude 1 --seconds 3 >out.txt 2>err.txt </dev/null
rc=$?
check "an axis without rig limits is refused (status 2)" \
  $([ $rc -eq 2 ] && grep -q "needs the rig limits of that axis: a line 'rig 3 MIN MAX'" err.txt; echo $?) "rc $rc"
before=$(grep -c '' rigsim.log)
host --profile rig.profile --link COM9 --test-axis 1 --amplitude 1 --seconds 3 >out.txt 2>err.txt </dev/null
rc=$?
check "no controller on the port: status 1, a warning, no frame sent" \
  $([ $rc -eq 1 ] && grep -q 'no controller identified on COM9' err.txt &&
    grep -q '^warning: .*COM9' out.txt &&
    ! tail -n +"$((before + 1))" rigsim.log | grep -q ' FC '; echo $?) "rc $rc: $(grep -v 'log file' err.txt)"

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
