#!/usr/bin/env bash
# Builds Pinslate and the benchmark programs, runs every figure beside its floor under Wine in a
# fresh prefix of its own and prints the table, then counts the program's wake-ups while it is
# idle and hidden.
#   scripts/bench.sh [RUNS]      RUNS measured runs per figure after one warm-up (default 7)
set -euo pipefail
runs=${1:-7}
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cross_build build/bench/program . Pinslate
cross_build build/bench/tools bench

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_start "$ROOT/build/bench-prefix" fresh
work="$ROOT/build/bench-work"
rm -rf "$work"
mkdir -p "$work"
driver=(wine build/bench/tools/bin/bench_driver.exe)
args=("$(winepath -w build/bench/program/bin/Pinslate.exe)" "$(winepath -w build/bench/tools/bin/floor.exe)" "$(winepath -w "$work")")

echo
echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs, $(uname -sr), $(wine --version), $(date -u +%F)"
"${driver[@]}" table "${args[@]}" "$runs"

# Context switches of every thread of a Unix process: voluntary and involuntary, summed.
switches() {
  local pid=$1 sum=0 t v n
  for t in /proc/"$pid"/task/*; do
    v=$(sed -n 's/^voluntary_ctxt_switches:\s*//p' "$t/status" 2>/dev/null || echo 0)
    n=$(sed -n 's/^nonvoluntary_ctxt_switches:\s*//p' "$t/status" 2>/dev/null || echo 0)
    sum=$((sum + ${v:-0} + ${n:-0}))
  done
  echo "$sum"
}
threads() { ls /proc/"$1"/task 2>/dev/null | wc -l; }

# Wake-ups: both programs are shown once, hidden, and then left alone; the driver says READY.
echo
echo "wake-ups while idle and hidden for 10 s (context switches of all the process's threads):"
fifo="$work/idle.out"
"${driver[@]}" idle "${args[@]}" >"$fifo" &
idle_pid=$!
for _ in $(seq 1 600); do grep -q READY "$fifo" 2>/dev/null && break; sleep 0.1; done
pin=$(pgrep -f 'bench-work.pinslate.Pinslate\.exe' | head -1 || true)
flo=$(pgrep -f 'bench-work.floor.floor\.exe' | head -1 || true)
if [ -z "$pin" ] || [ -z "$flo" ]; then
  echo "  could not find the processes"
else
  p0=$(switches "$pin"); f0=$(switches "$flo")
  sleep 10
  p1=$(switches "$pin"); f1=$(switches "$flo")
  printf '| %-10s | %7s | %9s |\n' program threads "wake-ups"
  printf '|------------|---------|-----------|\n'
  printf '| %-10s | %7s | %9s |\n' Pinslate "$(threads "$pin")" $((p1 - p0))
  printf '| %-10s | %7s | %9s |\n' floor "$(threads "$flo")" $((f1 - f0))
fi
wait "$idle_pid" || true
