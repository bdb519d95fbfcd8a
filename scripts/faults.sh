#!/usr/bin/env bash
# The fault matrix: builds Pinslate, its end-to-end tests and the fault drivers, runs every case
# under Wine in a fresh prefix of its own and prints one table: case, what was injected, what the
# user saw and the bytes lost, both as the run measured them. Exits non-zero when any case failed.
# The power-cut stage runs the program through a recording file system and checks every crash
# state of what it recorded (tools/powercut/); it prints a table of its own.
#   scripts/faults.sh [KILLS]       KILLS kills during saves in all (default 120)
#   scripts/faults.sh --power-cut   the power-cut stage alone
set -euo pipefail
only_power_cut=0
if [ "${1:-}" = --power-cut ]; then only_power_cut=1; shift; fi
kills=${1:-120}
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cross_build build/faults/program . Pinslate pinslate_e2e
cross_build build/faults/tools bench kill_save powercut_drive

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_start "$ROOT/build/faults-prefix" fresh
work="$ROOT/build/faults-work"
rm -rf "$work"
mkdir -p "$work"

rows=()
failed=0

# ---- the power-cut stage ----
# Each scenario's folder is a backing folder reached through the recorder's mount; the real
# program under Wine works in the mount, the driver plays the user and another program, and the
# checker builds every crash state of the trace under both models (see tools/powercut/checker.py).
gcc -O2 -Wall -Wextra -Werror -o build/faults/recorder tools/powercut/recorder.c $(pkg-config --cflags --libs fuse3)
gcc -O2 -Wall -Wextra -Werror -o build/faults/standin tools/powercut/standin.c
power_rows=()
power_failed=0

# note_text SIZE SEED: CR LF lines of exactly SIZE bytes.
note_text() {
  python3 -c 'import sys
n, s = int(sys.argv[1]), sys.argv[2]
t = "".join(f"note {s} line {i}: the quick brown fox\r\n" for i in range(n // 20 + 1))
sys.stdout.write(t[:n - 2] + "\r\n")' "$1" "$2"
}

# traced DIR COMMAND...: runs COMMAND with DIR/backing mounted at DIR/mnt through the recorder,
# the trace into DIR/trace.
traced() {
  local dir=$1 rec status=0
  shift
  "$ROOT/build/faults/recorder" "$dir/backing" "$dir/trace" "$dir/mnt" -f 2>"$dir/recorder.err" &
  rec=$!
  for _ in $(seq 100); do mountpoint -q "$dir/mnt" && break; sleep 0.05; done
  mountpoint -q "$dir/mnt" || { echo "power-cut: the recorder did not mount $dir/mnt" >&2; kill "$rec"; return 1; }
  timeout 300 "$@" || status=$?
  # A program still holding the folder keeps the mount busy: detach it, so the recorder ends.
  fusermount3 -u "$dir/mnt" 2>/dev/null || fusermount3 -u -z "$dir/mnt" || true
  wait "$rec" || true
  return "$status"
}

# scenario;what the folder starts with (note SIZE, nul, none);checker options;what happens
power_cases=(
  "save-close;note 1200;;text typed, then WM_CLOSE (the path of Exit and Alt+F4)"
  "backup-clear;note 1200;--keep;Backup'n'Clear, a hide, WM_CLOSE"
  "other-flushed-othersize;note 1200;--keep;text typed; another program rewrites the note, 700 bytes longer, and flushes it; a hide"
  "other-unflushed-othersize;note 1200;--keep;as above, not flushed"
  "other-flushed-samesize;note 1200;--keep;text typed; another program rewrites the note with as many bytes and flushes it; a hide"
  "other-unflushed-samesize;note 1200;--keep;as above, not flushed"
  "background-save;note 1200;;text typed, the background save waited for, WM_CLOSE"
  "first-save;none;;no note file; text typed, WM_CLOSE"
  "unreadable-kept;nul;--keep;a note with a NUL byte kept aside unread at the hide; text typed, a hide, WM_CLOSE"
  "log-off;note 1200;;text typed, WM_QUERYENDSESSION and WM_ENDSESSION for a log-off"
)

power_row() {  # name, injected, checker output
  local name=$1 what=$2 out=$3
  local a b
  a=$(echo "$out" | awk -F'|' '$3 ~ /^ a $/ {printf "%d cuts, %d crash states, %d violations", $4, $5, $6}')
  b=$(echo "$out" | awk -F'|' '$3 ~ /^ b $/ {printf "%d crash states, %d violations", $5, $6}')
  power_rows+=("| $name | $what | ${a:-not checked} | ${b:-not checked} |")
}

power_cut() {
  local c name start opts what dir drive_out out status
  for c in "${power_cases[@]}"; do
    IFS=';' read -r name start opts what <<<"$c"
    dir="$work/power-$name"
    rm -rf "$dir"
    mkdir -p "$dir/backing" "$dir/mnt"
    cp build/faults/program/bin/Pinslate.exe "$dir/backing/"
    case $start in
      note*) note_text "${start#note }" 0 >"$dir/backing/Pinslate.txt" ;;
      nul) { note_text 600 0; printf '\0'; note_text 600 1; } >"$dir/backing/Pinslate.txt" ;;
    esac
    drive_out="$dir/drive.out"
    if ! traced "$dir" wine build/faults/tools/bin/powercut_drive.exe "$(winepath -w "$dir/mnt")" "$name" \
        >"$drive_out" 2>&1; then
      cat "$drive_out" >&2
      power_failed=1
      power_rows+=("| $name | $what | FAILED: the driver did not get through (see $drive_out) | not checked |")
      continue
    fi
    # shellcheck disable=SC2086
    out=$(python3 tools/powercut/checker.py "$dir/trace" $opts --name "$name" 2>"$dir/checker.err") || power_failed=1
    cat "$dir/checker.err" >&2
    power_row "$name" "$what" "$out"
  done
  # The planted savers through the same recorder: each must fail.
  local plant
  for plant in "skip-flush;a saver that never flushes the new note" \
               "note-first;a saver that swaps the note in before it writes the side copy"; do
    IFS=';' read -r name what <<<"$plant"
    dir="$work/power-plant-$name"
    rm -rf "$dir"
    mkdir -p "$dir/backing" "$dir/mnt"
    note_text 1200 0 >"$dir/backing/Pinslate.txt"
    traced "$dir" build/faults/standin "$name" "$dir/mnt" unflushed || { power_failed=1; continue; }
    status=0
    out=$(python3 tools/powercut/checker.py "$dir/trace" --keep --name "$name" --expect fail 2>"$dir/checker.err") ||
      status=$?
    if [ "$status" -ne 0 ]; then power_failed=1; what="$what: NOT CAUGHT"; else what="$what (planted; must fail)"; fi
    power_row "plant: $name" "$what" "$out"
  done
  echo
  echo "power-cut stage, $(date -u +%F), $(wine --version)"
  echo
  echo "| scenario | what happens | model a: metadata in order, data up to its last flush | model b: and a new entry only after its folder's flush |"
  echo "|---|---|---|---|"
  local r
  for r in "${power_rows[@]}"; do echo "$r"; done
  echo
  if [ "$power_failed" -ne 0 ]; then echo "POWER CUT: FAILED"; else echo "POWER CUT: ALL SCENARIOS PASSED"; fi
}

