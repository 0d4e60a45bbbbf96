#!/usr/bin/env bash
# The Python package zefcalc: builds the module in the debug build, runs its
# tests with Debian's Python 3, and draws the example stability diagram.
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh
source scripts/ci/env.sh
cmake --preset debug >/dev/null
cmake --build --preset debug -j "$ZEFCALC_JOBS" --target zefcalc_python ZefCalc zefcalc_nl_reference

build="$PWD/build/debug"
export PYTHONPATH="$build/python${PYTHONPATH:+:$PYTHONPATH}"
export ZEFCALC_LIBRARY="$build/api/libZefCalc.so"
export MPLBACKEND=Agg
/usr/bin/python3 -m pytest -q python/tests
/usr/bin/python3 examples/stability_diagram.py --output "$build/stability_diagram.png"
