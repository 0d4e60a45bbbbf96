#!/usr/bin/env bash
# The main job: builds the library and the example host, and runs the host
# on the typical SI section and inlet.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target example_host >/dev/null
build/release/examples/example_host
