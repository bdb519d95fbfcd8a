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

# Context switches of each thread of a Unix process, voluntary and involuntary: "tid count" lines.
switches() {
  local t v n
  for t in /proc/"$1"/task/*; do
    v=$(sed -n 's/^voluntary_ctxt_switches:\s*//p' "$t/status" 2>/dev/null) || continue
    n=$(sed -n 's/^nonvoluntary_ctxt_switches:\s*//p' "$t/status" 2>/dev/null) || continue
    echo "${t##*/} $((${v:-0} + ${n:-0}))"
  done
}

# Wake-ups between two samples of switches(): the switches of the threads in both, all of those
# of a thread that started, and one for each thread that ended (it ran to end).
wakeups_between() {
  local -A was=()
  local tid count sum=0
  while read -r tid count; do
    if [ -n "$tid" ]; then was[$tid]=$count; fi
  done <<<"$1"
  while read -r tid count; do
    if [ -z "$tid" ]; then continue; fi
    sum=$((sum + count - ${was[$tid]:-0}))
    unset "was[$tid]"
  done <<<"$2"
  echo $((sum + ${#was[@]}))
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
  before=()
  for p in "${pids[@]}"; do before+=("$(switches "$p")"); done
  sleep 10
  i=0
  for p in "${pids[@]}"; do
    wakeups+=("$(wakeups_between "${before[i]}" "$(switches "$p")")")
    i=$((i + 1))
  done
fi
wait "$idle_pid" || true

echo
echo "machine: $(lscpu | sed -n 's/^Model name: *//p' | head -1), $(nproc) CPUs, $(uname -sr), $(wine --version), $(date -u +%F)"
"${driver[@]}" table "${args[@]}" "$runs" "${wakeups[@]}"
