#!/usr/bin/env bash
# Adapter selection and the multicast sender on real adapters and real
# multicast, only between network namespaces this script creates (and
# removes again, also on failure):
#
#   S (sender):  sA 10.241.1.1/24 route metric 30 -- rA 10.241.1.2  in R1
#                sB 10.241.2.1/24 route metric 5  -- rB 10.241.2.2  in R2
#                224.0.0.0/4 is routed through sA, the adapter NOT chosen,
#                so the datagrams reach R2 only if they leave through the
#                adapter the sender selected (sB), not by the route.
#   N (no wired adapter): loopback only.
#
# Usage: multicast_netns.sh native <net_netns_check>
# Needs root and `ip netns`; exits 77 (skipped) without them. Nothing is
# sent outside these namespaces.
set -u
mode=$1
tool=$2
tag=vr6n$$
nsS=${tag}_s nsR1=${tag}_r1 nsR2=${tag}_r2 nsN=${tag}_n
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "needs root and ip: skipped"; exit 77
fi
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  for ns in "$nsS" "$nsR1" "$nsR2" "$nsN"; do ip netns del "$ns" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

run() {  # run <namespace> <tool args...>
  local ns=$1; shift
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

echo "== adapter list in the sender's namespace"
run "$nsS" adapters >"$work/adapters" || { cat "$work/adapters"; fail "adapter query"; }
cat "$work/adapters"
grep -qx 'lo|1|24|4294967295|127.0.0.1' "$work/adapters" || fail "loopback not listed as type 24, up, no route"
grep -qx 'sA|1|6|30|10.241.1.1' "$work/adapters" || fail "sA not Ethernet, up, metric 30"
grep -qx 'sB|1|6|5|10.241.2.1' "$work/adapters" || fail "sB not Ethernet, up, metric 5"

echo "== sender in S, receivers in R1 and R2"
run "$nsR1" receive 10.241.1.2 6 >"$work/r1" 2>&1 & pids+=($!)
run "$nsR2" receive 10.241.2.2 6 >"$work/r2" 2>&1 & pids+=($!)
for _ in $(seq 100); do
  grep -q ready "$work/r1" && grep -q ready "$work/r2" && break; sleep 0.05
done
grep -q ready "$work/r1" && grep -q ready "$work/r2" || { cat "$work/r1" "$work/r2"; fail "receivers"; }
sleep 0.5  # the veth pairs need a moment before they carry traffic
run "$nsS" send >"$work/send" 2>&1 || { cat "$work/send"; fail "sender run"; }
cat "$work/send"
wait "${pids[@]}"
pids=()
echo "-- R2 got:"; cut -c1-80 "$work/r2"
echo "-- R1 got:"; cut -c1-80 "$work/r1"

for line in "Examining adapter: sA" "Adapter has lower metric (30). Selecting this adapter." \
            "Adapter has lower metric (5). Selecting this adapter." \
            "Best adapter selected: sB with metric: 5" "Selected adapter IP: 10.241.2.1" \
            "Bound to IP: 10.241.2.1" "Starting Timer" "Closing socket"; do
  grep -qF "] $line" "$work/send" || fail "sender log lacks: $line"
done
[ "$(grep -c . "$work/r1")" = 1 ] || fail "datagrams left through the adapter not chosen"
d=$(grep -v ready "$work/r2")
from=$(echo "$d" | awk '{print $1}' | sort -u)
[ "$from" = 10.241.2.1 ] || fail "source address $from"
# First pass: the network queue in order (2-byte message dropped, the long
# FA FA message in three chunks), then the auto message; later passes repeat
# the auto message; the host's frame goes out as soon as it is queued.
echo "$d" | awk '{print $2}' | head -4 | tr '\n' ' ' | grep -qx '3 514 514 214 ' || fail "first pass sizes"
echo "$d" | head -1 | grep -q ' 3 F9F901$' || fail "3-byte message"
[ "$(echo "$d" | grep -c ' 8 F9F9020001000A0D$')" = 12 ] || fail "auto message not sent 12 times"
[ "$(echo "$d" | grep -c ' 36 FCFC0000')" = 1 ] || fail "host frame not sent once"
[ "$(echo "$d" | grep -c .)" = 17 ] || fail "unexpected datagrams"
echo "$d" | sed -n 2p | grep -q ' 514 FAFAFC0100F1010000000300' || fail "first chunk header"

echo "== a sender stopped right after its start ends after its set-up"
run "$nsS" startstop >"$work/startstop" 2>&1 || { cat "$work/startstop"; fail "startstop run"; }
grep -qF "] Closing socket" "$work/startstop" || { cat "$work/startstop"; fail "sender did not close"; }

echo "== no wired adapter: the sender gives up and takes the listen thread along"
run "$nsN" noadapter >"$work/none" 2>&1 || { cat "$work/none"; fail "noadapter run"; }
cat "$work/none"
for line in "[INFO] " "Examining adapter: lo" "Adapter is either inactive or not of type Ethernet. Skipping." \
            "No suitable Ethernet adapter found. Exiting." "Udp listen thread: closing"; do
  grep -qF "$line" "$work/none" || fail "log lacks: $line"
done
grep -q '^\[ERROR\] \[.*\] No suitable adapter found\.' "$work/none" || fail "no error line"
echo PASS
