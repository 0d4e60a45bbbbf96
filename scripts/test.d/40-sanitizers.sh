#!/usr/bin/env bash
# The whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (preset asan) and under ThreadSanitizer (preset tsan). Any finding aborts
# the test that makes it, so a clean run is a passing one.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -le 8 ] || jobs=8
for preset in asan tsan; do
  echo "40-sanitizers: $preset" >&2
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
done