power_cut || power_failed=1
if [ "$only_power_cut" -eq 1 ]; then exit "$power_failed"; fi
failed=$power_failed

# The kill driver prints its own rows.
kill_out="$work/kill_save.out"
if wine build/faults/tools/bin/kill_save.exe "$(winepath -w build/faults/program/bin/Pinslate.exe)" \
     "$(winepath -w "$work/kill")" "$kills" >"$kill_out"; then :; else failed=1; fi
cat "$kill_out" >&2
mapfile -t kill_rows < <(grep '^|' "$kill_out")
seed_line=$(grep '^seed' "$kill_out" || true)

# The other cases are end-to-end tests; each row names its tests by a gtest filter. Every test
# prints one "[ measured ]" line: the error box texts it read and the bytes it counted lost (see
# tests/e2e/harness.h); the row's last two cells are made of those lines alone.
# filter;case;injected
cases=(
  "NoteFileOnFullDisk.*;full disk during the note's save;a 1 MiB tmpfs as the program's folder, filled up"
  "Commands.FailingBackupLeavesTheNoteAndTheView;backup cannot be written;Backup'n'Clear on a filled 1 MiB tmpfs"
  "ReadOnlyFolder.*;the program's folder made read-only;its 2 MiB tmpfs remounted read-only while the window shows"
  "*CreateErrorTest*;read-only note file, a folder in its place, note held open at save;the obstacle before a save, then taken away"
  "NoteFile.HeldOpenAtStart*;note file held open by another process;share mode 0 at start and at the save"
  "*ChangedElsewhere*:*NothingElsewhere*:NoteFile.*ChangesElsewhere*:*ChangeElsewhere*;note file changed by another program while Pinslate runs;written in place, replaced by a rename, created, deleted, rewritten with the same bytes, before a hide, Exit, a close request or a log-off, twice in one second, on a full disk, still held open, a size that alone proves the change"
  "Lifecycle.LogOff*:Lifecycle.CancelledSessionEnd*;log-off with unsaved edits, log-off cancelled;WM_QUERYENDSESSION and WM_ENDSESSION"
  "Lifecycle.SecondStart*:Lifecycle.CopiesInDifferentFolders*;two starts on one note file, two copies in different folders;a second start"
  "*NulInNote*:*LoadAndSave*:NoteFile.SaveReplacesALongerFileCompletely:NoteFile.FolderOutsideTheAnsiCodePage*:BinaryNote.*;odd note files;NUL bytes, CR only or LF only, random bytes, a longer old file, a name outside the code page"
  "*ChangeWithTheOldTime*:NoteFile.SameSizeRewrite*:*HugeFileMovedOver*:*HugeFileAtStart*;changes that times and sizes hide, files too big for memory;a same-size rewrite with the old time put back, on a whole-second file system; a large sparse file moved over the note or there at start"
  "*UsersTmpName*:NoteFile.TheStartRemovesItsOwnLeftovers*:NoteFile.AKilledBackup*;names next to the note's temporary file;a user's file and a folder named Pinslate.txt.tmp, leftovers of the program's own killed saves and backup beside files of the user"
  "*CloseDuringStart*:NoteFile.ACloseRequestWhileTheStartShowsABox*;close requests during the start;WM_CLOSE to either window the moment it exists, and while the start shows a box"
  "LargeNote.*;a 50 MB note;a note file of 50 MB at start"
  "Placement.*:Placement/*;registry values;stored placement values of the wrong type, a negative version, other resolutions"
)
# The read-only cases once more as an unprivileged user, so that the system refuses the write
# itself (as root Wine lets a write through a read-only file); mounting needs root, so the
# read-only folder is skipped there and says so.
nobody_cases=(
  "*CreateErrorTest*ReadOnlyFile*:Lifecycle.LogOffWhoseSaveFails*:Lifecycle.LogOffOnAReadOnlyNote*:ReadOnlyFolder.*;read-only note file and folder, as user 65534;the read-only attribute, a read-only tmpfs, with the system's own refusal"
)

