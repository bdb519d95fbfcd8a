#!/usr/bin/env bash
# Fails when a C++ file is not formatted as .clang-format says.
#   check_format.sh            every tracked .cpp/.h but the planted trees under tests/layers
#                              and tests/format
#   check_format.sh FILE...    just those files
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
if [ $# -eq 0 ]; then
  mapfile -t files < <(git ls-files -- '*.cpp' '*.h' | grep -v -e '^tests/layers/' -e '^tests/format/')
else
  files=("$@")
fi
bad=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" 2>/dev/null; then
    echo "format: $f is not formatted (clang-format -i $f)" >&2
    bad=1
  fi
done
[ "$bad" -eq 0 ] && echo "format: ${#files[@]} files formatted"
exit "$bad"
