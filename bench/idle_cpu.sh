#!/usr/bin/env bash
# How much CPU a waiting desk costs: starts rdk14 on the main screen in an
# 80 x 25 tmux terminal, leaves it alone for 10 seconds and reads the CPU
# time the kernel charged it. Usage: bench/idle_cpu.sh [path/to/rdk14] [seconds]
set -euo pipefail
rdk14=$(realpath "${1:-build/rdk14}")
seconds=${2:-10}
dir=$(mktemp -d)
sock="rdk14-idle-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
tmux -L "$sock" new-session -d -s idle -x 80 -y 25 -c "$dir" env TERM=tmux-256color LANG=C.UTF-8 "$rdk14" /N
until tmux -L "$sock" capture-pane -p -t idle | grep -q 'Current Time'; do sleep 0.1; done
pid=$(tmux -L "$sock" display-message -p -t idle '#{pane_pid}')
ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
hz=$(getconf CLK_TCK)
before=$(ticks); start=$(date +%s.%N)
sleep "$seconds"
after=$(ticks); end=$(date +%s.%N)
awk -v b="$before" -v a="$after" -v hz="$hz" -v s="$start" -v e="$end" 'BEGIN {
  cpu = (a - b) / hz; wall = e - s;
  printf "idle main screen: %.3f s of CPU in %.1f s = %.2f%% of one core\n", cpu, wall, 100 * cpu / wall }'
