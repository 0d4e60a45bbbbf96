#!/usr/bin/env bash
# Builds and runs every test of the project: the stages in scripts/test.d,
# in the order of their names. Each stage installs what it needs. Stages
# that build nothing of their own come first (05-static, then 15-python on
# the tree of 10-native), so that cheap failures show early.
#   scripts/test-all.sh            all stages
#   scripts/test-all.sh native     only the stages whose names contain "native"
# Every build shares one compiler cache outside the clone (scripts/ci/env.sh);
# the end of the run prints each stage's time and the cache's hits in it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
source scripts/ci/env.sh

# This run's own cache counters (the cache itself serves every run).
mkdir -p build/ci
if [ -n "${CMAKE_CXX_COMPILER_LAUNCHER:-}" ]; then
  export CCACHE_STATSLOG=$PWD/build/ci/ccache-stats.log
  rm -f "$CCACHE_STATSLOG"
fi

filter="${1:-}"
failed=()
times=()
for stage in scripts/test.d/*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  echo "==== $name ====" >&2
  start=$SECONDS
  if bash "$stage"; then
    verdict=passed
  else
    verdict=FAILED
    failed+=("$name")
  fi
  echo "==== $name: $verdict ($((SECONDS - start)) s) ====" >&2
  times+=("$(printf '%-16s %-7s %5d s' "$name" "$verdict" $((SECONDS - start)))")
done

echo "==== stage times ====" >&2
printf '%s\n' "${times[@]}" >&2
printf '%-16s %-7s %5d s\n' total "" "$SECONDS" >&2
if [ -n "${CCACHE_STATSLOG:-}" ] && [ -f "$CCACHE_STATSLOG" ]; then
  echo "==== ccache in this run ====" >&2
  ccache --show-log-stats >&2 || true
fi

if [ "${#failed[@]}" -ne 0 ]; then
  echo "failed stages: ${failed[*]}" >&2
  exit 1
fi
echo "all stages passed" >&2
