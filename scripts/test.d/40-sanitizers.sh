#!/usr/bin/env bash
# The whole test suite under AddressSanitizer + UndefinedBehaviorSanitizer
# (preset asan), and the tests that start threads under ThreadSanitizer
# (preset tsan: the CTest label tsan, cmake/TsanLabel.cmake; only the
# programs those tests run are built). Any finding aborts the test that
# makes it, so a clean run is a passing one.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh
source scripts/ci/env.sh

jobs=$ZEFCALC_JOBS
step() { echo "40-sanitizers: $1 ($((SECONDS - t0)) s)" >&2; t0=$SECONDS; }
t0=$SECONDS

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
step "asan build"
ctest --preset asan -j "$jobs"
step "asan: every test"

cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$jobs" --target zefcalc_tsan_programs
step "tsan build of the programs of the tests labelled tsan"
ctest --preset tsan -j "$jobs" -L tsan
step "tsan: the tests labelled tsan"
