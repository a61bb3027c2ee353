#!/usr/bin/env bash
# The host as a user runs it, natively or under Wine:
#   host_cli_test.sh native|wine BINDIR SOURCEDIR
# its command-line conventions, strict profiles (FILE:LINE errors, nothing
# started), the status words over a game's life (searching, connected,
# running, dropped), a recording of the scripted flight with no tick
# missing, and its plot as an SVG with one path per channel.
# gamesim is started here and ended through its stop file (by its pid if
# it has not gone), also when a check fails.
set -uo pipefail
mode=$1 bin=$2 src=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vr_host_cli.XXXXXX")
cd "$work"
failures=0 passes=0
simpid=
cleanup() {
  touch "$work/stop"
  if [ -n "$simpid" ]; then
    for _ in $(seq 50); do kill -0 "$simpid" 2>/dev/null || break; sleep 0.1; done
    kill "$simpid" 2>/dev/null
    wait "$simpid" 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

if [ "$mode" = wine ]; then
  host_cmd=(wine "$bin/host.exe")
  cp "$bin/gamesim.exe" "$work/X-Plane.exe"
  sim_cmd=(wine "$work/X-Plane.exe")
else
  export LD_LIBRARY_PATH=$bin
  host_cmd=("$bin/host")
  cp "$bin/gamesim" "$work/X-Plane.exe"
  sim_cmd=("$work/X-Plane.exe")
fi

host() { "${host_cmd[@]}" "$@"; }
sim() { "${sim_cmd[@]}" "$@"; }
check() {  # check NAME CONDITION-STATUS [details]
  if [ "$2" -eq 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}
run() {  # run ARGS...: host's status in $rc, its output in out.txt / err.txt
  host "$@" >out.txt 2>err.txt </dev/null
  rc=$?
  tr -d '\r' <out.txt >out.n && mv out.n out.txt
  tr -d '\r' <err.txt | grep -v -e 'log file' -e '^fixme:' -e '^err:' >err.n; mv err.n err.txt
}
lines() { grep -c '' "$1"; }

# --- conventions: help and version on stdout with 0, bad usage one line with 2
run --help
check "--help: status 0, usage on stdout, nothing on stderr" \
  $([ $rc -eq 0 ] && grep -q '^usage: host' out.txt && [ ! -s err.txt ]; echo $?)
run --version
check "--version" $([ $rc -eq 0 ] && grep -q '^host (Vellorapid) [0-9]' out.txt; echo $?)
run --list-channels
check "--list-channels: every channel with its unit" \
  $([ $rc -eq 0 ] && [ "$(grep -c '^slot ' out.txt)" = 41 ] && grep -Eq '^slot  3  lateral_accel_g +m/s\^2$' out.txt &&
    grep -Eq '^slot 14  yaw_speed +deg/s$' out.txt && grep -Eq '^slot 29  stall +-$' out.txt; echo $?) "$(head -3 out.txt)"
while IFS='|' read -r args reason; do
  # shellcheck disable=SC2086
  run $args
  check "bad usage '$args': status 2, one line" \
    $([ $rc -eq 2 ] && [ "$(lines err.txt)" -eq 1 ] && grep -qF -- "$reason" err.txt && [ ! -s out.txt ]; echo $?) \
    "rc $rc: $(cat err.txt)"
done <<'CASES'
--bogus|unknown option --bogus
--seconds soon|--seconds takes a number, not 'soon'
--seconds|--seconds needs a value
--link COM|--link takes auto or COMn
--gt7 ps5.local|--gt7 takes the console's IPv4 address
--gt7|--gt7 needs a value
--test-axis 6|--test-axis takes a rig axis 0-5
--amplitude 3|--amplitude and --hz belong to --test-axis
--test-axis 1 --record r.csv|--record records a game
plot r.csv|plot needs --out FILE.svg
plot --out x.svg|plot needs a recording
CASES

# --- failures: status 1 with the reason
run --record no/such/dir/r.csv --seconds 1
check "a recording that cannot be created: status 1, nothing started" \
  $([ $rc -eq 1 ] && grep -qx 'host: cannot create no/such/dir/r.csv' err.txt && ! grep -q started out.txt; echo $?) \
  "rc $rc: $(cat err.txt)"
if [ "$mode" = native ]; then
  # As the README runs it: no LD_LIBRARY_PATH, the library found beside it.
  env -u LD_LIBRARY_PATH "$bin/host" --list-channels >out.txt 2>err.txt </dev/null
  rc=$?
  check "run without LD_LIBRARY_PATH: the library beside the host loads" \
    $([ $rc -eq 0 ] && grep -q '^loaded libvellorapid.so [0-9]*\.[0-9]*\.[0-9]*$' out.txt; echo $?) "rc $rc: $(cat err.txt)"
  mkdir -p alone && cp "$bin/host" alone/host
  env -u LD_LIBRARY_PATH alone/host --seconds 1 >out.txt 2>err.txt </dev/null
  rc=$?
  check "no library to load: status 1, one line with the loader's reason" \
    $([ $rc -eq 1 ] && grep -q '^host: cannot load libvellorapid.so (error 1: libvellorapid.so: cannot open shared object file' err.txt && [ "$(lines err.txt)" -eq 1 ]; echo $?) \
    "rc $rc: $(cat err.txt)"
fi

# --- strict profiles: every bad line named, nothing started
cat >bad.profile <<'PROFILE'
ready 1
input x -5 5
rig 0 2 1
filter 0 0 GAIN(VALUE;2)
frobnicate
PROFILE
run --profile bad.profile --seconds 1
check "malformed profile: status 1, every line named" \
  $([ $rc -eq 1 ] && grep -qx "bad.profile:2: bad axis 'x' (a whole number 0-7)" err.txt &&
    grep -qx 'bad.profile:3: minimum 2 is above maximum 1' err.txt &&
    grep -q '^bad.profile:5: unknown keyword' err.txt && [ "$(lines err.txt)" -eq 3 ]; echo $?) "$(cat err.txt)"
check "malformed profile: nothing started" $(! grep -q -e 'started' -e 'loaded' out.txt; echo $?)
printf 'ready 1\nfilter 0 0 GAIN(VALUE;2)\nfilter 0 1 GAIN(EMALP(VALUE;10)\n' >refused.profile
run --profile refused.profile --seconds 1
check "refused filter: status 1 with the reason" \
  $([ $rc -eq 1 ] && grep -qx "refused.profile:3: filter 'GAIN(EMALP(VALUE;10)' refused by the engine: at character 11: expected ')' closing this '('" err.txt; echo $?) \
  "rc $rc: $(cat err.txt)"
check "refused filter: the loop never started" $(! grep -q 'started' out.txt; echo $?)
run --profile missing.profile
check "missing profile: status 1" $([ $rc -eq 1 ] && grep -qx 'missing.profile: cannot read the file' err.txt; echo $?)

# --- the files a person names: a directory, a device, a NUL byte, a file
# past its bound, ticks a plot cannot draw; each refused with "FILE: reason"
# and status 1, within seconds (a read without end would hang here). Under
# Wine /dev/zero is no file at all. (No file here is named nul.*: that is a
# device name on Windows.)
mkdir adir
zero_reason="/dev/zero: not a regular file"
[ "$mode" = wine ] && zero_reason="/dev/zero: cannot read the file"
printf 'ready 1\nfilter 0 0 GAIN(VALUE;2)\000)\n' >withnul.profile
head -c $((1024 * 1024 + 1)) /dev/zero | tr '\0' '#' >big.profile
printf 'tick,roll_position,cue1\n0,1,2\n1,\000,3\n' >withnul.csv
printf 'tick,cue0,cue1\n1e18,1,2\n1000000000000000256,2,3\n' >huge-ticks.csv
printf 'tick,cue0,cue1\n0,1,2\nnan,2,3\n' >nan-tick.csv
printf 'tick,cue0,cue1\n0,1e308,2\n1,-1e308,3\n' >wide.csv
while IFS='|' read -r tool args reason; do
  # shellcheck disable=SC2086
  if [ "$tool" = host ]; then timeout 60 "${host_cmd[@]}" $args >out.txt 2>err.txt </dev/null
  else timeout 60 "${sim_cmd[@]}" $args >out.txt 2>err.txt </dev/null; fi
  rc=$?
  tr -d '\r' <err.txt | grep -v -e '^fixme:' -e '^err:' >err.n; mv err.n err.txt
  reason=${reason/\$zero_reason/$zero_reason}
  check "$tool $args: status 1, '$reason'" $([ $rc -eq 1 ] && grep -qF -- "$reason" err.txt; echo $?) \
    "rc $rc: $(head -c 300 err.txt)"
done <<'CASES'
host|--profile adir --seconds 1|adir: not a regular file (a directory)
host|--profile /dev/zero --seconds 1|$zero_reason
host|--profile withnul.profile --seconds 1|withnul.profile: holds a NUL byte (line 2)
host|--profile big.profile --seconds 1|big.profile: too large (1048577 bytes; at most 1 MB, the most a profile may be)
host|plot /dev/zero --out x.svg|$zero_reason
host|plot adir --out x.svg|adir: not a regular file (a directory)
host|plot withnul.csv --out x.svg|withnul.csv: holds a NUL byte (line 3)
host|plot nan-tick.csv --out x.svg|nan-tick.csv:3: tick 'nan' is not a finite number
host|plot wide.csv --out x.svg --channels cue0,cue1|the values span more than a plot can scale
sim|--game dirtrally2 --replay /dev/zero|$zero_reason
sim|--game dirtrally2 --replay adir|adir: not a regular file (a directory)
sim|--game dirtrally2 --replay withnul.csv|holds a NUL byte
CASES
# Ticks a float step cannot advance still draw, at once.
timeout 60 "${host_cmd[@]}" plot huge-ticks.csv --out huge.svg --channels cue0,cue1 >out.txt 2>err.txt </dev/null
rc=$?
check "plot of ticks at 1e18: status 0, no NaN in the drawing" \
  $([ $rc -eq 0 ] && ! grep -qi nan huge.svg; echo $?) "rc $rc: $(head -c 300 err.txt)"

# --- a game that is found but not ready: the warning
sim --seconds 0 --quiet --stop-file stop >/dev/null 2>&1 &
simpid=$!
printf 'filter 0 0 GAIN(VALUE;2)\n' >notready.profile
run --profile notready.profile --seconds 4
check "not ready: 'connected' with a warning" \
  $([ $rc -eq 0 ] && grep -q '^connected Xplane' out.txt && grep -q '^warning: Xplane is connected but the motion system is not ready' out.txt; echo $?) \
  "$(cat out.txt err.txt)"
check "not ready: no tick length shown while not running" $(! grep -q 'tick' out.txt; echo $?)
touch "$work/stop"
wait "$simpid" 2>/dev/null
simpid=
rm -f "$work/stop"
sleep 1

# --- the scripted flight recorded: the host searches, the game appears,
# flies the take-off for 5 s and stops; its values stand still (frozen),
# the engine drops it 2 s later and the host searches again.
( sleep 1.5; exec 3>&-; sim --start 16 --seconds 5 --quiet --stop-file stop >/dev/null 2>&1 ) &
simpid=$!
run --profile "$src/tools/host/demo.profile" --seconds 11 --record flight.csv
words=$(awk '{print $1}' out.txt | grep -x -e searching -e connected -e running -e frozen -e dropped | uniq | tr '\n' ' ')
check "status words follow the game: searching, running, frozen, dropped, searching" \
  $([ $rc -eq 0 ] && [ "$words" = "searching running frozen dropped searching " ]; echo $?) "rc $rc, words: $words; $(cat err.txt)"
check "running shows the game and the tick length, never the raw counter" \
  $(grep '^running' out.txt | head -1 | grep -Eq '^running +Xplane \(id [0-9]+\)  tick [0-9]+\.[0-9]{2} ms$'; echo $?) \
  "$(grep '^running' out.txt | head -1)"
rows=$(($(lines flight.csv) - 2))
cues=$(for c in $(seq 0 22); do printf ',cue%d' "$c"; done)
check "recording: header of tick, game_id, the named channels and 23 cues" \
  $(head -1 flight.csv | tr -d '\r' | grep -Eq "^tick,game_id,lateral_speed,.*,simtools_axis4b${cues}\$"; echo $?) \
  "$(head -1 flight.csv | cut -c1-200)"
# The units row: X-Plane's units (its speed in mph), accelerations in
# m/s^2, the cues in rig units.
units=$(tr -d '\r' <flight.csv | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) c[$i] = i; next }
  NR == 2 { print $1, $c["vertica_accel_g"], $c["pitch_position"], $c["yaw_speed"], $c["speed"], $c["cue0"]; exit }')
check "recording: a units row of the game's units" $([ "$units" = "unit m/s^2 deg deg/s mph rig units" ]; echo $?) "$units"
# Every row: its tick is its row number, the field count is the header's,
# and the game id is the game's.
bad=$(tr -d '\r' <flight.csv | awk -F, 'NR == 1 { n = NF; next } NR == 2 { if (NF != n) { print NR; exit } next }
  NR == 3 { id = $2 } NF != n || $1 != NR - 3 || $2 != id { print NR; exit }')
check "recording: no tick missing, fields complete, one game id" $([ -z "$bad" ] && [ "$rows" -gt 0 ]; echo $?) \
  "first bad line $bad"
# The engine ran about 5 s of flight plus 2 s of silence before the drop,
# 500 ticks a second (3500 rows), fewer where a loaded machine stalls the
# loop. A recording that lost ticks to a full history fails the check above
# (a tick missing) and the host exits 1; this one bounds the span: more than
# one second of ticks, never more than the 8 s the game and the drop took.
check "recording: as many ticks as the engine ran ($rows)" $([ "$rows" -ge 500 ] && [ "$rows" -le 4000 ]; echo $?)
pitch=$(tr -d '\r' <flight.csv | awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) if ($i == "pitch_position") c = i; next } NR == 2 { next }
  { v = $c + 0; if (v > m) m = v } END { print (m > 1) ? "moves" : "flat" }')
check "recording: the flight's pitch is in it" $([ "$pitch" = moves ]; echo $?)

# --- the plot
run plot flight.csv --out flight.svg --channels pitch_position,roll_position,cue0,cue4
check "plot: status 0" $([ $rc -eq 0 ]; echo $?) "$(cat err.txt)"
if command -v xmllint >/dev/null; then
  paths=$(xmllint --xpath 'count(//*[local-name()="path"])' flight.svg 2>/dev/null)
  names=$(xmllint --xpath '//*[local-name()="path"]/@data-channel' flight.svg 2>/dev/null | tr -d ' "' | tr '\n' ' ')
  check "plot: the SVG parses and holds one path per channel" \
    $([ "$paths" = 4 ] && [ "$names" = "data-channel=pitch_position data-channel=roll_position data-channel=cue0 data-channel=cue4 " ]; echo $?) \
    "paths $paths: $names"
  texts=$(xmllint --xpath '//*[local-name()="text"]/text()' flight.svg 2>/dev/null)
  check "plot: axis titles, units and legend" \
    $(grep -q 'time (s)' <<<"$texts" && grep -q 'pitch_position (deg)' <<<"$texts" && grep -q 'cue4 roll (rig units)' <<<"$texts"; echo $?)
else
  check "plot: xmllint is installed (libxml2-utils)" 1
fi
run plot flight.csv --out x.svg --channels nosuch
check "plot: an unknown channel is named, status 1" \
  $([ $rc -eq 1 ] && grep -q "no channel 'nosuch' in the recording (it has: game_id lateral_speed" err.txt; echo $?) "$(cat err.txt)"

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
