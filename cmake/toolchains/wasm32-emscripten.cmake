# WebAssembly build with Debian's emscripten (package emscripten), for the
# browser explorer in web/.
#   cmake --preset wasm && cmake --build --preset wasm
# em++ runs its JavaScript helpers (acorn and others) with the node on PATH;
# Debian keeps them in /usr/share/nodejs, so NODE_PATH must name it (the
# preset sets it for configuring and building).
#
# The processor name: emscripten's platform file calls it x86 unless told
# otherwise, which would make cmake/NumericFlags.cmake add the x86 options
# -msse2 -mfpmath=sse. WebAssembly's f64 arithmetic is IEEE binary64 with
# round to nearest and no fused multiply-add, so nothing needs choosing.
set(EMSCRIPTEN_SYSTEM_PROCESSOR wasm32)

find_file(ZEFCALC_EMSCRIPTEN_PLATFORM Emscripten.cmake
  PATHS /usr/share/emscripten/cmake/Modules/Platform
        "$ENV{EMSCRIPTEN}/cmake/Modules/Platform"
  NO_DEFAULT_PATH)
if(NOT ZEFCALC_EMSCRIPTEN_PLATFORM)
  message(FATAL_ERROR "emscripten not found: run 'bash scripts/install-deps.sh --web'")
endif()
include(${ZEFCALC_EMSCRIPTEN_PLATFORM})
