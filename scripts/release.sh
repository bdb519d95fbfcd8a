#!/usr/bin/env bash
# Builds the release Pinslate.exe (32-bit, static, with its version resource and icon) and packs
# dist/Pinslate-<version>.zip with it and README.txt for Windows users.
# The version is the one in CMakeLists.txt's project(), which also feeds the version resource.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
version=$(sed -n 's/^project(Pinslate VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "release: no version in CMakeLists.txt" >&2; exit 1; }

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
sed "s/@VERSION@/$version/; s/\$/\r/" docs/release-readme.txt >"$stage/README.txt"

mkdir -p dist
zip_path="$ROOT/dist/Pinslate-$version.zip"
rm -f "$zip_path"
(cd "$stage" && zip -X -q "$zip_path" Pinslate.exe README.txt)
echo "release: $zip_path"
unzip -l "$zip_path"
