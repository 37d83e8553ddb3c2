#!/bin/sh
# Idle cost: starts the release binary in tmux (80x25, fresh home, COM1 a quiet local
# board), lets it sit for 10 s after start-up and prints the CPU time it used and how
# often it woke up (voluntary context switches).
# Usage: idle_cpu.sh QUILLON_BINARY
set -eu
quillon=$1
home=$(mktemp -d /tmp/quillon-idle-XXXXXX)
sock=$home/tmux.sock
cleanup() {
  tmux -S "$sock" kill-server 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT INT TERM
tmux -S "$sock" -f /dev/null new-session -d -x 80 -y 25 \
  "env QUILLON_HOME=$home/ QUILLON_SOUND=off QUILLON_COM1='exec:sleep 3600' $quillon /PORT:1 /O"
sleep 1
tmux -S "$sock" send-keys Escape  # a new home asks for the Term. defaults first
sleep 1
tmux -S "$sock" send-keys Enter   # past the greeting
sleep 1
pid=$(pgrep -n -f "$quillon /PORT:1 /O")
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
switches() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$pid/status"; }
t0=$(ticks); s0=$(switches)
sleep 10
t1=$(ticks); s1=$(switches)
hz=$(getconf CLK_TCK)
awk -v a="$t0" -v b="$t1" -v hz="$hz" -v s0="$s0" -v s1="$s1" \
  'BEGIN { printf "idle 10 s: cpu=%.3f s wakeups=%.1f/s\n", (b - a) / hz, (s1 - s0) / 10 }'
