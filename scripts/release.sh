#!/usr/bin/env bash
# Makes a release in dist/ (or in the folder given with --out):
#   Pinslate-<version>.zip         Pinslate.exe, README.txt (docs/release-readme.txt) and
#                                  COPYING.txt (the GPL version 2), both with Windows line breaks
#   Pinslate-<version>-source.zip  git archive of HEAD, plus COPYING and SOURCE_DATE_EPOCH
#   SHA256SUMS                     both zips' checksums, as `sha256sum -c` reads them
# The version is the one in CMakeLists.txt's project(), which also feeds the version resource.
#
# The release is reproducible: one commit gives the same bytes in every folder, at every time,
# in every time zone (with the same Debian packages). Its one time is the commit's
# (SOURCE_DATE_EPOCH, which the compiler also takes for __DATE__ and __TIME__); the exe carries
# no link time and no build folder (cmake/flags.cmake), and the zips hold their files in a fixed
# order, with that time, fixed attributes and no extra fields.
#
# The source zip is made from the commit, so that it is exactly the source of the exe beside it:
# the script refuses to run while the working tree has changes (tracked or untracked files not
# ignored). --dirty builds anyway, for a check of the packing: the exe is then built from the
# working tree while the source zip is still of HEAD, and the script says so.
#
# Run in an unpacked source zip (no git there), it rebuilds the program zip alone, with the time
# from the source zip's SOURCE_DATE_EPOCH: the same bytes as the published one, which is how
# anyone checks a release against its source.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

out="$ROOT/dist"
allow_dirty=0
while [ $# -gt 0 ]; do
  case "$1" in
    --out) out=$2; shift 2 ;;
    --dirty) allow_dirty=1; shift ;;
    *) echo "usage: scripts/release.sh [--out DIR] [--dirty]" >&2; exit 2 ;;
  esac
done
case "$out" in /*) ;; *) out="$ROOT/$out" ;; esac

version=$(sed -n 's/^project(Pinslate VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }

# The licence's text, as Debian ships it (package base-files).
gpl=/usr/share/common-licenses/GPL-2
grep -q 'Version 2, June 1991' "$gpl" || { echo "release: $gpl is not the GPL version 2" >&2; exit 1; }

# From a checkout, the commit's time; from an unpacked source zip, the time that zip carries.
if [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
  from_git=1
  commit=$(git rev-parse --verify HEAD)
  epoch=$(git log -1 --format=%ct "$commit")
  changes=$(git status --porcelain --untracked-files=normal)
  if [ -n "$changes" ]; then
    if [ "$allow_dirty" -ne 1 ]; then
      echo "release: the working tree has changes; commit them first, so that the source zip is the" >&2
      echo "         source of the exe:" >&2
      echo "$changes" | sed 's/^/           /' >&2
      exit 1
    fi
    echo "release: WARNING: the working tree has changes. The exe is built from the working tree," >&2
    echo "release: WARNING: but the source zip is of commit $commit, not of the tree." >&2
  fi
elif [ -f SOURCE_DATE_EPOCH ]; then
  from_git=0
  epoch=$(cat SOURCE_DATE_EPOCH)
else
  echo "release: $ROOT is neither a git checkout nor an unpacked source zip (no SOURCE_DATE_EPOCH)" >&2
  exit 1
fi
case "$epoch" in '' | *[!0-9]*) echo "release: no time to build with: '$epoch'" >&2; exit 1 ;; esac
# The one time of the release, for every tool that honours it; zip and git archive write local
# times, so the zone is fixed too.
export SOURCE_DATE_EPOCH=$epoch TZ=UTC

cross_build build/release . Pinslate
exe=build/release/bin/Pinslate.exe

# A Windows user needs nothing beside the exe: no DLL of the compiler's runtime.
imports=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
if echo "$imports" | grep -Eq 'libstdc|libgcc|libwinpthread|msvcp'; then
  echo "release: $exe needs a runtime DLL: $imports" >&2
  exit 1
fi
i686-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-i386' || { echo "release: not a 32-bit exe" >&2; exit 1; }
# Nothing that names the build: no link time, no debug directory (build ID, debug file's path).
headers=$(i686-w64-mingw32-objdump -p "$exe")
grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970$' <<<"$headers" ||
  { echo "release: $exe carries a link time: $(grep '^Time/Date' <<<"$headers")" >&2; exit 1; }
grep -q '^Entry 6 00000000 00000000 Debug Directory' <<<"$headers" ||
  { echo "release: $exe has a debug directory" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$exe" "$stage/Pinslate.exe"
# Line breaks as Notepad expects them; a byte-order mark when the text is not plain ASCII, so that
# every Notepad reads it as UTF-8.
if LC_ALL=C grep -q '[^[:print:][:space:]]' docs/release-readme.txt; then printf '\357\273\277' >"$stage/README.txt"; fi
sed "s/@VERSION@/$version/g; s/\$/\r/" docs/release-readme.txt >>"$stage/README.txt"
sed 's/$/\r/' "$gpl" >"$stage/COPYING.txt"
cp "$gpl" "$stage/COPYING"
echo "$epoch" >"$stage/SOURCE_DATE_EPOCH"
# The files carry the commit's time and the same attributes wherever they were made.
chmod 644 "$stage"/*
touch -d "@$epoch" "$stage"/*

mkdir -p "$out"
zip_name="Pinslate-$version.zip"
src_name="Pinslate-$version-source.zip"
rm -f "$out/$zip_name" "$out/$src_name" "$out/SHA256SUMS"
# -X: no extra fields (owner, times beyond the one DOS time); the names in a fixed order.
(cd "$stage" && zip -X -q "$out/$zip_name" Pinslate.exe README.txt COPYING.txt)
if [ "$from_git" -eq 1 ]; then
  # Unpacks into a folder Pinslate-<version>; the licence's text and the time are added beside
  # the commit's files. git archive gives every entry the commit's time.
  git archive --format=zip --prefix="Pinslate-$version/" --add-file="$stage/COPYING" \
    --add-file="$stage/SOURCE_DATE_EPOCH" -o "$out/$src_name" "$commit"
  (cd "$out" && sha256sum "$zip_name" "$src_name" >SHA256SUMS)
  echo "release: version $version, commit $commit, time $epoch"
else
  (cd "$out" && sha256sum "$zip_name" >SHA256SUMS)
  echo "release: version $version, rebuilt from a source zip, time $epoch"
  echo "release: the published SHA256SUMS checks it: cd $out && sha256sum --ignore-missing -c <published SHA256SUMS>"
fi

unzip -l "$out/$zip_name"
[ "$from_git" -eq 1 ] && echo "release: $out/$src_name ($(unzip -Z1 "$out/$src_name" | wc -l) entries)"
cat "$out/SHA256SUMS"
