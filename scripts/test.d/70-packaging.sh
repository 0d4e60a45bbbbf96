#!/usr/bin/env bash
# Installing and packaging, as a user of the library meets them:
#  - installs the native release build into a temporary prefix, moves the
#    tree elsewhere, and builds and runs two outside hosts against it, one
#    with find_package(ZefCalc), one with pkg-config and make;
#  - makes the .deb with cpack and checks its control data, its dependencies,
#    the SONAME and its contents, and builds the hosts against its files;
#  - makes the Windows .zip when the windows-i686 build (stage 20) is there,
#    checks it, and runs both hosts against it under Wine;
#  - everywhere: no path of this machine inside the installed files.
# The packages are left in build/packaging/packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh

src=$(pwd -P)
build=$src/build/packaging
packages=$build/packages
consumers=$src/tests/packaging
work=$(mktemp -d "${TMPDIR:-/tmp}/zefcalc-packaging.XXXXXX")
wine_used=0
cleanup() {
  if [ "$wine_used" -eq 1 ]; then WINEPREFIX=$work/wine wineserver -k 2>/dev/null || true; fi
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

# --- The native build, installed into a prefix that is then moved.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DZEFCALC_BUILD_TESTS=OFF -DZEFCALC_BUILD_BENCH=OFF -DZEFCALC_BUILD_FUZZ=OFF \
  -DZEFCALC_BUILD_EXAMPLES=OFF -DZEFCALC_BUILD_PYTHON=OFF >/dev/null
cmake --build "$build" -j8 >/dev/null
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

# Every library a file of the package needs is in the package or belongs to
# a package it depends on.
depends_names=" $(echo "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | tr '\n' ' ') "
while IFS= read -r elf; do
  for need in $(objdump -p "$elf" | awk '$1 == "NEEDED" { print $2 }'); do
    if [ -n "$(find "$work/deb" -name "$need")" ]; then continue; fi
    owners=$({ dpkg -S "*/$need" 2>/dev/null || true; } | sed 's/: .*//' | tr ',' '\n' | sed 's/:.*//; s/[[:space:]]//g' | sort -u)
    found=no
    for o in $owners; do
      if [[ "$depends_names" == *" $o "* ]]; then found=yes; fi
    done
    [ "$found" = yes ] || fail "${elf#"$work/deb"} needs $need (from: ${owners:-nothing installed}) but Depends is '$depends'"
  done
done < <(find "$work/deb" -type f -exec sh -c 'file -b "$1" | grep -q "^ELF"' _ {} \; -print)

# apt can satisfy the dependencies (what `dpkg -i` and `apt-get -f install` rely on).
apt-get install -s --no-install-recommends "$deb" >"$work/apt.log" 2>&1 \
  || fail "apt-get cannot install $deb: $(cat "$work/apt.log")"

# The packaged files serve hosts: find_package, pkg-config and plain -lZefCalc.
run_consumers "$work/deb/usr" "$libdir" deb
cc -O2 -std=c99 -Wall -Werror -I"$work/deb/usr/include" \
  -o "$work/plain-consumer" "$consumers/consumer-pkgconfig/main.c" \
  -L"$work/deb/usr/$libdir" -lZefCalc
LD_LIBRARY_PATH="$work/deb/usr/$libdir" "$work/plain-consumer"

# --- The Windows package, from the windows-i686 build of stage 20.
win=$src/build/windows-i686
if [ -f "$win/CMakeCache.txt" ] && [ -n "$(find "$win" -name ZefCalc.dll -not -path '*/_CPack_Packages/*' -print -quit)" ]; then
  cmake --build "$win" -j8 >/dev/null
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
