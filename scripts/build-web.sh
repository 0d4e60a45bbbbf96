#!/usr/bin/env bash
# Builds the browser explorer into build/web/ (index.html, explorer.js,
# explorer.css): the library and the study layer compiled to WebAssembly
# with Debian's emscripten (cmake preset wasm), bundled with uPlot by
# esbuild (npm packages from web/package-lock.json). Installs what it needs.
# Open build/web/index.html in a browser, or serve it:
#   python3 -m http.server -d build/web 8000
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --web

# em++ runs acorn and its other JavaScript helpers from Debian's node path.
export NODE_PATH=/usr/share/nodejs
cmake --preset wasm >/dev/null
cmake --build --preset wasm

(cd web && npm ci --no-audit --no-fund --loglevel=error)
node web/build.mjs --core build/wasm/web/zefcalc-core.js --out build/web
