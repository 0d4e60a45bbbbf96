#!/usr/bin/env bash
# libFuzzer runs (preset fuzz: clang with ASan and UBSan) of both entry
# points and of the study layer's readers (case file, CSV batch, system
# file, evolution case), each for a bounded time, starting from the seed
# corpus. Any finding (a
# crash, a sanitizer report or a failed check of the harness) fails the
# stage; its input is kept in build/fuzz/findings/. The targets run side by
# side, one per core, each for its whole time.
#   FUZZ_SECONDS=600 bash scripts/test.d/50-fuzz.sh   a longer run per target
set -euo pipefail
cd "$(dirname "$0")/../.."
bash scripts/install-deps.sh

source scripts/ci/env.sh

seconds=${FUZZ_SECONDS:-15}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$ZEFCALC_JOBS"
echo "50-fuzz: build ($SECONDS s)" >&2

build=build/fuzz
findings=$build/findings
mkdir -p "$findings"

# fuzz TARGET: one libFuzzer run (one process, one core) of TARGET for the
# given time; its log in build/fuzz/TARGET_fuzz.log, its verdict in
# build/fuzz/TARGET_fuzz.status.
fuzz() {
  local target=$1 extra=()
  case $target in
    casefile) extra=(-dict=fuzz/seeds/casefile.dict -max_len=4096) ;;
    batch) extra=(-max_len=4096) ;;
    systemfile) extra=(-dict=fuzz/seeds/systemfile.dict -max_len=4096) ;;
    evolution) extra=(-dict=fuzz/seeds/evolution.dict -max_len=4096) ;;
  esac
  # New inputs go to a scratch corpus; the seed corpus stays as generated.
  local work=$build/corpus/$target
  mkdir -p "$work"
  if "$build/fuzz/${target}_fuzz" "$work" "$build/fuzz-corpus/$target" "${extra[@]}" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$findings/${target}-" -print_final_stats=1 \
      > "$build/${target}_fuzz.log" 2>&1; then
    echo 0 > "$build/${target}_fuzz.status"
  else
    echo 1 > "$build/${target}_fuzz.status"
  fi
}

# Every target for its whole time, as many at once as there are cores.
targets=(zefcalib zefcalc casefile batch systemfile evolution)
running=0
for target in "${targets[@]}"; do
  echo "50-fuzz: ${target}_fuzz for ${seconds} s" >&2
  rm -f "$build/${target}_fuzz.status"
  fuzz "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$ZEFCALC_JOBS" ]; then
    wait -n || true
    running=$((running - 1))
  fi
done
wait

status=0
for target in "${targets[@]}"; do
  if [ "$(cat "$build/${target}_fuzz.status" 2>/dev/null)" != 0 ]; then
    tail -n 40 "$build/${target}_fuzz.log" >&2
    echo "50-fuzz: ${target}_fuzz found a fault; inputs in $findings" >&2
    status=1
  else
    echo "50-fuzz: ${target}_fuzz" >&2
    grep -E "^(Done|stat::number_of_executed_units)" "$build/${target}_fuzz.log" >&2 || true
  fi
done
exit "$status"