# The row's last two cells from a test log: how many tests passed and were skipped (and why),
# each error box text with how many tests saw it (folders and times of day written as
# placeholders), and the bytes lost the tests counted.
tests_word() { if [ "$1" -eq 1 ]; then echo test; else echo tests; fi; }

measured_cells() {
  local log="$1.txt"
  tr -d '\r' <"$1" >"$log"
  local passed skipped failed why
  passed=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log")
  skipped=$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) test.*/\1/p' "$log")
  failed=$(grep -c '^\[  FAILED  \] [A-Za-z].*(' "$log" || true)
  why=$(grep -A1 ': Skipped$' "$log" | grep -v -e ': Skipped$' -e '^--$' | sort -u | head -2 | paste -sd';' -)
  local head="${passed:-0} passed"
  [ "${skipped:-0}" -gt 0 ] && head="$head, ${skipped} SKIPPED (${why:-no reason given})"
  [ "${failed:-0}" -gt 0 ] && head="$head, ${failed} FAILED"
  local saw
  saw=$(grep '^\[ measured \]' "$log" | sed 's/^[^|]*| saw: \(.*\) | lost: .*$/\1/' |
          sed -E 's/" "/"\n"/g' |
          sed -E 's/[A-Za-z]:\\([^\\" ]+\\)+/<folder>\\/g; s/Pinslate-[0-9][^a-z]*[0-9]-external/Pinslate-<time>-external/g' |
          sort | uniq -c | sort -rn | sed -E 's/^ *([0-9]+) (.*)$/\2 (\1x)/' | paste -sd';' - | sed 's/;/; /g')
  local lost counted uncounted
  counted=$(grep -c '^\[ measured \].*| lost: [0-9]' "$log" || true)
  uncounted=$(grep -c '^\[ measured \].*| lost: -' "$log" || true)
  lost=$(grep '^\[ measured \].*| lost: [0-9]' "$log" | sed 's/.*| lost: //' | awk '{s+=$1} END {print s+0}')
  local lostCell
  if [ "${counted:-0}" -eq 0 ]; then
    lostCell="not counted"
  else
    lostCell="$lost ($counted $(tests_word "$counted") counted"
    [ "${uncounted:-0}" -gt 0 ] && lostCell="$lostCell, $uncounted counted nothing"
    lostCell="$lostCell)"
  fi
  echo "$head: ${saw:-no test reported}|$lostCell"
}

# run_row PREFIX_COMMAND... -- filter;case;injected
run_rows() {
  local -n list=$1
  shift
  local c filter name injected log cells n
  for c in "${list[@]}"; do
    IFS=';' read -r filter name injected <<<"$c"
    log="$work/e2e-$(echo "$name" | tr -c 'A-Za-z0-9' '_' | cut -c1-40).log"
    if "$@" "$e2e" --gtest_also_run_disabled_tests --gtest_filter="$filter" >"$log" 2>&1; then
      n=$(grep -c '^\[ RUN      \]' "$log" || true)
      cells=$(measured_cells "$log")
      if [ "${n:-0}" -eq 0 ]; then
        # A renamed test must not quietly turn a row into one that checks nothing.
        failed=1
        rows+=("| $name | $injected | FAILED: no test matched $filter | not checked |")
      else
        rows+=("| $name | $injected | ${cells%%|*} | ${cells#*|} |")
      fi
    else
      failed=1
      cells=$(measured_cells "$log")
      rows+=("| $name | $injected | FAILED (see $log): ${cells%%|*} | ${cells#*|} |")
    fi
  done
}

