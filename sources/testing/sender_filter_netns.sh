#!/usr/bin/env bash
# The UDP sender filter on real, non-loopback traffic, between two network
# namespaces this script creates (and removes again, also on failure):
#   A (receiver): veth 10.231.0.1/24
#   B (senders):  veth 10.231.0.2/24, on A's link: accepted
#                 10.232.0.2/32 on the same veth, outside A's subnet: dropped
# Loopback inside A is accepted too. Needs root and `ip netns`; exits 77
# (skipped) without them. Nothing is sent outside the two namespaces.
set -u
. "$(dirname "$0")/../../tests/veth_up.sh"
tool=$1
nsA=vr5a_recv_$$
nsB=vr5a_send_$$
if [ "$(id -u)" != 0 ] || ! command -v ip >/dev/null; then
  echo "needs root and ip: skipped"; exit 77
fi
cleanup() {
  [ -n "${rpid:-}" ] && kill "$rpid" 2>/dev/null
  ip netns del "$nsA" 2>/dev/null
  ip netns del "$nsB" 2>/dev/null
}
trap cleanup EXIT
ip netns add "$nsA" || { echo "ip netns add failed: skipped"; exit 77; }
ip netns add "$nsB" || exit 77
ip link add vr5a_a netns "$nsA" type veth peer name vr5a_b netns "$nsB" || exit 77
ip -n "$nsA" addr add 10.231.0.1/24 dev vr5a_a
ip -n "$nsA" link set vr5a_a up
ip -n "$nsA" link set lo up
ip -n "$nsB" addr add 10.231.0.2/24 dev vr5a_b
ip -n "$nsB" addr add 10.232.0.2/32 dev vr5a_b
ip -n "$nsB" link set vr5a_b up
# A answers nothing, but its reverse-path check wants a way back to the
# off-link sender; this route says nothing about the filter's subnets.
ip -n "$nsA" route add 10.232.0.0/24 dev vr5a_a

out=$(mktemp)
ip netns exec "$nsA" "$tool" receive 4321 10 5 >"$out" 2>&1 &
rpid=$!
for _ in $(seq 100); do grep -q ready "$out" && break; sleep 0.05; done
grep -q ready "$out" || { cat "$out"; echo "receiver did not open"; exit 1; }
veth_up "$nsA" vr5a_a "$nsB" vr5a_b || exit 1
ip netns exec "$nsB" "$tool" send 10.231.0.2 10.231.0.1 4321 5 || exit 1
ip netns exec "$nsB" "$tool" send 10.232.0.2 10.231.0.1 4321 5 || exit 1
ip netns exec "$nsA" "$tool" send 127.0.0.1 127.0.0.1 4321 5 || exit 1
wait "$rpid"
rc=$?
rpid=
cat "$out"
rm -f "$out"
exit $rc
