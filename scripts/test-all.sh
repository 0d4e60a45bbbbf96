#!/usr/bin/env bash
# Builds and runs every test of the project: the stages in scripts/test.d,
# in the order of their names. Each stage installs what it needs.
#   scripts/test-all.sh            all stages
#   scripts/test-all.sh native     only the stages whose names contain "native"
set -euo pipefail
cd "$(dirname "$0")/.."

filter="${1:-}"
failed=()
for stage in scripts/test.d/*.sh; do
  name=$(basename "$stage" .sh)
  if [ -n "$filter" ] && [[ "$name" != *"$filter"* ]]; then continue; fi
  echo "==== $name ====" >&2
  start=$SECONDS
  if bash "$stage"; then
    echo "==== $name: passed ($((SECONDS - start)) s) ====" >&2
  else
    echo "==== $name: FAILED ($((SECONDS - start)) s) ====" >&2
    failed+=("$name")
  fi
done

if [ "${#failed[@]}" -ne 0 ]; then
  echo "failed stages: ${failed[*]}" >&2
  exit 1
fi
echo "all stages passed" >&2
