#!/usr/bin/env bash
# The driver as a newcomer meets it, on the tree's own build (VR_BIN, so
# nothing is set up or built here):
#   driver_test.sh SOURCEDIR BINDIR
# ./x run exits with the host's status and keeps the simulated flight when
# host options are given, with or without "--"; unknown commands and bad
# arguments exit 2 with the usage on standard error.
set -uo pipefail
src=$1 bin=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vr_driver.XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
failures=0 passes=0
check() {
  if [ "$2" -eq 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}
x() { "$src/x" "$@" >out.txt 2>err.txt </dev/null; rc=$?; }

x help
check "help: usage on stdout, status 0" $([ $rc -eq 0 ] && grep -q '^usage: ./x COMMAND' out.txt && [ ! -s err.txt ]; echo $?)
x nosuch
check "unknown command: status 2, usage on stderr, nothing on stdout" \
  $([ $rc -eq 2 ] && grep -qx "./x: unknown command 'nosuch'" err.txt && grep -q '^usage: ./x' err.txt && [ ! -s out.txt ]; echo $?) \
  "rc $rc"
x bench sideways
check "bench with a bad argument: status 2" $([ $rc -eq 2 ] && grep -q "not 'sideways'" err.txt; echo $?) "rc $rc"

export VR_BIN=$bin
# Host options with and without "--": the flight is found and run either way.
for form in "-- --seconds 5" "--seconds 5 --profile $src/tools/host/demo.profile"; do
  # shellcheck disable=SC2086
  x run $form
  check "run $form: status 0 after a good run" $([ $rc -eq 0 ]; echo $?) "rc $rc: $(tail -3 err.txt)"
  check "run $form: the simulated flight is found" $(grep -q '^running   Xplane' out.txt; echo $?) "$(tail -3 out.txt)"
done
printf 'ready 1\nrig 9 0 1\n' >bad.profile
x run -- --seconds 3 --profile bad.profile
check "run with a bad profile (a relative name): the host's status 1" \
  $([ $rc -eq 1 ] && grep -qx 'bad.profile:2: axis 9 out of range 0-5' err.txt; echo $?) "rc $rc: $(cat err.txt)"
x run --bogus
check "run with a bad host option: the host's status 2" $([ $rc -eq 2 ] && grep -q 'unknown option --bogus' err.txt; echo $?)
x run --no-game -- --seconds 2 --profile "$src/tools/host/demo.profile" --quiet
check "run --no-game: no game found, status 0" $([ $rc -eq 0 ] && ! grep -q '^running' out.txt; echo $?) "rc $rc"

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
