#!/usr/bin/env bash
# make demo: the tool on a sample board, after checking that this terminal can show it.
# Usage: demo.sh --check-only | BUILD_DIR [--reset]
# --reset writes a fresh sample board and removes its journal first.
set -u
build=$1
board=$build/board

size=$(stty size 2>/dev/null </dev/tty) || size=""
if [ -z "$size" ]; then
  echo "make demo needs a terminal: run it in a terminal window, not through a pipe." >&2
  exit 1
fi
rows=${size% *}
cols=${size#* }
if [ "$rows" -lt 25 ] || [ "$cols" -lt 80 ]; then
  echo "TaltuChk needs a terminal of at least 80 x 25; this one is $cols x $rows." >&2
  echo "Make the window larger; inside tmux, hide the status line (tmux set status off)" >&2
  echo "or make the window taller (tmux resize-window -y 26), then run make demo again." >&2
  exit 1
fi

[ "$build" = "--check-only" ] && exit 0

kept=""
if [ "${2:-}" = "--reset" ]; then
  "$build/mkboard" "$board" --force || exit
  # The journal told of changes to the board just replaced: it goes with it, by the name
  # in any case, as the program takes it.
  for file in "$board"/*; do
    name=${file##*/}
    if [ "${name^^}" = "TALTUCHK.LOG" ]; then
      rm -f -- "$file" || exit
    fi
  done
elif [ -e "$board/USERS" ]; then
  kept="The sample board already in $board was used; make demo-reset writes a fresh one."
else
  "$build/mkboard" "$board" || exit
fi
"$build/taltuchk" "$board"
status=$?
# The screen is cleared at the start, so the note stands after the end as well.
[ -z "$kept" ] || echo "$kept"
exit $status
