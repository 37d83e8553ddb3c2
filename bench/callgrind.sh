#!/bin/sh
# Instructions per byte under callgrind for each interpreter on each stream of
# emulation_bench, and for the program's whole receive step on the art (receive-art, the
# factory configuration of a first start; receive-utf8-art, the same on a UTF-8 call): the
# count of one pass over the stream, less the set-up alone.
# Usage: bench/callgrind.sh build/bench/emulation_bench
set -eu
bench=$1
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
count() {
  valgrind --tool=callgrind --callgrind-out-file="$out/$1.out" "$bench" --once="$1" \
    >/dev/null 2>"$out/$1.err"
  sed -n 's/^summary: //p' "$out/$1.out"
}
base_art=$(count none-art)
base_synthetic=$(count none-synthetic)
base_receive=$(count startup-art)
base_receive_utf8=$(count startup-utf8-art)
for name in ansibbs-art avatar-art vt100-art receive-art receive-utf8-art vterm-art \
  ansi-synthetic avatar-synthetic vterm-synthetic; do
  ir=$(count "$name")
  case $name in
    receive-art) base=$base_receive ;;
    receive-utf8-art) base=$base_receive_utf8 ;;
    *-art) base=$base_art ;;
    *) base=$base_synthetic ;;
  esac
  bytes=$(sed -n "s/^$name: \([0-9]*\) bytes/\1/p" "$out/$name.err")
  awk -v n="$name" -v ir="$ir" -v b="$base" -v bytes="$bytes" \
    'BEGIN { printf "%-17s %6.1f instructions per byte\n", n, (ir - b) / bytes }'
done
