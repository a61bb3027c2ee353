# Sourced by the scripts that join network namespaces with veth pairs.
# veth_up NS DEV [NS DEV ...]: waits (up to 10 s) until each DEV in its
# namespace reports its carrier (operstate UP), which a veth end does once
# both ends are up: before that it drops what is sent. Returns 1 and names
# the link when one is still down.
veth_up() {
  local ns dev i
  while [ $# -ge 2 ]; do
    ns=$1 dev=$2
    shift 2
    for i in $(seq 200); do
      [ "$(ip -n "$ns" -o link show dev "$dev" 2>/dev/null | grep -o 'state [A-Z]*')" = "state UP" ] && break
      sleep 0.05
    done
    [ "$(ip -n "$ns" -o link show dev "$dev" 2>/dev/null | grep -o 'state [A-Z]*')" = "state UP" ] ||
      { echo "$dev in $ns has no carrier after 10 s"; return 1; }
  done
  return 0
}
