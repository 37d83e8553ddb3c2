#!/bin/sh
# End-to-end throughput: the real program in tmux at 80x25 with a fresh home and the
# configuration its first start writes (the factory settings: AVATAR/0+, the lrzsz
# protocols with their autodetection strings, capture on, scrollback), COM1 a local
# program that floods 10 MB of real board art and then a marker line. Measures the time from
# the first byte the flood writes to the marker on the screen and prints
#   bytes=<n> seconds=<s> mbps=<MB/s>
# Usage: e2e_drain.sh QUILLON_BINARY FLOOD_PROGRAM [tcp]
# With "tcp" the board listens on 127.0.0.1 ("FLOOD_PROGRAM --flood-tcp PORTFILE STAMPFILE")
# and the program calls it through the virtual modem on COM2 (a raw TCP call).
# FLOOD_PROGRAM is called as "FLOOD_PROGRAM --flood STAMPFILE": it waits for one byte on its
# line, writes the time of its first byte (nanoseconds since the epoch) into STAMPFILE,
# floods, writes the marker and stays on the line until it is hung up.
set -eu
quillon=$1
flood=$2
mode=${3:-pty}
marker=QUILLON-DRAIN-DONE
bytes=10000000

home=$(mktemp -d /tmp/quillon-drain-XXXXXX)
sock=$home/tmux.sock
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT INT TERM

printf 'set -g status off\nset -g history-limit 0\n' >"$home/tmux.conf"
if [ "$mode" = tcp ]; then
  "$flood" --flood-tcp "$home/flood.port" "$home/flood.start" &
  n=0
  until [ -s "$home/flood.port" ]; do
    n=$((n + 1)); [ "$n" -le 500 ] || { echo "no board port" >&2; exit 1; }
    sleep 0.01
  done
  tmux -S "$sock" -f "$home/tmux.conf" new-session -d -x 80 -y 25 \
    "env QUILLON_HOME=$home/ QUILLON_SOUND=off TERM=xterm-256color $quillon /O"
else
  tmux -S "$sock" -f "$home/tmux.conf" new-session -d -x 80 -y 25 \
    "env QUILLON_HOME=$home/ QUILLON_SOUND=off TERM=xterm-256color \
QUILLON_COM1='exec:$flood --flood $home/flood.start' $quillon /PORT:1 /O"
fi

screen() { tmux -S "$sock" capture-pane -p; }
# Polls for text on the screen for up to $2 tenths of a second.
wait_for() {
  n=0
  until screen | grep -q -- "$1"; do
    n=$((n + 1))
    [ "$n" -le "$2" ] || { echo "timed out waiting for $1" >&2; screen >&2; exit 1; }
    sleep 0.1
  done
}

wait_for "(Term. defaults)" 100  # a new home asks first; the factory settings stay
tmux -S "$sock" send-keys Escape
wait_for "Version: 2\.0" 100  # the greeting window ("2.0" alone would match "2400")
tmux -S "$sock" send-keys Enter
sleep 0.3                   # let the greeting close before the go byte
if [ "$mode" = tcp ]; then
  tmux -S "$sock" send-keys -l "ATDT raw:127.0.0.1:$(cat "$home/flood.port")"
  tmux -S "$sock" send-keys Enter
  wait_for CONNECT 100
fi
tmux -S "$sock" send-keys -l g   # an ordinary key: goes to the line and starts the flood

# The marker, polled every 10 ms.
n=0
until screen | grep -q "$marker"; do
  n=$((n + 1))
  [ "$n" -le 30000 ] || { echo "no marker after 300 s" >&2; screen >&2; exit 1; }
  sleep 0.01
done
end=$(date +%s%N)
start=$(cat "$home/flood.start")
awk -v b="$bytes" -v s="$start" -v e="$end" \
  'BEGIN { t = (e - s) / 1e9; printf "bytes=%d seconds=%.3f mbps=%.2f\n", b, t, b / t / 1e6 }'
