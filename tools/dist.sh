#!/usr/bin/env bash
# One release archive from a configured and built tree:
#   tools/dist.sh linux|windows BUILD_DIR OUT_DIR
# installs BUILD_DIR into a staging folder, writes SHA256SUMS (every file of
# the archive, relative paths) into it, packs it as
# OUT_DIR/vellorapid-VERSION-linux-x86_64.tar.gz or
# OUT_DIR/vellorapid-VERSION-windows-x64.zip and prints the archive's path.
# ./x dist runs it for both; the install test for the Linux one.
set -euo pipefail
kind=$1 build=$2 out=$3
version=$(sed -n 's/^#define VELLORAPID_VERSION "\(.*\)"$/\1/p' "$(dirname "$0")/../include/vellorapid.h")
case $kind in
  linux) name=vellorapid-$version-linux-x86_64 archive=$name.tar.gz ;;
  windows) name=vellorapid-$version-windows-x64 archive=$name.zip ;;
  *) echo "tools/dist.sh: linux or windows, not '$kind'" >&2; exit 2 ;;
esac
mkdir -p "$out"
out=$(cd "$out" && pwd)
stage=$out/$name
rm -rf "$stage" "$out/$archive"
cmake --install "$build" --prefix "$stage" >/dev/null
(cd "$stage" && find . -type f ! -name SHA256SUMS | LC_ALL=C sort | sed 's|^\./||' | xargs sha256sum >SHA256SUMS)
case $kind in
  # Symbolic links (the library's SONAME and dev names) stay links.
  linux) tar -C "$out" -czf "$out/$archive" "$name" ;;
  windows) (cd "$out" && cmake -E tar cf "$archive" --format=zip "$name") ;;
esac
rm -rf "$stage"
echo "$out/$archive"
