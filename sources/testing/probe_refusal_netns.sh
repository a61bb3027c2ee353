#!/usr/bin/env bash
# Detection applies the UDP sender rule, on real traffic between two network
# namespaces this script creates (and removes again, also on failure):
#   A (the engine's machine): veth 10.241.0.1/24
#   B (games):                10.242.0.2/32 on its veth, a routed subnet
#                             outside A's: never detected, one log line;
#                             10.241.0.2/24, on A's link: detected.
# DiRT Rally 2's port is used (its detection looks at datagrams alone).
# Needs root and `ip netns`; exits 77 (skipped) without them. Nothing is sent
# outside the two namespaces.
set -u
. "$(dirname "$0")/../../tests/veth_up.sh"
tool=$1
port=20778
nsA=vr7p_recv_$$
nsB=vr7p_send_$$
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "needs root and ip: skipped"; exit 77
fi
docs=$(mktemp -d)
cleanup() {
  [ -n "${spid:-}" ] && kill "$spid" 2>/dev/null
  ip netns del "$nsA" 2>/dev/null
  ip netns del "$nsB" 2>/dev/null
  rm -rf "$docs"
}
trap cleanup EXIT
ip netns add "$nsA" || { echo "ip netns add failed: skipped"; exit 77; }
ip netns add "$nsB" || exit 77
ip link add vr7p_a netns "$nsA" type veth peer name vr7p_b netns "$nsB" || exit 77
ip -n "$nsA" addr add 10.241.0.1/24 dev vr7p_a
ip -n "$nsA" link set vr7p_a up
ip -n "$nsA" link set lo up
ip -n "$nsB" addr add 10.241.0.2/24 dev vr7p_b
ip -n "$nsB" addr add 10.242.0.2/32 dev vr7p_b
ip -n "$nsB" link set vr7p_b up
# The way back to the routed subnet, as a router would give it; it says
# nothing about which subnets the sender rule accepts.
ip -n "$nsA" route add 10.242.0.0/24 dev vr7p_a
veth_up "$nsA" vr7p_a "$nsB" vr7p_b || exit 1
log="$docs/vellorapid/errorlog.txt"
rc=0

# A game on the routed subnet: found by no pass, logged once.
ip netns exec "$nsB" "$tool" send 10.242.0.2 10.241.0.1 $port 600 &
spid=$!
XDG_DOCUMENTS_DIR=$docs ip netns exec "$nsA" "$tool" detect 5 -1 || { echo "a refused sender was detected"; rc=1; }
wait "$spid"; spid=
lines=$(grep -c "refused" "$log" 2>/dev/null)
grep "refused" "$log"
if [ "$lines" != 1 ]; then echo "expected one refusal line, got ${lines:-0}"; rc=1; fi
grep -q "from 10.242.0.2 refused" "$log" || { echo "the line does not name the sender"; rc=1; }

# The same game on A's link: found.
ip netns exec "$nsB" "$tool" send 10.241.0.2 10.241.0.1 $port 600 &
spid=$!
XDG_DOCUMENTS_DIR=$docs ip netns exec "$nsA" "$tool" detect 3 5 || { echo "an on-link sender was not detected"; rc=1; }
kill "$spid" 2>/dev/null; wait "$spid" 2>/dev/null; spid=
exit $rc
