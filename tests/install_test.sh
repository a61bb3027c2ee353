#!/usr/bin/env bash
# The Linux release archive as a host developer and a rig owner meet it:
#   install_test.sh BUILD_DIR SOURCE_DIR C_COMPILER
# makes the tarball (tools/dist.sh), checks its SHA256SUMS, unpacks it into a
# fresh prefix, builds a small C host against it through pkg-config and
# through find_package(Vellorapid) and runs both, runs the installed host
# (its run path finds ../lib) and loads the installed Python binding.
set -uo pipefail
build=$1 src=$2 cc=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/vr_install.XXXXXX")
trap 'rm -rf "$work"' EXIT
failures=0 passes=0
check() {  # check NAME CONDITION-STATUS [details]
  if [ "$2" -eq 0 ]; then echo "ok   $1"; passes=$((passes + 1)); else echo "FAIL $1${3:+: $3}"; failures=$((failures + 1)); fi
}
unset LD_LIBRARY_PATH

archive=$("$src/tools/dist.sh" linux "$build" "$work/dist")
check "the tarball is made" $([ -f "$archive" ]; echo $?) "$archive"
prefix=$work/prefix
mkdir -p "$prefix" && tar -C "$prefix" --strip-components=1 -xzf "$archive"
(cd "$prefix" && sha256sum --quiet -c SHA256SUMS) >"$work/sums.txt" 2>&1
check "every file matches its SHA256SUMS line" $?  "$(cat "$work/sums.txt")"
for f in include/vellorapid.h lib/libvellorapid.so lib/pkgconfig/vellorapid.pc lib/cmake/Vellorapid/VellorapidConfig.cmake \
         bin/host bin/gamesim bin/rigsim share/vellorapid/python/vellorapid.py share/doc/vellorapid/README.md; do
  check "installed: $f" $([ -e "$prefix/$f" ]; echo $?)
done
soname=$(readelf -d "$prefix/lib/libvellorapid.so" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
check "versioned SONAME, its link installed" $([[ $soname =~ ^libvellorapid\.so\.[0-9]+$ ]] && [ -e "$prefix/lib/$soname" ]; echo $?) "$soname"

# pkg-config, from wherever the archive was unpacked.
export PKG_CONFIG_PATH=$prefix/lib/pkgconfig
flags=$(pkg-config --cflags --libs vellorapid)
libdir=$(pkg-config --variable=libdir vellorapid)
"$cc" -o "$work/host_pc" "$src/tests/install_host/host.c" $flags -Wl,-rpath,"$libdir" >"$work/pc.txt" 2>&1
check "C host builds through pkg-config" $? "$flags: $(cat "$work/pc.txt")"
"$work/host_pc" >"$work/pc_run.txt" 2>&1
check "C host (pkg-config) runs" $([ $? -eq 0 ] && grep -q "refused 'GAIN(VALUE': at character" "$work/pc_run.txt"; echo $?) "$(cat "$work/pc_run.txt")"

# find_package(Vellorapid) and the imported target.
cmake -S "$src/tests/install_host" -B "$work/cm" -G Ninja -DCMAKE_C_COMPILER="$cc" -DCMAKE_PREFIX_PATH="$prefix" \
  >"$work/cm.txt" 2>&1 && cmake --build "$work/cm" >>"$work/cm.txt" 2>&1
check "C host builds through find_package" $? "$(tail -20 "$work/cm.txt")"
"$work/cm/install_host" >"$work/cm_run.txt" 2>&1
check "C host (find_package) runs" $([ $? -eq 0 ] && grep -q '^vellorapid [0-9.]*: refused' "$work/cm_run.txt"; echo $?) "$(cat "$work/cm_run.txt")"

# The installed tools and binding, with no library path set.
"$prefix/bin/host" --list-channels >"$work/host.txt" 2>&1
check "installed host loads the library through its run path" \
  $([ $? -eq 0 ] && grep -q '^loaded libvellorapid.so ' "$work/host.txt"; echo $?) "$(head -3 "$work/host.txt")"
python3 -c "import sys; sys.path.insert(0, '$prefix/share/vellorapid/python'); import vellorapid; print(vellorapid.load('$prefix/lib').version())" \
  >"$work/py.txt" 2>&1
check "installed Python binding loads the installed library" $([ $? -eq 0 ] && grep -qx '[0-9]*\.[0-9]*\.[0-9]*' "$work/py.txt"; echo $?) "$(cat "$work/py.txt")"

echo "$passes passed, $failures failed"
[ $failures -eq 0 ]
