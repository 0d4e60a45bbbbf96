#!/usr/bin/env bash
# The browser explorer: builds the page (scripts/build-web.sh) and the native
# zefcalc tool it is compared with, checks the browser build's number format
# against the native C++ library's, and runs the browser tests in headless
# Chromium (web/tests, node's test runner).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/build-web.sh

native=build/web-native
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=Release -DZEFCALC_BUILD_WEB=ON \
  -DZEFCALC_BUILD_TESTS=OFF -DZEFCALC_BUILD_PYTHON=OFF -DZEFCALC_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$native" --target zefcalc shortest_double_check -j"$(nproc 2>/dev/null || echo 2)"
"$native/web/shortest_double_check"

export ZEFCALC_CLI=$PWD/$native/tools/zefcalc/zefcalc
cd web
node --test tests/
