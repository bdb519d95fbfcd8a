# Sourced by the scripts: the repository root as the working folder, how many build jobs,
# the packages installed, and a cross build in a folder of its own.
cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$PWD
jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 8 ] && jobs=8
bash scripts/deps.sh

# cross_build DIR SOURCE [TARGET...]: the win32 preset's settings in DIR, so that a test run in
# build/win32 at the same time is not disturbed; no targets builds everything.
cross_build() {
  local dir=$1 src=$2
  shift 2
  cmake -S "$src" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
  if [ $# -gt 0 ]; then
    cmake --build "$dir" --target "$@" -j "$jobs" >/dev/null
  else
    cmake --build "$dir" -j "$jobs" >/dev/null
  fi
}
