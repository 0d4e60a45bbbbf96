#!/usr/bin/env bash
# Native debug build and the whole CTest suite.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh
source scripts/ci/env.sh
cmake --preset debug
cmake --build --preset debug -j "$ZEFCALC_JOBS"
echo "10-native: build ($SECONDS s)" >&2
ctest --preset debug -j "$ZEFCALC_JOBS"
