#!/usr/bin/env bash
# Checks that every tracked C++ file is formatted by the tree's .clang-format (clang-format
# 14); names the files that are not. `clang-format -i FILE` mends one.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format || true)
if [[ -z "$format" ]]; then
  echo "format: clang-format is not installed (apt-get install clang-format)"
  [[ "${CI:-}" == "true" ]] && exit 1
  exit 0
fi
report=$(mktemp)
trap 'rm -f "$report"' EXIT
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 -P 8 -n 40 "$format" --dry-run --Werror 2>"$report"; then
  grep -E '^[^ :]+:[0-9]+:[0-9]+: (warning|error):' "$report" | cut -d: -f1 | sort -u |
    sed 's/^/format: not formatted: /'
  exit 1
fi
echo "format: every C++ file is formatted"
