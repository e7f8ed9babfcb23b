#!/usr/bin/env bash
# Builds every fuzz target with clang (coverage on all project code, address and undefined
# sanitizers) and runs each for SECONDS (default 300) over its seed folder, at most
# FUZZ_JOBS (default 8) at once. New inputs collect in build/fuzz/corpus/NAME and survive
# between runs; a crash leaves its input in build/fuzz/crashes/ and fails the run.
# Without clang the run is skipped with a message (in CI, where clang is installed, it fails).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
jobs=${FUZZ_JOBS:-8}
build=${BUILD:-build}/fuzz

if ! command -v clang++ >/dev/null || ! command -v clang >/dev/null; then
  echo "fuzz: clang is not installed, so the fuzz targets are not built (apt-get install clang libclang-rt-14-dev)"
  [[ "${CI:-}" == "true" ]] && exit 1
  exit 0
fi

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON \
  -DCORVANE_TESTS=OFF -DCORVANE_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target fuzz_all

mkdir -p "$build/corpus" "$build/crashes" "$build/logs"
run_one() {
  local name=$1 seeds=$2
  if [[ ! -d "$seeds" ]]; then
    echo "fuzz: $name FAILED: it has no seed folder $seeds (add a few small valid inputs there)"
    return 1
  fi
  mkdir -p "$build/corpus/$name"
  # The seeds first, each once: a seed that fails is a regression and always fails the run.
  # (Leaks are left to the timed run below, which checks them as it does for every input.)
  if ! ASAN_OPTIONS=detect_leaks=0 "$build/bin/$name" -runs=0 -detect_leaks=0 -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$build/crashes/$name-seed-" "$seeds" >"$build/logs/$name.seeds.log" 2>&1; then
    echo "fuzz: $name FAILED on its seeds (log: $build/logs/$name.seeds.log)"
    grep -A 20 -m 1 'ERROR\|deadly signal\|timeout' "$build/logs/$name.seeds.log" || tail -20 "$build/logs/$name.seeds.log"
    return 1
  fi
  # -timeout: an input taking over 10 s counts as a hang; the first folder gets new inputs.
  if "$build/bin/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crashes/$name-" "$build/corpus/$name" "$seeds" >"$build/logs/$name.log" 2>&1; then
    echo "fuzz: $name ok, $(grep -o 'cov: [0-9]*' "$build/logs/$name.log" | tail -1), $(grep -o 'stat::number_of_executed_units: [0-9]*' "$build/logs/$name.log" | grep -o '[0-9]*$') runs"
  else
    echo "fuzz: $name FAILED (log: $build/logs/$name.log)"
    grep -A 20 -m 1 'ERROR\|deadly signal\|timeout' "$build/logs/$name.log" || tail -20 "$build/logs/$name.log"
    # The input itself, so that a CI log is enough to reproduce the fault.
    for input in "$build/crashes/$name"-*; do
      [[ -f "$input" ]] && echo "fuzz: $name input $input, base64: $(head -c 3000 "$input" | base64 -w0)"
    done
    return 1
  fi
}

echo "fuzz: running every target for ${seconds} s, ${jobs} at once"
failed=0
running=0
while read -r name seeds; do
  [[ -n "$name" ]] || continue
  run_one "$name" "$seeds" &
  running=$((running + 1))
  if ((running >= jobs)); then
    wait -n || failed=1
    running=$((running - 1))
  fi
done <"$build/fuzz_targets.txt"
while ((running > 0)); do
  wait -n || failed=1
  running=$((running - 1))
done
if ((failed)); then
  echo "fuzz: a target failed; its crashing input is in $build/crashes/"
  exit 1
fi
