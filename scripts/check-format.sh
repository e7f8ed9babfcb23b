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
if ! git ls-files -z '*.cpp' '*.h' | xargs -0 -P 8 -n 40 "$format" --dry-run --Werror 2>/tmp/corvane-format.$$; then
  grep -o '^[^:]*:' /tmp/corvane-format.$$ | sort -u | sed 's/:$//; s/^/format: not formatted: /'
  rm -f /tmp/corvane-format.$$
  exit 1
fi
rm -f /tmp/corvane-format.$$
echo "format: every C++ file is formatted"
