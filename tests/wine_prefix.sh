#!/usr/bin/env bash
# Creates this build directory's Wine prefix once (setup) and, where the
# tests are not isolated (ISOLATION locks), keeps one wineserver alive for
# the whole test run, which teardown ends.
#   wine_prefix.sh setup|teardown BINDIR [ns|locks]
# Isolated tests (ns) each see the prefix through an overlay of their own
# with a wineserver of their own (tests/isolated.sh): setup then lets its
# server write the registry and end, so that the prefix below every overlay
# no longer changes, and teardown finds no server to end.
# The prefix's Documents folder follows $HOME, so HOME points at a scratch
# folder and the engine's log never lands in the real home.
set -euo pipefail
mode=$1
bindir=$2
isolation=${3:-locks}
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
    if [ "$isolation" = ns ]; then
      wineserver -w </dev/null >/dev/null 2>&1 || true
      exit 0
    fi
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
