#!/usr/bin/env bash
# Runs every benchmark of an existing build and prints each figure beside its reference.
#   bash bench/run.sh BUILD_DIR        (make bench builds first; this script builds nothing)
set -euo pipefail

build=${1:-build}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for program in mkboard taltuchk bench/bench_locate bench/bench_keystroke bench/bench_report bench/bench_fixed \
  bench/bench_guard bench/bench_history bench/bench_bulk; do
  if [[ ! -x "$build/$program" ]]; then
    echo "run.sh: $build/$program is missing; build first (make bench)" >&2
    exit 1
  fi
done
for tool in grep cat true python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool" >&2; exit 1; }
done

# Short paths: the program cuts paths at 79 characters.
work=$(mktemp -d /tmp/taltu-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT
started=$SECONDS

echo "Boards: mkboard, 65,535 users, plain and with its USERS.INF records shuffled (the"
echo "worst case for a scan); one user for the fixed cost; 250 users for the guard."
echo "Text searched: one no user has. Each program a whole process, its output to"
echo "/dev/null, in rounds beside its references (the order turned around every other"
echo "round); times are medians, ratios the medians of the round-by-round ratios."
"$build/mkboard" "$work/plain" --users 65535 >/dev/null
"$build/mkboard" "$work/shuffled" --users 65535 --shuffled-inf >/dev/null
"$build/mkboard" "$work/history" --users 65535 >/dev/null
"$build/mkboard" "$work/bulk" --users 65535 >/dev/null
"$build/mkboard" "$work/one" --users 1 >/dev/null
"$build/mkboard" "$work/b250" --users 250 >/dev/null

rows="$work/rows"
{
  "$build/bench/bench_report" "$build/taltuchk" "$work/plain"
  "$build/bench/bench_report" "$build/taltuchk" "$work/shuffled" --label "USERS.INF shuffled"
  "$build/bench/bench_history" "$build/taltuchk" "$work/history"
  "$build/bench/bench_bulk" "$build/taltuchk" "$work/bulk"
  "$build/bench/bench_fixed" "$build/taltuchk" "$work/one"
  python3 "$here/session.py" "$build/taltuchk" "$work/plain"
  python3 "$here/session.py" "$build/taltuchk" "$work/shuffled" --locate-only --label "USERS.INF shuffled"
  "$build/bench/bench_locate" "$work/plain"
  "$build/bench/bench_keystroke" "$work/plain"
  "$build/bench/bench_guard" "$work/b250"
} | grep '^ROW|' >"$rows"

echo
awk -F'|' '
  { for (i = 2; i <= 6; i++) { cell[NR, i] = $i; if (length($i) > w[i]) w[i] = length($i) } }
  END {
    split("Figure|Ours|Reference|Target|Verdict", head, "|")
    for (i = 2; i <= 6; i++) if (length(head[i - 1]) > w[i]) w[i] = length(head[i - 1])
    line = "|"; rule = "|"
    for (i = 2; i <= 6; i++) {
      line = line sprintf(" %-" w[i] "s |", head[i - 1])
      dashes = ""; for (k = 0; k < w[i]; k++) dashes = dashes "-"
      rule = rule " " dashes " |"
    }
    print line; print rule
    for (r = 1; r <= NR; r++) {
      line = "|"
      for (i = 2; i <= 6; i++) line = line sprintf(" %-" w[i] "s |", cell[r, i])
      print line
    }
  }' "$rows"

if [[ -x "$build/bench/bench_terminal" ]]; then
  echo
  echo "Terminal backend:"
  "$build/bench/bench_terminal"
fi
echo
echo "Met: $(grep -c '|met$' "$rows") of $(grep -c -E '\|(met|NOT met)$' "$rows") targets; $((SECONDS - started)) s."
