#!/usr/bin/env bash
# Makes a release in dist/ (or in the folder given with --out):
#   Pinslate-<version>.zip         Pinslate.exe, README.txt (docs/release-readme.txt) and
#                                  COPYING.txt (the GPL version 2), both with Windows line breaks
#   Pinslate-<version>-source.zip  git archive of HEAD, plus COPYING
#   SHA256SUMS                     both zips' checksums, as `sha256sum -c` reads them
# The version is the one in CMakeLists.txt's project(), which also feeds the version resource.
#
# The source zip is made from the commit, so that it is exactly the source of the exe beside it:
# the script refuses to run while the working tree has changes (tracked or untracked files not
# ignored). --dirty builds anyway, for a check of the packing (the test command uses it): the exe
# is then built from the working tree while the source zip is still of HEAD, and the script says so.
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

[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] ||
  { echo "release: $ROOT is not a git checkout; the source zip is made from its commit" >&2; exit 1; }
commit=$(git rev-parse --verify HEAD)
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

cross_build build/release . Pinslate
exe=build/release/bin/Pinslate.exe

# A Windows user needs nothing beside the exe: no DLL of the compiler's runtime.
imports=$(i686-w64-mingw32-objdump -p "$exe" | sed -n 's/^\s*DLL Name: //p' | tr 'A-Z' 'a-z')
if echo "$imports" | grep -Eq 'libstdc|libgcc|libwinpthread|msvcp'; then
  echo "release: $exe needs a runtime DLL: $imports" >&2
  exit 1
fi
i686-w64-mingw32-objdump -f "$exe" | grep -q 'file format pei-i386' || { echo "release: not a 32-bit exe" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
cp "$exe" "$stage/Pinslate.exe"
# Line breaks as Notepad expects them.
sed "s/@VERSION@/$version/g; s/\$/\r/" docs/release-readme.txt >"$stage/README.txt"
sed 's/$/\r/' "$gpl" >"$stage/COPYING.txt"
cp "$gpl" "$stage/COPYING"
# The files carry the commit's time, not the moment of packing.
touch -d "@$(git log -1 --format=%ct "$commit")" "$stage"/*

mkdir -p "$out"
zip_name="Pinslate-$version.zip"
src_name="Pinslate-$version-source.zip"
rm -f "$out/$zip_name" "$out/$src_name" "$out/SHA256SUMS"
(cd "$stage" && zip -X -q "$out/$zip_name" Pinslate.exe README.txt COPYING.txt)
# Unpacks into a folder Pinslate-<version>; the licence's text is added beside the commit's files.
git archive --format=zip --prefix="Pinslate-$version/" --add-file="$stage/COPYING" \
  -o "$out/$src_name" "$commit"
(cd "$out" && sha256sum "$zip_name" "$src_name" >SHA256SUMS)

echo "release: version $version, commit $commit"
unzip -l "$out/$zip_name"
echo "release: $out/$src_name ($(unzip -Z1 "$out/$src_name" | wc -l) entries)"
cat "$out/SHA256SUMS"
