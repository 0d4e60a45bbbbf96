# Cross build for 32-bit Windows with Debian's mingw-w64 (g++-mingw-w64-i686).
#   cmake --preset windows-i686
# The processor name makes cmake/NumericFlags.cmake add -msse2 -mfpmath=sse,
# so the DLL does its double arithmetic in SSE2 registers exactly as the
# 64-bit build does, never on the x87 stack.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(ZEFCALC_MINGW_TRIPLE i686-w64-mingw32)

# Prefer the win32-threads variant of the compiler (no winpthread runtime);
# the default alternative works too, as the DLL links its runtime statically.
find_program(ZEFCALC_MINGW_CC NAMES ${ZEFCALC_MINGW_TRIPLE}-gcc-win32 ${ZEFCALC_MINGW_TRIPLE}-gcc)
find_program(ZEFCALC_MINGW_CXX NAMES ${ZEFCALC_MINGW_TRIPLE}-g++-win32 ${ZEFCALC_MINGW_TRIPLE}-g++)
if(NOT ZEFCALC_MINGW_CC OR NOT ZEFCALC_MINGW_CXX)
  message(FATAL_ERROR "mingw-w64 for i686 not found: run 'bash scripts/install-deps.sh --windows'")
endif()
set(CMAKE_C_COMPILER ${ZEFCALC_MINGW_CC})
set(CMAKE_CXX_COMPILER ${ZEFCALC_MINGW_CXX})
set(CMAKE_RC_COMPILER ${ZEFCALC_MINGW_TRIPLE}-windres)

# Search the target's libraries and headers only in the mingw-w64 tree,
# programs on the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${ZEFCALC_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Windows programs of this build run under Wine on the build machine.
find_program(ZEFCALC_WINE NAMES wine)
if(ZEFCALC_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ZEFCALC_WINE})
endif()
