#!/usr/bin/env bash
# scaled-display.sh DPI E2E_EXE OUT_DIR: runs the ScaledDisplay cases of the end-to-end driver
# in a fresh Wine prefix of its own whose display scale (HKCU\Control Panel\Desktop\LogPixels)
# is DPI before anything of the program starts, on an Xvfb screen as large as a laptop of that
# scale has. The cases leave the layout each scale starts with in OUT_DIR.
set -euo pipefail
dpi=$1 exe=$2 out=$3
cd "$(dirname "${BASH_SOURCE[0]}")/.."
case "$dpi" in
  96) screen=1024x768 ;;
  120) screen=1280x960 ;;
  144) screen=1600x1200 ;;
  192) screen=2048x1536 ;;
  *) screen=3072x2304 ;;
esac
mkdir -p "$out"
prefix="$(cd "$(dirname "$exe")/.." && pwd)/scaled-$dpi/wineprefix"
# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
WINE_ENV_SCREEN=$screen wine_env_start "$prefix" fresh
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
# Wine's desktop and notification area started with the prefix, at 96: started again, they
# come up at the new scale as they would on a machine set to it.
wine_env_stop
WINE_ENV_SCREEN=$screen wine_env_start "$prefix" keep
PINSLATE_SCALE_DPI=$dpi PINSLATE_SCALE_OUT=$out wine "$exe" --gtest_filter='ScaledDisplay.*'
