#!/usr/bin/env bash
# Every test runs through this script (cmake/vr_test.cmake puts it in front
# of the test's command):
#   isolated.sh ns|locks SCRATCH NAME -- COMMAND [args...]
#
# ns: the test gets namespaces of its own, so nothing it finds or binds is
# shared with the other tests of the run or with anything else on the
# machine (another build's gamesim, a user's game, a second test run):
#   - network: only its own loopback (up); every UDP/TCP port is free;
#   - PID: its own process list (/proc mounted anew); the first process is
#     this script, and when it ends the kernel ends everything the test left
#     running (gamesim, a peer, a browser, the prefix's wineserver);
#   - mount: a private /dev/shm (shared-memory blocks and named events),
#     /tmp (under Wine also the wineserver's socket), /run/netns (the netns
#     tests create theirs inside), /sys of its network namespace, and the
#     build's scratch/home (the log's Documents folder) and scratch/ports
#     (the simulated serial ports) bound to folders of its own under
#     SCRATCH/tests/NAME, kept after the run for a look at a failure;
#   - under Wine (WINEPREFIX set): the prefix seen through an overlay whose
#     changes go to the test's folder, with a wineserver of its own (the
#     private /tmp), so named objects, the Toolhelp process list and the
#     sockets, which that server creates, are the test's alone.
# It needs root and unshare; configure checks once and chooses locks where
# they are missing.
# locks: the test runs as it is; the resource locks CTest was given keep two
# tests that share a resource apart, but nothing keeps out the rest of the
# machine.
# The test's exit status is this script's (77 for a skip included); the
# environment (sanitizer options too) passes through unchanged.
set -euo pipefail
mode=$1 scratch=$2 name=$3
shift 3
[ "${1:-}" = -- ] && shift

case $mode in
  locks)
    echo "isolated.sh: not isolated (needs root and unshare): $name runs under CTest resource locks only"
    exec "$@"
    ;;
  ns)
    if [ "$(id -u)" != 0 ]; then
      echo "isolated.sh: this build was configured as root to isolate tests by namespaces;" \
           "run its tests as root or configure it again (then they run under resource locks)" >&2
      exit 1
    fi
    exec unshare --net --pid --mount --fork --mount-proc --kill-child -- \
      "$0" inside "$scratch" "$name" -- "$@"
    ;;
  inside) ;;
  *) echo "isolated.sh: mode ns or locks, not '$mode'" >&2; exit 2 ;;
esac

# PID 1 of the test's namespaces from here on.
ip link set lo up
mount -t tmpfs -o mode=1777 vr_shm /dev/shm
# A tree cloned below /tmp stays reachable through the private /tmp: its
# top folder is bound back in from the machine's /tmp, held open on fd 3.
exec 3</tmp
mount -t tmpfs -o mode=1777 vr_tmp /tmp
case $scratch in
  /tmp/*)
    top=${scratch#/tmp/}
    top=${top%%/*}
    mkdir "/tmp/$top"
    mount --no-canonicalize --bind "/proc/self/fd/3/$top" "/tmp/$top"
    ;;
esac
exec 3<&-
mkdir -p /run/netns
mount -t tmpfs -o mode=755 vr_netns /run/netns
mount -t sysfs vr_sys /sys
own=$scratch/tests/$name
rm -rf "$own"
mkdir -p "$own/home/Documents" "$own/ports" "$scratch/home" "$scratch/ports"
mount --bind "$own/home" "$scratch/home"
mount --bind "$own/ports" "$scratch/ports"
if [ -n "${WINEPREFIX:-}" ] && [ -d "$WINEPREFIX" ]; then
  mkdir -p "$own/wine/upper" "$own/wine/work"
  mount -t overlay vr_wine -o "lowerdir=$WINEPREFIX,upperdir=$own/wine/upper,workdir=$own/wine/work" "$WINEPREFIX"
fi

# In the foreground, so that bash reaps whatever the test orphans while it
# waits (PID 1 gets them), and a stray process never stays a zombie that a
# process-list check could see.
status=0
"$@" || status=$?
# Whatever is left is ended with the namespace; named here, for the test's
# author (Wine's own services of the test's server are expected).
ps -e -o pid=,comm= >"$own/left-running"
left=
while read -r pid comm; do
  [ "$pid" = 1 ] || [ "$comm" = ps ] && continue
  case $comm in
    wineserver*|services.exe|winedevice.exe|plugplay.exe|explorer.exe|svchost.exe|rpcss.exe|conhost.exe|winemenubuilder) continue ;;
  esac
  left+=" $comm($pid)"
done <"$own/left-running"
if [ -n "$left" ]; then
  echo "isolated.sh: still running when $name ended, ended with its namespace:$left"
fi
exit $status
