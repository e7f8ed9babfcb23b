#!/bin/sh
# Times each QSC program through qsc beside the same program in Lua 5.4 and prints the
# ratio. Not run by the tests. Usage: bench/script/run.sh [path/to/qsc] (default: the
# optimised tree's build/release/bin/qsc; build it with `make release`).

here=$(cd "$(dirname "$0")" && pwd)
qsc=${1:-$here/../../build/release/bin/qsc}
lua=${LUA:-lua5.4}
[ -x "$qsc" ] || { echo "no qsc at $qsc (run make release)" >&2; exit 2; }
command -v "$lua" >/dev/null || { echo "no $lua on PATH" >&2; exit 2; }

seconds() { # command... -> wall seconds of the best of three runs
  best=""
  for _ in 1 2 3; do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best" ] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
  done
  echo "$best"
}

printf '%-10s %10s %10s %8s   %s\n' program qsc lua5.4 ratio output
for name in fib loop concat sparse strings; do
  out_q=$("$qsc" "$here/$name.qsc" 2>&1 | tr -d '\r' | tr '\n' ' ')
  out_l=$("$lua" "$here/$name.lua" 2>&1 | tr '\n' ' ')
  tq=$(seconds "$qsc" "$here/$name.qsc")
  tl=$(seconds "$lua" "$here/$name.lua")
  ratio=$(awk -v q="$tq" -v l="$tl" 'BEGIN { printf "%.2f", (l > 0 ? q / l : 0) }')
  note=$out_q; [ "$out_q" = "$out_l" ] || note="$out_q (lua: $out_l)"
  printf '%-10s %9.3fs %9.3fs %7.2fx   %s\n' "$name" "$tq" "$tl" "$ratio" "$note"
done
