#!/usr/bin/env bash
# Installing and packaging, as a user of the library meets them:
#  - installs the native release build into a temporary prefix, moves the
#    tree elsewhere, and builds and runs two outside hosts against it, one
#    with find_package(ZefCalc), one with pkg-config and make;
#  - makes the .deb with cpack and checks its control data, its dependencies,
#    the SONAME and its contents, and builds the hosts against its files;
#  - checks the second .deb of the same run, python3-zefcalc (the Python
#    module for Debian's python3), installs both packages for real, imports
#    and runs the module with /usr/bin/python3, and removes them again;
#  - makes the Windows .zip when the windows-i686 build (stage 20) is there,
#    checks it, and runs both hosts against it under Wine;
#  - everywhere: no path of this machine inside the installed files.
# The packages are left in build/packaging/packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh

source scripts/ci/env.sh

src=$(pwd -P)
build=$src/build/ci/release
packages=$src/build/packaging/packages
consumers=$src/tests/packaging
work=$(mktemp -d "${TMPDIR:-/tmp}/zefcalc-packaging.XXXXXX")
wine_used=0
installed_debs=()
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
cleanup() {
  if [ "$wine_used" -eq 1 ]; then WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true; fi
  if [ "${#installed_debs[@]}" -ne 0 ]; then
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -qq \
      -o DPkg::Lock::Timeout=300 "${installed_debs[@]}" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

fail() { echo "70-packaging: $*" >&2; exit 1; }
note() { echo "70-packaging: $*" >&2; }

# no_machine_paths DIR: no file below DIR names the source, build or scratch
# directories of this machine (the tree must work wherever it is unpacked).
no_machine_paths() {
  local p hits
  for p in "$src" "$build" "$work"; do
    hits=$(grep -rlF -- "$p" "$1" || true)
    [ -z "$hits" ] || fail "files naming $p: $hits"
  done
}

# need_files DIR FILE...: every FILE exists below DIR.
need_files() {
  local dir=$1 f
  shift
  for f in "$@"; do [ -e "$dir/$f" ] || fail "$dir: $f missing"; done
}

# check_shared_library DIR LIBDIR: the SONAME and the two links.
check_shared_library() {
  local lib=$1/$2 soname
  need_files "$lib" libZefCalc.so.1.0.0
  [ "$(readlink "$lib/libZefCalc.so.1")" = libZefCalc.so.1.0.0 ] || fail "$lib/libZefCalc.so.1 is not a link to libZefCalc.so.1.0.0"
  [ "$(readlink "$lib/libZefCalc.so")" = libZefCalc.so.1 ] || fail "$lib/libZefCalc.so is not a link to libZefCalc.so.1"
  soname=$(objdump -p "$lib/libZefCalc.so.1.0.0" | awk '$1 == "SONAME" { print $2 }')
  [ "$soname" = libZefCalc.so.1 ] || fail "SONAME is '$soname', expected libZefCalc.so.1"
}

# run_consumers PREFIX LIBDIR TAG: builds both outside hosts against PREFIX and runs them.
run_consumers() {
  local prefix=$1 libdir=$2 out=$work/$3
  cmake -S "$consumers/consumer-cmake" -B "$out/cmake" -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
  cmake --build "$out/cmake" >/dev/null
  "$out/cmake/consumer"
  mkdir -p "$out/pkgconfig"
  PKG_CONFIG_PATH="$prefix/$libdir/pkgconfig" make -s -C "$out/pkgconfig" \
    -f "$consumers/consumer-pkgconfig/Makefile" >/dev/null
  LD_LIBRARY_PATH="$prefix/$libdir" "$out/pkgconfig/consumer"
}

jobs=$ZEFCALC_JOBS

# --- The native release build of the stages (scripts/ci/release-tree.sh),
# installed into a prefix that is then moved.
bash scripts/ci/release-tree.sh
libdir=$(sed -n 's/^CMAKE_INSTALL_LIBDIR:PATH=//p' "$build/CMakeCache.txt")
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$libdir" ] && [ -n "$version" ] || fail "no install libdir or version in $build/CMakeCache.txt"

cmake --install "$build" --prefix "$work/staged" >/dev/null
mv "$work/staged" "$work/prefix"
prefix=$work/prefix

need_files "$prefix" include/zefcalc.h include/zefcalc_version.h \
  "$libdir/cmake/ZefCalc/ZefCalcConfig.cmake" \
  "$libdir/cmake/ZefCalc/ZefCalcConfigVersion.cmake" \
  "$libdir/cmake/ZefCalc/ZefCalcTargets.cmake" \
  "$libdir/pkgconfig/zefcalc.pc" share/doc/ZefCalc/LICENSE share/doc/ZefCalc/README.md
check_shared_library "$prefix" "$libdir"
internal=$(find "$prefix" -name '*.a' -o -name '*zef_*' -o -name '*test*')
[ -z "$internal" ] || fail "internal libraries or tests installed: $internal"
if grep -q '^zefcalc:' <(cmake --build "$build" --target help 2>/dev/null | sed 's/^\.\.\. //; s/ .*//; s/$/:/'); then
  need_files "$prefix" bin/zefcalc
  # It finds libZefCalc.so.1 of the moved tree by itself.
  "$prefix/bin/zefcalc" --help >/dev/null || fail "the installed zefcalc tool does not start"
  tool=yes
else
  note "the zefcalc tool is not part of this build; not checked"
  tool=no
fi
no_machine_paths "$prefix"
run_consumers "$prefix" "$libdir" installed

# The Python package of the moved tree, for Debian's python3.
pydir=lib/python3/dist-packages
need_files "$prefix/$pydir" zefcalc/__init__.py zefcalc/_build.py zefcalc/py.typed
# python_sweep DIR [system]: /usr/bin/python3, started in a directory that
# holds no copy of the package, imports zefcalc from DIR (with PYTHONPATH=DIR,
# or by itself with "system") and sweeps the typical inlet.
python_sweep() {
  local path=$1
  if [ "${2:-}" = system ]; then path=; fi
  (cd "$work" && env -u PYTHONPATH ${path:+PYTHONPATH="$path"} /usr/bin/python3 -c '
import sys, zefcalc
assert zefcalc.__version__ == sys.argv[2], zefcalc.__version__
assert zefcalc.__file__.startswith(sys.argv[1] + "/"), zefcalc.__file__
r = zefcalc.sweep(tide_amp=0.5, tide_amp2=0.05, area_scale=100, bay_area=5e6,
                  loss_entry=0.1, loss_exit=1.0, channel_length=500, manning_n=0.03,
                  period=44712, perimeter=50, unit_system="SI", relation_set=0)
assert r.steps == 87 and abs(r.cross_area - 269.967) < 1e-3, r
print("zefcalc from", zefcalc.__file__, "crossing", r.cross_area)' "$1" "$version")
}
python_sweep "$prefix/$pydir" >&2

# SameMajorVersion: an installed 1.x does not satisfy a request for 2.0.
if cmake -S "$consumers/consumer-cmake" -B "$work/want2" -DCMAKE_PREFIX_PATH="$prefix" \
     -DZEFCALC_WANT_VERSION=2.0 >"$work/want2.log" 2>&1; then
  fail "find_package(ZefCalc 2.0) accepted version $version"
fi
grep -q 'compatible with requested version' "$work/want2.log" \
  || fail "find_package(ZefCalc 2.0) failed for another reason: $(cat "$work/want2.log")"

# --- The Debian package.
rm -rf "$packages"
cpack --config "$build/CPackConfig.cmake" -B "$packages" >/dev/null
debs=("$packages"/zefcalc_"$version"_*.deb)
[ "${#debs[@]}" -eq 1 ] && [ -f "${debs[0]}" ] || fail "cpack made no single zefcalc_$version .deb in $packages"
deb=${debs[0]}
dpkg-deb -I "$deb" >&2
[ "$(dpkg-deb -f "$deb" Package)" = zefcalc ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb -f "$deb" Depends)
[ -n "$depends" ] || fail "the .deb declares no dependencies"
dpkg-deb -e "$deb" "$work/control"
grep -q "^libZefCalc 1 zefcalc" "$work/control/shlibs" || fail "no shlibs entry for libZefCalc.so.1"

dpkg-deb -x "$deb" "$work/deb"
check_shared_library "$work/deb/usr" "$libdir"
need_files "$work/deb/usr" include/zefcalc.h include/zefcalc_version.h \
  "$libdir/cmake/ZefCalc/ZefCalcConfig.cmake" "$libdir/pkgconfig/zefcalc.pc"
if [ "$tool" = yes ]; then
  need_files "$work/deb/usr" bin/zefcalc
  "$work/deb/usr/bin/zefcalc" --help >/dev/null || fail "the packaged zefcalc tool does not start"
fi
no_machine_paths "$work/deb"

# check_elf_depends DIR DEPENDS: every library a file below DIR (an unpacked
# package) needs is in DIR or belongs to a package that DEPENDS names.
check_elf_depends() {
  local dir=$1 depends=$2 depends_names elf need owners found o
  depends_names=" $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | tr '\n' ' ') "
  while IFS= read -r elf; do
    for need in $(objdump -p "$elf" | awk '$1 == "NEEDED" { print $2 }'); do
      if [ -n "$(find "$dir" -name "$need")" ]; then continue; fi
      owners=$({ dpkg -S "*/$need" 2>/dev/null || true; } | sed 's/: .*//' | tr ',' '\n' | sed 's/:.*//; s/[[:space:]]//g' | sort -u)
      found=no
      for o in $owners; do
        if [[ "$depends_names" == *" $o "* ]]; then found=yes; fi
      done
      [ "$found" = yes ] || fail "${elf#"$dir"} needs $need (from: ${owners:-nothing installed}) but Depends is '$depends'"
    done
  done < <(find "$dir" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)
}
check_elf_depends "$work/deb" "$depends"

# apt can satisfy the dependencies (what `dpkg -i` and `apt-get -f install` rely on).
apt-get install -s --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
  || fail "apt-get cannot install $deb: $(cat "$work/apt.log")"

# The packaged files serve hosts: find_package, pkg-config and plain -lZefCalc.
run_consumers "$work/deb/usr" "$libdir" deb
cc -O2 -std=c99 -Wall -Werror -I"$work/deb/usr/include" \
  -o "$work/plain-consumer" "$consumers/consumer-pkgconfig/main.c" \
  -L"$work/deb/usr/$libdir" -lZefCalc
LD_LIBRARY_PATH="$work/deb/usr/$libdir" "$work/plain-consumer"

# --- The Python package python3-zefcalc, from the same cpack run.
pydebs=("$packages"/python3-zefcalc_"$version"_*.deb)
[ "${#pydebs[@]}" -eq 1 ] && [ -f "${pydebs[0]}" ] || fail "cpack made no single python3-zefcalc_$version .deb in $packages"
pydeb=${pydebs[0]}
dpkg-deb -I "$pydeb" >&2
[ "$(dpkg-deb -f "$pydeb" Package)" = python3-zefcalc ] || fail "python package name"
[ "$(dpkg-deb -f "$pydeb" Version)" = "$version" ] || fail "python package version"
[ "$(dpkg-deb -f "$pydeb" Architecture)" = "$(dpkg-deb -f "$deb" Architecture)" ] || fail "python package architecture"
pydepends=$(dpkg-deb -f "$pydeb" Depends)
pyver=$(/usr/bin/python3 -c 'import sys; print("%d.%d" % sys.version_info[:2])')
for want in "python3 (>= $pyver~)" "python3 (<< 3.$(( ${pyver#3.} + 1 )))" python3-numpy python3-pandas; do
  [[ ", $pydepends, " == *", $want, "* ]] || fail "python3-zefcalc does not depend on '$want': $pydepends"
done
dpkg-deb -x "$pydeb" "$work/pydeb"
need_files "$work/pydeb/usr/$pydir" zefcalc/__init__.py zefcalc/_build.py zefcalc/py.typed
[ -n "$(find "$work/pydeb/usr/$pydir/zefcalc" -name "_zefcalc$(/usr/bin/python3 -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')")" ] \
  || fail "python3-zefcalc holds no compiled core for $pyver"
others=$(cd "$work/pydeb" && find . -type f -not -path "./usr/$pydir/zefcalc/*")
[ -z "$others" ] || fail "python3-zefcalc holds files outside its package directory: $others"
no_machine_paths "$work/pydeb"
check_elf_depends "$work/pydeb" "$pydepends"
python_sweep "$work/pydeb/usr/$pydir" >&2

# Installed for real, as a user installs them: Debian's python3 then imports
# the module from its own package directory. Removed again at the end;
# skipped where either package is already installed (that one is the user's).
if dpkg-query -W -f='${Status}\n' zefcalc python3-zefcalc 2>/dev/null | grep -q "ok installed"; then
  note "zefcalc or python3-zefcalc is installed on this machine: the install of the packages is not tried"
else
  installed_debs=(zefcalc python3-zefcalc)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" "$pydeb" >"$work/apt-install.log" 2>&1 \
    || fail "apt-get install of $deb and $pydeb failed: $(cat "$work/apt-install.log")"
  python_sweep "/usr/$pydir" system >&2
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get purge -y -qq \
    -o DPkg::Lock::Timeout=300 "${installed_debs[@]}" >"$work/apt-purge.log" 2>&1 \
    || fail "apt-get purge of the packages failed: $(cat "$work/apt-purge.log")"
  installed_debs=()
  [ ! -e "/usr/$pydir/zefcalc" ] || fail "/usr/$pydir/zefcalc is left after the purge"
fi

# --- The Windows package, from the windows-i686 build of stage 20.
win=$src/build/windows-i686
if [ -f "$win/CMakeCache.txt" ] && [ -n "$(find "$win" -name ZefCalc.dll -not -path '*/_CPack_Packages/*' -print -quit)" ]; then
  cmake --build "$win" -j "$jobs" >/dev/null
  cpack --config "$win/CPackConfig.cmake" -B "$packages" >/dev/null
  zip=$packages/ZefCalc-$version-win32.zip
  [ -f "$zip" ] || fail "cpack made no $zip"
  mkdir "$work/zip"
  (cd "$work/zip" && cmake -E tar xf "$zip")
  top=$work/zip/ZefCalc-$version-win32
  need_files "$top" bin/ZefCalc.dll include/zefcalc.h include/zefcalc_version.h \
    README-windows.txt lib/ZefCalc.dll.a lib/cmake/ZefCalc/ZefCalcConfig.cmake \
    lib/pkgconfig/zefcalc.pc share/doc/ZefCalc/LICENSE
  exports=$(i686-w64-mingw32-objdump -p "$top/bin/ZefCalc.dll")
  for name in ZefCalc _ZefCalc@100 ZefCalib _ZefCalib@88; do
    grep -qE "\] $name\$" <<<"$exports" || fail "ZefCalc.dll in the zip does not export $name"
  done
  no_machine_paths "$top"
  if command -v wine >/dev/null; then
    wine_used=1
    export WINEPREFIX=$work/wine WINEDEBUG=-all
    cmake -S "$consumers/consumer-cmake" -B "$work/win/cmake" \
      --toolchain "$src/cmake/toolchains/i686-w64-mingw32.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DZefCalc_DIR="$top/lib/cmake/ZefCalc" >/dev/null
    cmake --build "$work/win/cmake" >/dev/null
    mkdir -p "$work/win/pkgconfig"
    PKG_CONFIG_LIBDIR="$top/lib/pkgconfig" CC=i686-w64-mingw32-gcc \
      make -s -C "$work/win/pkgconfig" -f "$consumers/consumer-pkgconfig/Makefile" >/dev/null
    for d in cmake pkgconfig; do
      cp "$top/bin/ZefCalc.dll" "$work/win/$d/"
      (cd "$work/win/$d" && wine ./consumer.exe)
    done
  else
    note "wine not installed: the hosts built against the zip are not run"
  fi
else
  note "no windows-i686 build with ZefCalc.dll (stage 20-windows): the .zip is not made"
fi

note "packages: $(cd "$packages" && ls ./*.deb ./*.zip 2>/dev/null | tr '\n' ' ')"
