#!/usr/bin/env bash
# The fault matrix: builds Pinslate, its end-to-end tests and the fault drivers, runs every case
# under Wine in a fresh prefix of its own and prints one table: case, what was injected, what the
# user saw, bytes lost. Exits non-zero when any case failed.
#   scripts/faults.sh [KILLS]     KILLS kills during saves in all (default 120)
set -euo pipefail
kills=${1:-120}
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cross_build build/faults/program . Pinslate pinslate_e2e
cross_build build/faults/tools bench kill_save

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_start "$ROOT/build/faults-prefix" fresh
work="$ROOT/build/faults-work"
rm -rf "$work"
mkdir -p "$work"

rows=()
failed=0

# The kill driver prints its own rows.
kill_out="$work/kill_save.out"
if wine build/faults/tools/bin/kill_save.exe "$(winepath -w build/faults/program/bin/Pinslate.exe)" \
     "$(winepath -w "$work/kill")" "$kills" >"$kill_out"; then :; else failed=1; fi
cat "$kill_out" >&2
mapfile -t kill_rows < <(grep '^|' "$kill_out")
seed_line=$(grep '^seed' "$kill_out" || true)

# The other cases are end-to-end tests; each row names its tests by a gtest filter.
# filter;case;injected;what the user saw (the tests assert it, and that the note file is intact)
cases=(
  "NoteFileOnFullDisk.*;full disk during the note's save;a 64 KiB tmpfs as the program's folder;the write error in the error box, the old note file whole, no temporary file"
  "Commands.FailingBackupLeavesTheNoteAndTheView;backup cannot be written;the backup write fails;the error box; note and view unchanged"
  "ReadOnlyFolder.*;the program's folder made read-only;its tmpfs remounted read-only while the window shows;the create error naming the note file, the window and the text stay, the old note whole; the save works once the folder is writable"
  "*CreateErrorTest*;read-only note file, a folder in its place, note held open at save;the obstacle before a save;the error box naming the note file; the window and the text stay; the save succeeds once the obstacle is gone"
  "NoteFile.HeldOpenAtStart*;note file held open by another process;share mode 0 at start and at the save;the open error at start; the unloaded file kept aside before the next save"
  "*ChangedElsewhere*:*NothingElsewhere*:NoteFile.*ChangesElsewhere*:*ChangeElsewhere*;note file changed by another program while Pinslate runs;written in place, replaced by a rename, created, deleted, rewritten with the same bytes, before a hide, Exit, a close request or a log-off, twice in one second, on a full disk, still held open;the other version kept under a time-stamped name and named in a box, then the window's text saved; no copy when nothing would be lost; on a full disk or while held open the error box and the other version left in place or, when its size alone proves the change, moved aside unread"
  "Lifecycle.LogOff*:Lifecycle.CancelledSessionEnd*;log-off with unsaved edits, log-off cancelled;WM_QUERYENDSESSION and WM_ENDSESSION;the note saved before the answer; a refused save refuses the log-off; a cancelled end keeps running"
  "Lifecycle.SecondStart*:Lifecycle.CopiesInDifferentFolders*;two starts on one note file, two copies in different folders;a second start;the first copy brought up; copies in two folders run side by side"
  "*NulInNote*:*LoadAndSave*:NoteFile.SaveReplacesALongerFileCompletely:NoteFile.FolderOutsideTheAnsiCodePage*:BinaryNote.*;odd note files;NUL bytes, CR only or LF only, random bytes, a longer old file, a name outside the code page;the note loaded up to the NUL and the whole file kept; line breaks made CR LF; exact bytes saved"
  "LargeNote.*;a 50 MB note;a note file of 50 MB at start;the whole note loaded, one typed byte added, saved back byte for byte"
  "Placement.*:Placement/*;registry values;stored placement values of the wrong type, a negative version, other resolutions;the placement tests' expectations"
)
e2e=build/faults/program/bin/pinslate_e2e.exe
for c in "${cases[@]}"; do
  IFS=';' read -r filter name injected saw <<<"$c"
  log="$work/e2e-$(echo "$name" | tr -c 'A-Za-z0-9' '_' | cut -c1-40).log"
  if wine "$e2e" --gtest_also_run_disabled_tests --gtest_filter="$filter" >"$log" 2>&1; then
    n=$(sed -n 's/^\[  PASSED  \] \([0-9]*\) test.*/\1/p' "$log")
    if [ "${n:-0}" -eq 0 ]; then
      # A renamed test must not quietly turn a row into one that checks nothing.
      failed=1
      rows+=("| $name | $injected | FAILED: no test matched $filter | not checked |")
    else
      rows+=("| $name | $injected | $saw ($n tests passed) | 0 |")
    fi
  else
    failed=1
    rows+=("| $name | $injected | FAILED: $(grep '^\[  FAILED  \] [A-Za-z]' "$log" | sort -u | wc -l) tests, see $log | FAILED |")
  fi
done

echo
echo "fault matrix, $(date -u +%F), $(wine --version); kill driver: $seed_line"
echo
echo "| case | what was injected | what the user saw | bytes lost |"
echo "|---|---|---|---|"
for r in "${kill_rows[@]}" "${rows[@]}"; do echo "$r"; done
echo
if [ "$failed" -ne 0 ]; then echo "RESULT: FAILED"; else echo "RESULT: ALL CASES PASSED"; fi
exit "$failed"
