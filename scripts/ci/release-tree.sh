#!/usr/bin/env bash
# The one native release build of the stages, build/ci/release: the
# library, the tools, the Python module and the explorer's native check,
# with the options of an installed build (no tests, benchmarks, fuzzers or
# example host). Packaging installs and packs it, the web stage compares the
# page with its zefcalc tool; the first stage to need it builds it, the
# others find it built.
#   scripts/ci/release-tree.sh [TARGET...]   configures, builds TARGETs (default: all)
#
# The docs stage's Python build (setup.py, in build/temp.*/cmake) is a tree
# of its own, as pip makes it; it compiles the same sources with the same
# flags, and build/ci/release lies as deep below the clone as that tree, so
# the paths the compiler sees are the same and ccache hands it these objects.
set -euo pipefail
source "$(dirname "$0")/env.sh"
cd "$ZEFCALC_ROOT"

tree=build/ci/release
cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=Release \
  -DZEFCALC_BUILD_TESTS=OFF -DZEFCALC_BUILD_BENCH=OFF -DZEFCALC_BUILD_FUZZ=OFF \
  -DZEFCALC_BUILD_EXAMPLES=OFF -DZEFCALC_BUILD_PYTHON=ON -DZEFCALC_BUILD_WEB=ON >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$tree" -j "$ZEFCALC_JOBS" "${targets[@]}" >/dev/null
