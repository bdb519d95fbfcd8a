#!/usr/bin/env bash
# Builds Pinslate and the benchmark programs, counts wake-ups while Pinslate and its floors sit
# idle and hidden, then runs every figure beside its floors under Wine, in a fresh prefix of its
# own, and prints the table in the form docs/benchmarks.md keeps it.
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
args=("$(winepath -w build/bench/program/bin/Pinslate.exe)" "$(winepath -w build/bench/tools/bin/job_floor.exe)"
      "$(winepath -w build/bench/tools/bin/floor.exe)" "$(winepath -w "$work")")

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

# Wake-ups: the three are shown once, hidden, and then left alone; the driver says READY.
out="$work/idle.out"
"${driver[@]}" idle "${args[@]}" >"$out" &
idle_pid=$!
for _ in $(seq 1 600); do grep -q READY "$out" 2>/dev/null && break; sleep 0.1; done
pids=()
for pattern in 'bench-work.pinslate.Pinslate\.exe' 'bench-work.job.job_floor\.exe' 'bench-work.bare.floor\.exe'; do
  pids+=("$(pgrep -f "$pattern" | head -1 || true)")
done
wakeups=()
if [ -z "${pids[0]}" ] || [ -z "${pids[1]}" ] || [ -z "${pids[2]}" ]; then
  echo "wake-ups: could not find the three processes" >&2
else
  before=(); for p in "${pids[@]}"; do before+=("$(switches "$p")"); done
  sleep 10
  i=0; for p in "${pids[@]}"; do wakeups+=($(( $(switches "$p") - before[i] ))); i=$((i + 1)); done
fi
wait "$idle_pid" || true

echo
echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs, $(uname -sr), $(wine --version), $(date -u +%F)"
"${driver[@]}" table "${args[@]}" "$runs" "${wakeups[@]}"