e2e=build/faults/program/bin/pinslate_e2e.exe
run_rows cases wine

# Races with the save, many rounds each (the suite runs a few): a writer while the temporary
# file exists, a kill during a save that keeps another version.
race_rounds=${PINSLATE_RACE_ROUNDS:-20}
kill_rounds=${PINSLATE_KILL_ROUNDS:-30}
race_cases=(
  "SaveRace/WriterDuringTheSave.*;another program rewrites the note during the save, $race_rounds rounds per size and save;a writer that rewrites Pinslate.txt the moment the temporary file exists, notes of 100 KB, 1 MB, 10 MB, hides and background saves"
  "SaveRace.SameSizeRewrite*:SaveRace/HeldAtTheSwap.*;a rewrite within the file system's tick, a holder at the swap;a same-size rewrite right after a save on ramfs; the note held open for 300 ms and for good"
)
kill_keep_cases=(
  "SaveRace.AKillDuringASaveThatKeepsAnotherVersion*;kill during a save that keeps another version, $kill_rounds rounds;TerminateProcess at a random moment of a hide that keeps a 5 MB version of another program beside a 10 MB note"
)
with_rounds() { env PINSLATE_RACE_ROUNDS="$race_rounds" "$@"; }
with_kills() { env PINSLATE_RACE_ROUNDS="$kill_rounds" "$@"; }
run_rows race_cases with_rounds wine
run_rows kill_keep_cases with_kills wine

nobody_home="$ROOT/build/faults-nobody"
rm -rf "$nobody_home"
mkdir -p "$nobody_home/prefix"
chown -R 65534:65534 "$nobody_home"
as_nobody() {
  setpriv --reuid=65534 --regid=65534 --clear-groups \
    env HOME="$nobody_home" WINEPREFIX="$nobody_home/prefix" WINEDEBUG=-all DISPLAY="$DISPLAY" "$@"
}
# As in scripts/wine-env.sh: the persistent server first, and a console program that keeps the
# desktop up while the tests start and end their programs.
nobody_keeper=""
if as_nobody wineserver -p &&
   as_nobody wineboot -i >/dev/null 2>&1 &&
   as_nobody wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1; then
  mkfifo "$nobody_home/keeper.fifo"
  as_nobody wine cmd /c "set /p x=" <"$nobody_home/keeper.fifo" >/dev/null 2>&1 &
  nobody_keeper=$!
  exec 8>"$nobody_home/keeper.fifo"
  run_rows nobody_cases as_nobody wine
  exec 8>&-
  kill "$nobody_keeper" 2>/dev/null || true
  wait "$nobody_keeper" 2>/dev/null || true
  as_nobody wineserver -k >/dev/null 2>&1 || true
else
  failed=1
  IFS=';' read -r _ name injected <<<"${nobody_cases[0]}"
  rows+=("| $name | $injected | FAILED: no Wine prefix for user 65534 | not checked |")
  as_nobody wineserver -k >/dev/null 2>&1 || true
fi

# Any byte lost fails the matrix, whatever the tests or the kill driver made of it: the last cell
# of every row starts with the bytes it counted lost.
lost_rows=0
for r in "${kill_rows[@]}" "${rows[@]}"; do
  last=$(echo "$r" | awk -F'|' '{print $(NF-1)}' | sed 's/^ *//')
  if [[ $last =~ ^([0-9]+) ]] && [ "${BASH_REMATCH[1]}" -gt 0 ]; then
    echo "faults: $(echo "$r" | awk -F'|' '{print $2}' | sed 's/^ *//; s/ *$//'): ${BASH_REMATCH[1]} bytes lost" >&2
    lost_rows=$((lost_rows + 1))
    failed=1
  fi
done

echo
echo "fault matrix, $(date -u +%F), $(wine --version); kill driver: $seed_line"
echo
echo "| case | what was injected | what the user saw | bytes lost |"
echo "|---|---|---|---|"
for r in "${kill_rows[@]}" "${rows[@]}"; do echo "$r"; done
echo
[ "$lost_rows" -gt 0 ] && echo "$lost_rows row(s) lost bytes"
if [ "$failed" -ne 0 ]; then echo "RESULT: FAILED"; else echo "RESULT: ALL CASES PASSED"; fi
exit "$failed"
