#!/usr/bin/env bash
# Creates this build directory's Wine prefix once and keeps one wineserver
# alive for the whole test run (setup), or ends that wineserver (teardown).
# The prefix's Documents folder follows $HOME, so HOME points at a scratch
# folder and the engine's log never lands in the real home.
set -euo pipefail
mode=$1
bindir=$2
export WINEPREFIX=$bindir/wineprefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export HOME=$bindir/scratch/home
mkdir -p "$HOME/Documents"
case $mode in
  setup)
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "creating Wine prefix $WINEPREFIX"
      wineboot -i </dev/null >/dev/null 2>&1 || true
      wineserver -w </dev/null >/dev/null 2>&1 || true
    fi
    # the simulated serial ports and their USB identities, registered once
    "$(dirname "$0")/wine_ports.sh" "$bindir"
    # A persistent server for the run; teardown ends it with -k. Its output
    # goes nowhere, or CTest would wait on the pipe it inherits.
    # (a server left running for this prefix answers instead)
    wineserver -p </dev/null >/dev/null 2>&1 || true
    # Start the prefix's services (services.exe, winedevice.exe, ...) now,
    # detached from any pipe: whichever program starts them first hands
    # them its standard handles, and CTest would then wait for them to end.
    wineboot </dev/null >/dev/null 2>&1 || true
    ;;
  teardown)
    wineserver -k </dev/null >/dev/null 2>&1 || true
    ;;
esac
