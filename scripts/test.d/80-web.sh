#!/usr/bin/env bash
# The browser explorer: builds the page (scripts/build-web.sh) and the native
# zefcalc tool it is compared with, checks the browser build's number format
# against the native C++ library's, and runs the browser tests in headless
# Chromium (web/tests, node's test runner).
set -euo pipefail
cd "$(dirname "$0")/../.."
source scripts/ci/env.sh
bash scripts/build-web.sh

# The native release build of the stages (scripts/ci/release-tree.sh).
native=build/ci/release
bash scripts/ci/release-tree.sh zefcalc shortest_double_check
"$native/web/shortest_double_check"

export ZEFCALC_CLI=$PWD/$native/tools/zefcalc/zefcalc
cd web
node --test tests/
