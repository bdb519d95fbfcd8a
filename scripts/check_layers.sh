#!/usr/bin/env bash
# Fails when a source file under src/ includes a folder that is not below its own, includes by a
# path relative to its own folder ("../"), which would pass by the layer names, or when the
# platform-free core includes a Windows header. The folders, from the ground up:
#   core < win < store, ui < tray, placement < app
# A folder may include itself and any folder of a lower rank; folders of the same rank are
# independent of each other.
#   scripts/check_layers.sh [SRC_DIR]
set -uo pipefail
src=${1:-"$(dirname "${BASH_SOURCE[0]}")/../src"}

rank() {
  case "$1" in
    core) echo 0 ;;
    win) echo 1 ;;
    store | ui) echo 2 ;;
    tray | placement) echo 3 ;;
    app) echo 4 ;;
    *) echo -1 ;;
  esac
}

bad=0
while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  own=$(rank "$folder")
  if [ "$own" -lt 0 ]; then
    echo "layers: $rel is in no known layer" >&2
    bad=1
    continue
  fi
  while IFS= read -r line; do
    num=${line%%:*}
    text=${line#*:}
    if [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"\.\./ ]]; then
      echo "layers: $rel:$num: includes by a relative path; name the layer's folder instead" >&2
      bad=1
    elif [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\"([a-z_]+)/ ]]; then
      target=${BASH_REMATCH[1]}
      their=$(rank "$target")
      if [ "$target" != "$folder" ] && { [ "$their" -lt 0 ] || [ "$their" -ge "$own" ]; }; then
        echo "layers: $rel:$num: $folder/ may not include $target/" >&2
        bad=1
      fi
    elif [ "$folder" = core ] && [[ $text =~ ^[[:space:]]*#[[:space:]]*include[[:space:]]*\<([A-Za-z0-9_]+\.h)\> ]]; then
      # The standard library has no .h headers of its own that core needs; a .h in angle
      # brackets is a platform header.
      echo "layers: $rel:$num: core/ may not include <${BASH_REMATCH[1]}>" >&2
      bad=1
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include' "$file")
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

if [ "$bad" -ne 0 ]; then
  echo "layers: FAILED" >&2
  exit 1
fi
echo "layers: every include goes downward"
