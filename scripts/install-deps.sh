#!/usr/bin/env bash
# Installs the Debian packages the build, the tools and the tests need.
# Safe to run again: packages already present are skipped by apt.
#   scripts/install-deps.sh           native build, tools and tests
#   scripts/install-deps.sh --windows also the mingw-w64 cross compiler and Wine
#   scripts/install-deps.sh --web     also emscripten and Chromium for the
#                                     browser explorer (and Node.js with npm
#                                     where the machine has none)
set -euo pipefail

want_windows=0
want_web=0
for arg in "$@"; do
  case "$arg" in
    --windows) want_windows=1 ;;
    --web) want_web=1 ;;
    *) echo "install-deps: unknown option $arg" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

native=(
  build-essential cmake ninja-build pkg-config git ccache
  libgtest-dev libgmock-dev libbenchmark-dev
  clang clang-tidy libclang-rt-14-dev cppcheck valgrind
  libcli11-dev libtomlplusplus-dev nlohmann-json3-dev
  libboost-dev libboost-math-dev libeigen3-dev
  libplplot-dev plplot-driver-cairo
  pybind11-dev python3-dev python3-pybind11 python3-numpy python3-pandas
  python3-pytest python3-distributed python3-matplotlib python3-xarray
  python3-venv python3-setuptools python3-wheel python3-build
  python3-sphinx furo libjs-mathjax
  python3-nbformat python3-nbclient python3-ipykernel python3-ipywidgets
  dpkg-dev file
)
windows=(g++-mingw-w64-i686 gcc-mingw-w64-i686 binutils-mingw-w64-i686 wine wine32:i386)
web=(emscripten chromium)

missing() {
  local p out=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || out+=("$p")
  done
  echo "${out[@]:-}"
}

pkgs=("${native[@]}")
if [ "$want_windows" -eq 1 ]; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    "${sudo_cmd[@]}" dpkg --add-architecture i386
  fi
  pkgs+=("${windows[@]}")
fi
if [ "$want_web" -eq 1 ]; then
  pkgs+=("${web[@]}")
  # A Node.js that did not come from Debian (and brings its own npm) stays.
  if ! command -v node >/dev/null; then pkgs+=(nodejs); fi
  if ! command -v npm >/dev/null; then pkgs+=(npm); fi
fi

todo=$(missing "${pkgs[@]}")
if [ -z "$todo" ]; then exit 0; fi
echo "install-deps: installing $todo" >&2
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
# shellcheck disable=SC2086
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends $todo >/dev/null
