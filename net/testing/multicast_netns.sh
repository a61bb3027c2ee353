#!/usr/bin/env bash
# Adapter selection and the multicast sender on real adapters and real
# multicast, only between network namespaces this script creates (and
# removes again, also on failure):
#
#   S (sender):  sA 10.241.1.1/24 route metric 30 -- rA 10.241.1.2  in R1
#                sB 10.241.2.1/24 route metric 5  -- rB 10.241.2.2  in R2
#                224.0.0.0/4 is routed through sA, so the datagrams of a
#                sender that selected sB reach R2 only if they leave through
#                the adapter it selected, not by the route.
#   N (no wired adapter): loopback only.
#
# Usage: multicast_netns.sh native|wine <net_netns_check> <group_receiver>
# In wine mode the check program is the Windows build, run under Wine with a
# prefix booted inside each namespace it runs in (so the wineserver and every
# Wine process live there); Wine reports metric 0 for every adapter, so the
# first listed Ethernet adapter wins there and the checks follow the address
# the sender logs. Needs root and `ip netns`; exits 77 (skipped) without
# them. Nothing is sent outside these namespaces.
set -u
. "$(dirname "$0")/../../tests/veth_up.sh"
mode=$1
tool=$2
receiver=$3
tag=vr6n$$
nsS=${tag}_s nsR1=${tag}_r1 nsR2=${tag}_r2 nsN=${tag}_n
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "needs root and ip: skipped"; exit 77
fi
work=$(mktemp -d)
pids=()
prefixes=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for p in "${prefixes[@]}"; do WINEPREFIX=$p wineserver -k </dev/null >/dev/null 2>&1; done
  for ns in "$nsS" "$nsR1" "$nsR2" "$nsN"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

if [ "$mode" = wine ]; then
  export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export HOME=$work/home  # the prefixes' Documents folder, hence the log
  mkdir -p "$HOME/Documents"
fi
# A Wine prefix whose server lives in the namespace; booted on first use.
boot() {
  local ns=$1 p=$work/prefix_$1
  prefixes+=("$p")
  WINEPREFIX=$p ip netns exec "$ns" wineboot -i </dev/null >/dev/null 2>&1 || return 1
  # keep the server for the run (it answers itself if already up)
  WINEPREFIX=$p ip netns exec "$ns" wineserver -p </dev/null >/dev/null 2>&1 || true
}
run() {  # run <namespace> <check args...>
  local ns=$1; shift
  if [ "$mode" = wine ]; then
    WINEPREFIX=$work/prefix_$ns ip netns exec "$ns" wine "$tool" "$@" 2>&1 | tr -d '\r'
    return "${PIPESTATUS[0]}"
  fi
  ip netns exec "$ns" "$tool" "$@"
}

for ns in "$nsS" "$nsR1" "$nsR2" "$nsN"; do
  ip netns add "$ns" || { echo "ip netns add failed: skipped"; exit 77; }
  ip -n "$ns" link set lo up
done
ip link add sA netns "$nsS" type veth peer name rA netns "$nsR1" || exit 77
ip link add sB netns "$nsS" type veth peer name rB netns "$nsR2" || exit 77
ip -n "$nsS" addr add 10.241.1.1/24 dev sA metric 30
ip -n "$nsS" addr add 10.241.2.1/24 dev sB metric 5
ip -n "$nsR1" addr add 10.241.1.2/24 dev rA
ip -n "$nsR2" addr add 10.241.2.2/24 dev rB
for l in "$nsS sA" "$nsS sB" "$nsR1 rA" "$nsR2 rB"; do set -- $l; ip -n "$1" link set "$2" up; done
ip -n "$nsS" route add 224.0.0.0/4 dev sA
if [ "$mode" = wine ]; then
  boot "$nsS" || fail "wineboot in $nsS"
  boot "$nsN" || fail "wineboot in $nsN"
fi

echo "== adapter list in the sender's namespace"
run "$nsS" adapters >"$work/adapters" || { cat "$work/adapters"; fail "adapter query"; }
cat "$work/adapters"
if [ "$mode" = native ]; then
  grep -qx 'lo|1|24|4294967295|127.0.0.1' "$work/adapters" || fail "loopback not type 24, up, no route"
  grep -qx 'sA|1|6|30|10.241.1.1' "$work/adapters" || fail "sA not Ethernet, up, metric 30"
  grep -qx 'sB|1|6|5|10.241.2.1' "$work/adapters" || fail "sB not Ethernet, up, metric 5"
