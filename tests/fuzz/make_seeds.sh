#!/usr/bin/env bash
# make_seeds.sh MKBOARD PACK_BOARD OUTDIR: seed corpora for the fuzz targets, from
# boards that mkboard writes (board, render) and from what terminals send (keys).
set -euo pipefail
mkboard=$1
pack=$2
out=$3

rm -rf "$out"
mkdir -p "$out/board" "$out/keys" "$out/render"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Boards: small ones, so that the fuzzer spends its time on the bytes that matter.
for options in "1 1" "2 5" "3 2" "12 7" "40 3" "0 1"; do
  set -- $options
  dir=$work/board-$1-$2
  "$mkboard" "$dir" --users "$1" --seed "$2" > /dev/null
  index=$(cd "$dir" && ls PCBNDX.* 2> /dev/null | head -n 1 || true)
  if [ -z "$index" ]; then
    : > "$dir/PCBNDX.A"
    index=PCBNDX.A
  fi
  "$pack" "$dir" "${index#PCBNDX.}" "$out/board/mkboard-$1-$2"
done

# Screens: cells taken from a board's user records (names, dates, binary counters),
# then a few frames that change them; each options byte picks UTF-8, mono and the type.
board=$work/board-12-7
for options in 00 01 03 04 05 08 09 0b; do
  {
    printf "\\x$options"
    head -c 4000 "$board/USERS"
    printf '\x05\x03\x07\x06\x00\x00\x10\x20'
    head -c 32 "$board/USERS.INF"
    printf '\x50\x19\x07\x26\x01\x0f\x90\x40'
    tail -c 64 "$board/USERS"
  } > "$out/render/mkboard-users-$options"
done

# Every byte value as a character, each under a different attribute.
all_bytes() {
  local i piece format=""
  for ((i = 0; i < 2000; i++)); do
    printf -v piece '\\%03o\\%03o' $((i % 256)) $(((i * 7) % 256))
    format+=$piece
  done
  printf "$format"
}
for options in 01 04 09; do
  { printf "\\x$options"; all_bytes; } > "$out/render/all-bytes-$options"
done

# Keys: what terminals send (see the tmux table), whole and split, with and without
# pauses; the first byte picks UTF-8 and the terminal's own sequences.
key() { printf "$2" > "$out/keys/$1"; }
key pgdn-pgup        '\x01\x04\x1b[6~\x04\x1b[5~'
key home-end-ins-del '\x01\x04\x1b[1~\x04\x1b[4~\x04\x1b[2~\x04\x1b[3~'
key arrows-csi-ss3   '\x03\x0c\x1b[A\x1b[B\x1bOC\x1bOD'
key modifiers        '\x01\x06\x1b[1;5A\x07\x1b[1;2P\x1b'
key shift-tab-bs-cr  '\x01\x06\x1b[Z\x7f\x0d\x09'
key alt-f-alt-l      '\x01\x04\x1bf\x1bL'
key lone-esc-letter  '\x01\x01\x1b\xf1f'
key split-sequence   '\x01\x01\x1b\x01[\x016\x01~'
key f-keys           '\x01\x0f\x1bOP\x1b[15~\x1b[24~\x1b[[A'
key utf8-glyphs      '\x01\x09\xc3\xa9\xe2\x94\x80\xe2\x86\x90'
key meta-8bit        '\x00\x06\xe6\xcc\x9b\x36\x7e\x41'
key ctrl-c-typing    '\x01\x08abc\x03123\x00'
