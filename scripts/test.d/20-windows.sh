#!/usr/bin/env bash
# Cross build of the 32-bit Windows DLL with mingw-w64, and its tests: the
# export and import tables, and the test host under Wine (headless, in a
# prefix of its own inside build/windows-i686).
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh --windows
source scripts/ci/env.sh
cmake --preset windows-i686
cmake --build --preset windows-i686 -j "$ZEFCALC_JOBS"
echo "20-windows: build ($SECONDS s)" >&2
ctest --preset windows-i686 -j "$ZEFCALC_JOBS"
