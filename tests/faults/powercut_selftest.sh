#!/usr/bin/env bash
# The power-cut checker on traces the recording layer took of the stand-in saver: the good
# saver passes both models, each planted one fails (skipping the note's flush, writing the note
# before the side copy, never flushing the folder: the last only under the model that needs it).
#   tests/faults/powercut_selftest.sh [TRACE_DIR]
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
dir=${1:-$here/powercut}
checker="$here/../../tools/powercut/checker.py"
bad=0
# trace;expected outcome
while IFS=';' read -r trace expect; do
  out=$(python3 "$checker" "$dir/standin-$trace.trace" --keep --name "$trace" --expect "$expect" 2>&1)
  status=$?
  echo "$out" | grep '^|'
  if [ "$status" -ne 0 ]; then
    echo "power-cut self-test: $trace should $expect" >&2
    echo "$out" >&2
    bad=1
  fi
done <<'CASES'
good-flushed;pass
good-unflushed;pass
skip-flush-unflushed;fail
note-first-flushed;fail
no-folder-flush-unflushed;fail
CASES
# Never flushing the folder loses nothing while entries are durable in order: only model b sees it.
a=$(python3 "$checker" "$dir/standin-no-folder-flush-unflushed.trace" --keep 2>/dev/null | awk -F'|' '$3 ~ /a/ {print $6+0}')
[ "$a" = 0 ] || { echo "power-cut self-test: the folder's missing flush counted under model a" >&2; bad=1; }
[ "$bad" -eq 0 ] && echo "power-cut self-test: the good saver passes, every planted saver fails"
exit "$bad"
