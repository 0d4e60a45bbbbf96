#!/usr/bin/env bash
# The main job: builds the zefcalc tool (optimised) and runs the stability
# analysis of the typical SI inlet, with its stability diagram written to
# build/stability.png and the tides at the stable area to
# build/stability-tide.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target zefcalc >/dev/null
build/release/tools/zefcalc/zefcalc sweep examples/typical_si_inlet.toml \
  --plot build/stability.png
