#!/usr/bin/env bash
# Builds everything and runs every test: the check that includes go only downward through the
# layers, the format check, the check that the Windows read-me's table holds every message, the
# native logic tests (ASan/UBSan), the fuzz targets' short runs, a release built twice, checked
# and compared byte for byte, and the Win32 tests under Wine in a fresh prefix on an Xvfb display
# of their own.
# Installs what it needs first (scripts/deps.sh). Exits non-zero when any stage fails. The
# summary names every Wine test that needed a second run.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$PWD

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8

declare -a results=()
declare -a reruns=() failed_twice=()
failed=0
started=$SECONDS

record() { results+=("$(printf '%-8s %-6s %4ss' "$1" "$2" "$3")"); }

# Runs a stage's commands in order; the first failing command fails the stage.
stage() {
  local name="$1"; shift
  local t0=$SECONDS
  echo
  echo "==== $name ===="
  if "$@"; then
    record "$name" PASS $((SECONDS - t0))
  else
    record "$name" FAIL $((SECONDS - t0))
    failed=1
    return 1
  fi
}

summary() {
  echo
  echo "==== summary ===="
  local r
  for r in "${results[@]}"; do echo "  $r"; done
  echo "  total    $((SECONDS - started))s"
  if [ ${#reruns[@]} -gt 0 ]; then
    echo "  ${#reruns[@]} Wine test(s) failed once and passed only when run again:"
    for r in "${reruns[@]}"; do echo "    $r"; done
  fi
  if [ ${#failed_twice[@]} -gt 0 ]; then
    echo "  ${#failed_twice[@]} Wine test(s) failed on both runs:"
    for r in "${failed_twice[@]}"; do echo "    $r"; done
  fi
  if [ "$failed" -ne 0 ]; then echo "RESULT: FAILED"; else echo "RESULT: ALL PASSED"; fi
}

native() {
  cmake --preset native &&
    cmake --build --preset native -j "$jobs" &&
    ctest --preset native -j "$jobs"
}

fuzz() {
  cmake --preset fuzz &&
    cmake --build --preset fuzz -j "$jobs" &&
    ctest --test-dir build/fuzz --output-on-failure -j "$jobs"
}

# The tests that CTest ran more than once in its last run (LOG is its LastTest.log), each with
# the outcome of its last run, tab-separated: "NAME\tPassed" or "NAME\tFailed". Test output
# inside the log is skipped, so nothing a test prints can pass for a run.
ran_again() {
  awk '
    /^Output:$/ { output = 1; next }
    /^<end of output>$/ { output = 0; next }
    output { next }
    /^[0-9]+\/[0-9]+ Testing: / { name = $0; sub(/^[0-9]+\/[0-9]+ Testing: /, "", name); runs[name]++; next }
    /^Test [A-Za-z ]+\.$/ { outcome = $0; sub(/^Test /, "", outcome); sub(/\.$/, "", outcome); last[name] = outcome }
    # A test judged by its output (PASS_REGULAR_EXPRESSION) gives its reason instead.
    /^Test Pass Reason:$/ { last[name] = "Passed" }
    /^Test Fail Reason:$/ { last[name] = "Failed" }
    END { for (n in runs) if (runs[n] > 1) print n "\t" last[n] }
  ' "$1" | sort
}

# A Wine test that fails is run once more (the shared display and desktop of a parallel run can
# delay a window); one that fails twice fails the stage. Every test that needed the second run
# is named in the summary: a test that needs it run after run is a fault to mend.
# Tests that move the real pointer or keyboard, or depend on the foreground window, carry
# RESOURCE_LOCK x_input (see cmake/wine_tests.cmake) and so never run alongside each other.
win32() {
  local log=build/win32/Testing/Temporary/LastTest.log status=0
  rm -f "$log"
  cmake --preset win32 &&
    cmake --build --preset win32 -j "$jobs" || return 1
  ctest --preset win32 -j "$jobs" --repeat until-pass:2 || status=$?
  if [ -f "$log" ]; then
    local name outcome
    while IFS=$'\t' read -r name outcome; do
      if [ "$outcome" = Passed ]; then reruns+=("$name"); else failed_twice+=("$name"); fi
    done < <(ran_again "$log")
  fi
  return "$status"
}

# The release as a Windows user gets it, checked, and reproducible. The tree under test (with
# any uncommitted changes, as a commit object that no branch points to) is cloned afresh and
# released there: the program zip holds exactly the exe, the read-me and the licence (the GPL
# version 2, with Windows line breaks), the source zip holds exactly the commit's files, the
# licence and the time, and the checksums verify. Then the same release is made again, and
# every byte must be the same:
#   - in the same clone, later and with the caller in another time zone: all three files;
#   - from that source zip, unpacked in another folder, built from scratch, as anyone checking a
#     published release does: the program zip, checked by the first build's SHA256SUMS.
release_check() {
  local base="$ROOT/build/release-check" version commit
  version=$(sed -n 's/^project(Pinslate VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
  rm -rf "$base"
  mkdir -p "$base"
  commit=$(tree_as_commit) || return 1
  local one="$base/one/Pinslate" two="$base/the-second-build/from-the-source-zip"
  git clone -q --shared --no-checkout "$ROOT" "$one" && git -C "$one" checkout -q --detach "$commit" || return 1
  echo "release: first build, in $one"
  (cd "$one" && bash scripts/release.sh --out "$base/one/dist") >"$base/one.log" 2>&1 ||
    { cat "$base/one.log" >&2; return 1; }
  (cd "$one" && verify_release "$base/one/dist") || return 1
  sleep 2  # a zip's times have a resolution of 2 s: a packing time would show
  (cd "$one" && TZ=Pacific/Kiritimati bash scripts/release.sh --out "$base/one/again") >"$base/again.log" 2>&1 ||
    { cat "$base/again.log" >&2; return 1; }
  same_bytes "$base/one/dist" "$base/one/again" "Pinslate-$version.zip" "Pinslate-$version-source.zip" SHA256SUMS ||
    return 1
  mkdir -p "$two"
  unzip -q "$base/one/dist/Pinslate-$version-source.zip" -d "$two" || return 1
  echo "release: second build, from the source zip, in $two/Pinslate-$version"
  (cd "$two/Pinslate-$version" && bash scripts/release.sh --out "$base/two/dist") >"$base/two.log" 2>&1 ||
    { cat "$base/two.log" >&2; return 1; }
  local differ=0
  same_bytes "$one/build/release/bin" "$two/Pinslate-$version/build/release/bin" Pinslate.exe || differ=1
  same_bytes "$base/one/dist" "$base/two/dist" "Pinslate-$version.zip" || differ=1
  [ "$differ" -eq 0 ] || return 1
  (cd "$base/two/dist" && sha256sum --ignore-missing --strict -c "$base/one/dist/SHA256SUMS") || return 1
  echo "release: the same bytes from both builds:"
  (cd "$base" && sha256sum one/dist/* two/dist/* one/Pinslate/build/release/bin/Pinslate.exe \
    "the-second-build/from-the-source-zip/Pinslate-$version/build/release/bin/Pinslate.exe")
}

# The commit of the tree under test: HEAD when nothing is changed, otherwise a commit object of
# the working tree (tracked and untracked files that are not ignored) on top of HEAD, made with
# an index of its own; no branch or the real index is touched.
tree_as_commit() {
  if [ -z "$(git status --porcelain --untracked-files=normal)" ]; then
    git rev-parse --verify HEAD
    return
  fi
  local index tree
  index=$(mktemp)
  rm -f "$index"
  GIT_INDEX_FILE=$index git read-tree HEAD &&
    GIT_INDEX_FILE=$index git add -A &&
    tree=$(GIT_INDEX_FILE=$index git write-tree) || { rm -f "$index"; return 1; }
  rm -f "$index"
  echo "working tree under test" | GIT_AUTHOR_NAME=test GIT_AUTHOR_EMAIL=test@localhost GIT_COMMITTER_NAME=test \
    GIT_COMMITTER_EMAIL=test@localhost git commit-tree "$tree" -p HEAD
}

# same_bytes DIR1 DIR2 FILE...: each FILE is the same in both folders, or the first differing
# bytes are shown.
same_bytes() {
  local a=$1 b=$2 f bad=0
  shift 2
  for f in "$@"; do
    if ! cmp -s "$a/$f" "$b/$f"; then
      echo "release check: $f differs between $a and $b:" >&2
      cmp -l "$a/$f" "$b/$f" 2>&1 | head -5 >&2
      echo "  ($(cmp -l "$a/$f" "$b/$f" 2>/dev/null | wc -l) bytes differ)" >&2
      bad=1
    fi
  done
  [ "$bad" -eq 0 ] && echo "release: the same bytes: $*"
}

# verify_release DIR: the checks above on the release in DIR, made in the current folder's
# checkout.
verify_release() {
  local out=$1 version bad=0
  version=$(sed -n 's/^project(Pinslate VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
  local zip="$out/Pinslate-$version.zip" src="$out/Pinslate-$version-source.zip"
  local gpl=/usr/share/common-licenses/GPL-2 x="$out/x"
  complain() { echo "release check: $*" >&2; bad=1; }

  [ "$(unzip -Z1 "$zip" | sort | tr '\n' ' ')" = "COPYING.txt Pinslate.exe README.txt " ] ||
    complain "$zip holds: $(unzip -Z1 "$zip" | tr '\n' ' ')"
  mkdir -p "$x/bin" "$x/src"
  unzip -q "$zip" -d "$x/bin" || return 1
  local f
  for f in COPYING.txt README.txt; do
    [ -s "$x/bin/$f" ] || { complain "$f is empty"; continue; }
    # Every line break is CR LF: as many CRs as LFs, and none of them apart.
    [ "$(tr -cd '\n' <"$x/bin/$f" | wc -c)" -eq "$(grep -c $'\r$' "$x/bin/$f")" ] &&
      [ "$(tr -cd '\r' <"$x/bin/$f" | wc -c)" -eq "$(tr -cd '\n' <"$x/bin/$f" | wc -c)" ] &&
      [ "$(tail -c 2 "$x/bin/$f" | od -An -tx1 | tr -d ' ')" = 0d0a ] ||
      complain "$f has line breaks other than CR LF"
  done
  tr -d '\r' <"$x/bin/COPYING.txt" | cmp -s - "$gpl" || complain "COPYING.txt is not the text of $gpl"
  grep -q '^ *GNU GENERAL PUBLIC LICENSE' "$x/bin/COPYING.txt" && grep -q 'Version 2, June 1991' "$x/bin/COPYING.txt" ||
    complain "COPYING.txt is not the GPL version 2"
  # Every Notepad reads it: plain ASCII, or UTF-8 behind a byte-order mark.
  if LC_ALL=C grep -q '[^[:print:][:space:]]' "$x/bin/README.txt"; then
    [ "$(head -c 3 "$x/bin/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf ] ||
      complain "README.txt is not ASCII and has no byte-order mark"
    iconv -f UTF-8 -t UTF-8 "$x/bin/README.txt" >/dev/null 2>&1 || complain "README.txt is not UTF-8"
  fi
  # (sed ends at the first line itself: a reader that stops early would fail the pipeline.)
  LC_ALL=C sed -n '1{s/^\xEF\xBB\xBF//;p;q}' "$x/bin/README.txt" | grep -q "^Pinslate $version"$'\r$' ||
    complain "README.txt does not begin with Pinslate $version"
  grep -q '@VERSION@' "$x/bin/README.txt" && complain "README.txt holds @VERSION@"
  i686-w64-mingw32-objdump -f "$x/bin/Pinslate.exe" | grep -q 'file format pei-i386' || complain "Pinslate.exe is not a 32-bit exe"
  cmp -s "$x/bin/Pinslate.exe" build/release/bin/Pinslate.exe || complain "Pinslate.exe is not the one just built"

  # The source zip: the commit's files, byte for byte, the licence and the commit's time;
  # nothing else.
  unzip -q "$src" -d "$x/src" || return 1
  local top="$x/src/Pinslate-$version"
  local expected actual
  expected=$( (git ls-tree -r -z --name-only HEAD | tr '\0' '\n'; echo COPYING; echo SOURCE_DATE_EPOCH) | sort)
  actual=$(cd "$top" && find . -type f | sed 's|^\./||' | sort)
  [ "$expected" = "$actual" ] || complain "the source zip's files differ from HEAD's: $(diff <(echo "$expected") <(echo "$actual") | grep '^[<>]' | head -5 | tr '\n' ' ')"
  # Byte for byte: each file's blob hash as git computes it, against the commit's.
  local theirs ours
  theirs=$(git ls-tree -r -z HEAD | tr '\0' '\n' | sed 's/^[0-9]* blob \([0-9a-f]*\)\t.*/\1/')
  ours=$(git ls-tree -r -z --name-only HEAD | tr '\0' '\n' | sed "s|^|$top/|" | git hash-object --no-filters --stdin-paths)
  [ "$theirs" = "$ours" ] ||
    complain "files of the source zip differ from HEAD's: $(paste <(git ls-tree -r --name-only HEAD) <(echo "$theirs") <(echo "$ours") | awk '$2 != $3 {print $1}' | head -5 | tr '\n' ' ')"
  cmp -s "$top/COPYING" "$gpl" || complain "the source zip's COPYING is not $gpl"
  [ "$(cat "$top/SOURCE_DATE_EPOCH")" = "$(git log -1 --format=%ct HEAD)" ] ||
    complain "the source zip's SOURCE_DATE_EPOCH is not the commit's time"

  [ "$(awk '{print $2}' "$out/SHA256SUMS" | sort | tr '\n' ' ')" = "$(basename "$src") $(basename "$zip") " ] ||
    complain "SHA256SUMS does not list exactly the two zips"
  (cd "$out" && sha256sum --quiet -c SHA256SUMS) || complain "SHA256SUMS does not verify"
  rm -rf "$x"
  [ "$bad" -eq 0 ] && echo "release check: $(basename "$zip"), $(basename "$src") and SHA256SUMS as they should be"
}

stage deps bash scripts/deps.sh || { summary; exit 1; }

# The layer check passes on src/ and fails on a tree with planted wrong-way includes.
layers() {
  bash scripts/check_layers.sh src || return 1
  local out
  if out=$(bash scripts/check_layers.sh tests/layers/wrong_way 2>&1); then
    echo "layers: the planted wrong-way includes were not found" >&2
    return 1
  fi
  echo "$out" | grep -q 'store/note.h:3: store/ may not include ui/' &&
    echo "$out" | grep -q 'core/logic.h:3: core/ may not include <windows.h>' &&
    echo "$out" | grep -q 'win/relative.h:3: includes by a relative path' &&
    ! echo "$out" | grep -q 'ui/form.h' || { echo "$out" >&2; return 1; }
  echo "layers: the planted wrong-way includes are found"
}
stage layers layers || true

# The tree is formatted, and the check fails on a planted unformatted file.
format_check() {
  bash scripts/check_format.sh || return 1
  if bash scripts/check_format.sh tests/format/unformatted.cpp 2>/dev/null; then
    echo "format: the planted unformatted file passed" >&2
    return 1
  fi
  echo "format: the planted unformatted file is found"
}
stage format format_check || true

# Every message the program can show is in the Windows read-me's table, and the check finds a
# planted message that the table lacks.
messages_check() {
  python3 scripts/check_messages.py || return 1
  local planted out
  planted=$(mktemp)
  { cat src/core/texts.h
    echo 'inline constexpr char kPlantedMessage[] = "Die Notiz %s ist verschwunden";'; } >"$planted"
  if out=$(python3 scripts/check_messages.py docs/release-readme.txt "$planted" src 2>&1); then
    rm -f "$planted"
    echo "messages: the planted message passed" >&2
    return 1
  fi
  rm -f "$planted"
  echo "$out" | grep -q "kPlantedMessage: not in the table" || { echo "$out" >&2; return 1; }
  echo "messages: the planted message is found"
}
stage messages messages_check || true
stage native native || true
# The power-cut checker on recorded traces of a good and of planted savers (the stage with the
# real program through the recording layer needs a mount and runs in scripts/faults.sh).
stage powercut bash tests/faults/powercut_selftest.sh || true
if [ -f tests/fuzz/CMakeLists.txt ]; then
  stage fuzz fuzz || true
else
  record fuzz SKIP 0
fi
# The source zip is made from the commit: an unpacked source zip has none to make it from.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  stage release release_check || true
else
  record release SKIP 0
fi

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
if stage wine wine_env_start "$ROOT/build/wineprefix" fresh; then
  stage win32 win32 || true
else
  record win32 SKIP 0
fi

summary
exit "$failed"
