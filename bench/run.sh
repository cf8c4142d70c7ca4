#!/usr/bin/env bash
# Runs every benchmark of an existing build and prints each figure beside its reference.
#   bash bench/run.sh BUILD_DIR        (make bench builds first; this script builds nothing)
set -euo pipefail

build=${1:-build}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
for program in mkboard taltuchk bench/bench_locate bench/bench_keystroke bench/bench_report bench/bench_guard bench/bench_history; do
  if [[ ! -x "$build/$program" ]]; then
    echo "run.sh: $build/$program is missing; build first (make bench)" >&2
    exit 1
  fi
done
for tool in grep python3 /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run.sh: needs $tool" >&2; exit 1; }
done

# Short paths: the program cuts paths at 79 characters.
work=$(mktemp -d /tmp/taltu-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

echo "Boards: mkboard, 250, 5,000 and 65,535 users; the last also with its USERS.INF"
echo "records shuffled (the worst case for a scan). Text searched: one no user has."
echo "Times are medians."
for users in 250 5000 65535; do
  "$build/mkboard" "$work/b$users" --users "$users" >/dev/null
done
"$build/mkboard" "$work/shuffled" --users 65535 --shuffled-inf >/dev/null

rows="$work/rows"
{
  "$build/bench/bench_locate" "$work/b250"
  "$build/bench/bench_locate" "$work/b5000"
  "$build/bench/bench_locate" "$work/b65535" --target
  "$build/bench/bench_locate" "$work/shuffled" --target --label "USERS.INF records shuffled"
  "$build/bench/bench_report" "$build/taltuchk" "$work/b65535"
  "$build/bench/bench_report" "$build/taltuchk" "$work/shuffled" --label "USERS.INF records shuffled"
  "$build/bench/bench_keystroke" "$work/b65535"
  "$build/bench/bench_guard" "$work/b250"
  "$build/bench/bench_history" "$build/taltuchk" "$work/b5000"
  python3 "$here/session.py" "$build/taltuchk" "$work/b65535"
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
