#!/bin/sh
# Times each QSC program through qsc beside the same program in Lua 5.4 and in python3,
# interleaved (best of five rounds), and prints the ratios and each run's peak resident
# memory. Not run by the tests. Usage: bench/script/run.sh [path/to/qsc] (default: the
# optimised tree's build/release/bin/qsc; build it with `make release`).

here=$(cd "$(dirname "$0")" && pwd)
qsc=${1:-$here/../../build/release/bin/qsc}
lua=${LUA:-lua5.4}
python=${PYTHON:-python3}
rounds=${ROUNDS:-5}
[ -x "$qsc" ] || { echo "no qsc at $qsc (run make release)" >&2; exit 2; }
command -v "$lua" >/dev/null || { echo "no $lua on PATH" >&2; exit 2; }
command -v "$python" >/dev/null || { echo "no $python on PATH" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "no /usr/bin/time (package time)" >&2; exit 2; }

once() { # command... -> wall seconds of one run
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}
less() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; }
peak() { # command... -> peak resident memory in KB
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1
}

printf '%-9s %8s %8s %8s %8s %8s %9s %9s %9s   %s\n' program qsc lua5.4 python3 q/lua q/py \
  "qsc KB" "lua KB" "py KB" output
for name in fib loop concat sparse strings sort matrix strarray calls; do
  out_q=$("$qsc" "$here/$name.qsc" 2>&1 | tr -d '\r' | tr '\n' ' ')
  out_l=$("$lua" "$here/$name.lua" 2>&1 | tr '\n' ' ')
  out_p=$("$python" "$here/$name.py" 2>&1 | tr '\n' ' ')
  tq=""; tl=""; tp=""
  r=0
  while [ "$r" -lt "$rounds" ]; do
    t=$(once "$qsc" "$here/$name.qsc"); { [ -z "$tq" ] || less "$t" "$tq"; } && tq=$t
    t=$(once "$lua" "$here/$name.lua"); { [ -z "$tl" ] || less "$t" "$tl"; } && tl=$t
    t=$(once "$python" "$here/$name.py"); { [ -z "$tp" ] || less "$t" "$tp"; } && tp=$t
    r=$((r + 1))
  done
  rl=$(awk -v q="$tq" -v l="$tl" 'BEGIN { printf "%.2f", (l > 0 ? q / l : 0) }')
  rp=$(awk -v q="$tq" -v p="$tp" 'BEGIN { printf "%.2f", (p > 0 ? q / p : 0) }')
  mq=$(peak "$qsc" "$here/$name.qsc")
  ml=$(peak "$lua" "$here/$name.lua")
  mp=$(peak "$python" "$here/$name.py")
  note=$out_q
  [ "$out_q" = "$out_l" ] || note="$note (lua: $out_l)"
  [ "$out_q" = "$out_p" ] || note="$note (python3: $out_p)"
  printf '%-9s %7.3fs %7.3fs %7.3fs %7.2fx %7.2fx %9s %9s %9s   %s\n' "$name" "$tq" "$tl" "$tp" \
    "$rl" "$rp" "$mq" "$ml" "$mp" "$note"
done
