#!/bin/sh
# Instructions per byte of the whole program's receive step (Quillon::ReceiveBurst: the
# decoding of a UTF-8 call, the emulation, the capture file, the triggers) under callgrind,
# on the real art of bench/art/ as a board sends it, in ANSI BBS on an 80x25 tmux screen.
# Usage: callgrind_receive.sh QUILLON_BINARY [utf8]
# With utf8 the art comes re-encoded in UTF-8 (iconv) and the call is switched to UTF-8
# with Alt-8 before it starts.
set -eu
quillon=$1
mode=${2:-cp437}
marker=QUILLON-ART-DONE
home=$(mktemp -d /tmp/quillon-cgrecv-XXXXXX)
sock=$home/tmux.sock
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

art=$home/art.ans
cat "$(dirname "$0")"/art/*.ans >"$art.cp437"
if [ "$mode" = utf8 ]; then iconv -f CP437 -t UTF-8 "$art.cp437" >"$art"; else mv "$art.cp437" "$art"; fi
printf '\033[0m\r\n%s\r\n' "$marker" >>"$art"
bytes=$(wc -c <"$art")
# The board waits for one key, then sends the art and stays on the line.
printf '#!/bin/sh\nhead -c 1 >/dev/null\ncat %s\nexec sleep 120\n' "$art" >"$home/board.sh"
chmod +x "$home/board.sh"

printf 'set -g status off\nset -g history-limit 0\n' >"$home/tmux.conf"
tmux -S "$sock" -f "$home/tmux.conf" new-session -d -x 80 -y 25 \
  "env QUILLON_HOME=$home/ QUILLON_SOUND=off TERM=xterm-256color \
QUILLON_COM1='exec:$home/board.sh' valgrind --tool=callgrind \
--callgrind-out-file=$home/callgrind.out $quillon /PORT:1 /O 2>$home/valgrind.err"

screen() { tmux -S "$sock" capture-pane -p; }
# Polls for up to $3 tenths of a second until the text $2 is on the screen ($1 = on) or
# gone from it ($1 = off).
until_screen() {
  n=0
  while :; do
    if screen | grep -q -- "$2"; then shown=on; else shown=off; fi
    [ "$shown" = "$1" ] && return 0
    n=$((n + 1))
    [ "$n" -le "$3" ] || { echo "timed out: $2 $1" >&2; screen >&2; exit 1; }
    sleep 0.1
  done
}

until_screen on "(Term. defaults)" 600
tmux -S "$sock" send-keys Escape
until_screen on "Release" 600
tmux -S "$sock" send-keys Enter
until_screen off "Release" 600
tmux -S "$sock" send-keys M-t
until_screen on Terminaltypes 600
tmux -S "$sock" send-keys -l b
until_screen off Terminaltypes 600
if [ "$mode" = utf8 ]; then
  tmux -S "$sock" send-keys M-8
  until_screen on "UTF-8" 600
fi
tmux -S "$sock" send-keys Enter  # goes to the line: the board starts
until_screen on "$marker" 6000
pid=$(pgrep -f "^[^ ]*valgrind[^ ]* --tool=callgrind --callgrind-out-file=$home/" | head -1)
kill -TERM "$pid"
n=0
while kill -0 "$pid" 2>/dev/null; do
  n=$((n + 1))
  [ "$n" -le 600 ] || { echo "the program did not end" >&2; exit 1; }
  sleep 0.1
done
ir=$(callgrind_annotate --inclusive=yes "$home/callgrind.out" 2>/dev/null |
  grep -m1 'Quillon::ReceiveBurst(' | awk '{ gsub(",", "", $1); print $1 }')
awk -v ir="$ir" -v b="$bytes" -v m="$mode" \
  'BEGIN { printf "%s: %d bytes, %.1f instructions per byte in the receive step\n", m, b, ir / b }'
