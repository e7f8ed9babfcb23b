#!/usr/bin/env bash
# Runs clang-tidy (the checks in .clang-tidy) over every C++ source of the tree, or with
# --changed only over those changed since the merge base with main. Configures
# build/tidy with clang for the compile commands; nothing is built.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}/tidy
jobs=${TIDY_JOBS:-8}
if ! command -v run-clang-tidy >/dev/null || ! command -v clang++ >/dev/null; then
  echo "tidy: clang-tidy or clang is not installed (apt-get install clang clang-tidy)"
  [[ "${CI:-}" == "true" ]] && exit 1
  exit 0
fi
# The fuzz configuration, so that the fuzz targets are checked with the rest.
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_FUZZ=ON >/dev/null
root=$(pwd)
files=("^$root/(?!build)")
if [[ "${1:-}" == "--changed" ]]; then
  mapfile -t changed < <(git diff --name-only --diff-filter=d "$(git merge-base HEAD main)" -- '*.cpp')
  ((${#changed[@]})) || { echo "tidy: no C++ source changed"; exit 0; }
  files=("${changed[@]/#/$root/}")
fi
run-clang-tidy -p "$build" -j "$jobs" -quiet "${files[@]}" >"$build/tidy.log" 2>&1 || {
  grep -E -A 3 '(warning|error):' "$build/tidy.log" | head -200
  echo "tidy: clang-tidy found faults (all of them: $build/tidy.log)"
  exit 1
}
echo "tidy: clean"
