#!/usr/bin/env bash
# Native debug build and the whole CTest suite.
set -euo pipefail
bash scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug
