# Sourced by scripts/test-all.sh and the stages: the settings every native
# build of the stages shares.
#
# One compiler cache (ccache) for every build tree of every stage, outside
# the clone: ccache's own directory (CCACHE_DIR, by default
# ~/.cache/ccache), which the developers' builds on the same machine fill
# too. Its keys hold no absolute path of the clone: CCACHE_BASEDIR makes
# every path below the clone relative to the compiler's working directory
# before hashing, and CCACHE_NOHASHDIR leaves that working directory out,
# so a fresh clone in another folder hits what the working tree built.
# What stays apart: a macro that holds an absolute path (a test's examples
# directory) is compiled again in another folder, and an object taken from
# the cache names the first builder's directory in its debug information
# (DW_AT_comp_dir), which nothing of the project reads. __FILE__ is the
# relative path ccache hands the compiler. A -fdebug-prefix-map or
# -ffile-prefix-map naming the clone would put its path into every key:
# leave them out.
#
# CMake takes the launcher from CMAKE_<LANG>_COMPILER_LAUNCHER in the
# environment when it first configures a tree, for the presets and for the
# trees the stages configure themselves alike.
#   ZEFCALC_NO_CCACHE=1   builds without the cache
#   CCACHE_DIR=DIR        another cache (an empty one: a cold run)

ZEFCALC_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)
export ZEFCALC_ROOT

if [ "${ZEFCALC_NO_CCACHE:-0}" != 1 ] && command -v ccache >/dev/null; then
  export CCACHE_BASEDIR=$ZEFCALC_ROOT
  export CCACHE_NOHASHDIR=true
  # Nine build trees of the same sources (debug, sanitizers, fuzz,
  # Windows, release, WebAssembly) fit with room to spare.
  export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
  export CMAKE_C_COMPILER_LAUNCHER=ccache
  export CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi

# The jobs of a build or a test run: every core, at most 8 (or ZEFCALC_JOBS).
if [ -z "${ZEFCALC_JOBS:-}" ]; then
  ZEFCALC_JOBS=$(nproc 2>/dev/null || echo 2)
  [ "$ZEFCALC_JOBS" -le 8 ] || ZEFCALC_JOBS=8
fi
export ZEFCALC_JOBS

# The clang-tidy results kept per translation unit (scripts/ci/clang-tidy-cached.py).
export ZEFCALC_TIDY_CACHE=${ZEFCALC_TIDY_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zefcalc/clang-tidy}
