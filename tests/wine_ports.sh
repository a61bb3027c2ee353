#!/usr/bin/env bash
# Registers the simulated serial hardware in a Wine prefix, once:
#  - COM5, COM7, COM8, COM9 and COM12 as serial ports (HKLM\Software\Wine\Ports),
#    each to a symbolic link in <bindir>/scratch/ports that rigsim re-points
#    at the slave of each new pty, so the registry never changes again and
#    no wineserver restart is needed between tests;
#  - USB identities for SetupDi: COM7 a CH340, COM5 and COM12 FT232s (all
#    supported), COM8 a PL2303 (not supported); COM9 has none.
# Wine's serial configuration (GetDefaultCommConfigW) accepts only COM1 to
# COM9, so COM12 is listed and identified but cannot be opened under Wine.
# Runs with WINEPREFIX set, before the run's persistent wineserver starts.
set -euo pipefail
bindir=$1
portdir=$bindir/scratch/ports
mkdir -p "$portdir"
marker=$WINEPREFIX/.vr_serial_ports2
[ -f "$marker" ] && exit 0

cls='{86e0d1e0-8089-11d0-9ce4-08003e301f73}'
for n in 5 7 8 9 12; do
  wine reg add 'HKLM\Software\Wine\Ports' /v COM$n /t REG_SZ /d "$portdir/COM$n" /f </dev/null >/dev/null 2>&1
done
usb() {  # usb <vid&pid> <instance> <COMn> <friendly prefix>
  local id=$1 inst=$2 com=$3 label=$4
  local key="HKLM\\System\\CurrentControlSet\\Enum\\USB\\$id\\$inst"
  wine reg add "$key" /v FriendlyName /t REG_SZ /d "$label ($com)" /f </dev/null >/dev/null 2>&1
  # Wine 8 lists an interface only when its device's key has a ClassGUID
  # (checked here: without it SetupDiEnumDeviceInfo finds nothing); the
  # class name and the interface's SymbolicLink are there as on Windows.
  wine reg add "$key" /v Class /t REG_SZ /d Ports /f </dev/null >/dev/null 2>&1
  wine reg add "$key" /v ClassGUID /t REG_SZ /d '{4D36E978-E325-11CE-BFC1-08002BE10318}' /f </dev/null >/dev/null 2>&1
  wine reg add "$key" /v HardwareID /t REG_MULTI_SZ /d "USB\\$id&REV_0254\\0USB\\$id" /f </dev/null >/dev/null 2>&1
  local ifkey="HKLM\\System\\CurrentControlSet\\Control\\DeviceClasses\\$cls\\##?#USB#${id}#${inst}#$cls"
  wine reg add "$ifkey" /v DeviceInstance /t REG_SZ /d "USB\\$id\\$inst" /f </dev/null >/dev/null 2>&1
  wine reg add "$ifkey\\#" /v SymbolicLink /t REG_SZ /d "\\\\?\\USB#${id}#${inst}#$cls" /f </dev/null >/dev/null 2>&1
  wine reg add "$ifkey\\#\\Control" /v Linked /t REG_DWORD /d 1 /f </dev/null >/dev/null 2>&1
}
usb 'VID_1A86&PID_7523' VR0007 COM7 'USB-SERIAL CH340'
usb 'VID_0403&PID_6001' VR0005 COM5 'USB Serial Port'
usb 'VID_0403&PID_6001' VR0012 COM12 'USB Serial Port'
usb 'VID_067B&PID_2303' VR0008 COM8 'Prolific USB-to-Serial Comm Port'
# Let the server write the registry and end, so the run's server starts
# with the ports in place.
wineserver -w </dev/null >/dev/null 2>&1 || true
touch "$marker"