else
  grep -q '|1|6|[0-9]*|10\.241\.1\.1$' "$work/adapters" || fail "sA not Ethernet, up"
  grep -q '|1|6|[0-9]*|10\.241\.2\.1$' "$work/adapters" || fail "sB not Ethernet, up"
fi

echo "== sender in S, receivers in R1 and R2"
ip netns exec "$nsR1" "$receiver" 10.241.1.2 8 >"$work/r1" 2>&1 & pids+=($!)
ip netns exec "$nsR2" "$receiver" 10.241.2.2 8 >"$work/r2" 2>&1 & pids+=($!)
for _ in $(seq 100); do
  grep -q ready "$work/r1" && grep -q ready "$work/r2" && break; sleep 0.05
done
grep -q ready "$work/r1" && grep -q ready "$work/r2" || { cat "$work/r1" "$work/r2"; fail "receivers"; }
veth_up "$nsS" sA "$nsS" sB "$nsR1" rA "$nsR2" rB || fail "veth carrier"
run "$nsS" send >"$work/send" 2>&1 || { cat "$work/send"; fail "sender run"; }
cat "$work/send"
wait "${pids[@]}"
pids=()
echo "-- R1 got:"; cut -c1-80 "$work/r1"
echo "-- R2 got:"; cut -c1-80 "$work/r2"

chosen=$(tr -d '\r' <"$work/send" | sed -n 's/.*\] Selected adapter IP: //p')
case $chosen in
  10.241.1.1) got=$work/r1 other=$work/r2 ;;
  10.241.2.1) got=$work/r2 other=$work/r1 ;;
  *) fail "selected address '$chosen'" ;;
esac
[ "$mode" = wine ] || [ "$chosen" = 10.241.2.1 ] || fail "the lower metric (sB) was not chosen"
for line in "Multicast Thread started." "Starting GetPreferredEthernetAdapter routine." \
            "Adapter is active and of type Ethernet." "Bound to IP: $chosen" "Starting Timer" \
            "Closing socket"; do
  grep -qF "] $line" "$work/send" || fail "sender log lacks: $line"
done
if [ "$mode" = native ]; then
  for line in "Examining adapter: sA" "Adapter has lower metric (30). Selecting this adapter." \
              "Adapter has lower metric (5). Selecting this adapter." \
              "Best adapter selected: sB with metric: 5"; do
    grep -qF "] $line" "$work/send" || fail "sender log lacks: $line"
  done
fi
[ "$(grep -c . "$other")" = 1 ] || fail "datagrams left through the adapter not chosen"
d=$(grep -v ready "$got")
from=$(echo "$d" | awk '{print $1}' | sort -u)
[ "$from" = "$chosen" ] || fail "source address $from"
# First pass: the network queue in order (the 2-byte message dropped, the
# long FA FA message in three chunks), then the auto message; later passes
# repeat the auto message; the host's frame goes out once it is queued.
echo "$d" | awk '{print $2}' | head -4 | tr '\n' ' ' | grep -qx '3 514 514 214 ' || fail "first pass sizes"
echo "$d" | head -1 | grep -q ' 3 F9F901$' || fail "3-byte message"
echo "$d" | sed -n 2p | grep -q ' 514 FAFAFC0100F1010000000300' || fail "first chunk header"
[ "$(echo "$d" | grep -c ' 8 F9F9020001000A0D$')" = 12 ] || fail "auto message not sent 12 times"
[ "$(echo "$d" | grep -c ' 36 FCFC0000')" = 1 ] || fail "host frame not sent once"
[ "$(echo "$d" | grep -c .)" = 17 ] || fail "unexpected datagrams"

echo "== a sender stopped right after its start ends after its set-up"
run "$nsS" startstop >"$work/startstop" 2>&1 || { cat "$work/startstop"; fail "startstop run"; }
grep -qF "] Closing socket" "$work/startstop" || { cat "$work/startstop"; fail "sender did not close"; }

echo "== no wired adapter: the sender gives up and takes the listen thread along"
run "$nsN" noadapter >"$work/none" 2>&1 || { cat "$work/none"; fail "noadapter run"; }
cat "$work/none"
for line in "Adapter is either inactive or not of type Ethernet. Skipping." \
            "No suitable Ethernet adapter found. Exiting." "Udp listen thread: closing"; do
  grep -qF "] $line" "$work/none" || fail "log lacks: $line"
done
grep -q '^\[ERROR\] \[.*\] No suitable adapter found\.' "$work/none" || fail "no error line"
echo PASS
