#!/usr/bin/env bash
# Builds Pinslate.exe and starts it under Wine: on $DISPLAY when there is one, otherwise on an
# Xvfb display of its own. The Wine prefix build/run-prefix is kept between runs, so the note's
# window position stays remembered; the note file lands beside the exe in build/win32/bin.
set -euo pipefail
# shellcheck source=scripts/common.sh
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
cmake --preset win32
cmake --build --preset win32 -j "$jobs" --target Pinslate

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_start "$ROOT/build/run-prefix" keep "${DISPLAY:-}"

exe="$ROOT/build/win32/bin/Pinslate.exe"
echo
echo "Pinslate is running on display $DISPLAY (prefix $WINEPREFIX)."
echo "Its icon is in Wine's \"Wine System Tray\" window at the top-left corner of the screen:"
echo "left-click it to show or hide the note, right-click it for the menu (Exit ends Pinslate)."
if [ -n "$WINE_ENV_XVFB_PID" ]; then
  echo "No DISPLAY was set, so it runs on a virtual screen; look at it with e.g."
  echo "  DISPLAY=$DISPLAY import -window root screen.png"
fi
echo "The note file is $(dirname "$exe")/Pinslate.txt. Ctrl+C here stops Pinslate."
# Pinslate runs in a session of its own, so Ctrl+C reaches only this script, which then ends the
# Wine session as a log-off would (Pinslate saves its note) and stops the prefix's wineserver.
export WINE_ENV_END_SESSION=1
set +e
setsid wine "$exe" &
wait $!
rc=$?
set -e
echo "Pinslate ended with exit code $rc."
exit "$rc"
