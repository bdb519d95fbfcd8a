#!/usr/bin/env bash
# Takes the README's screenshots of the real program under Xvfb: the note view, the
# information view, and the tray icon with its menu, then the note view at the display scales
# of 125, 150, 200 and 300 %, each in a fresh prefix set to it. Writes docs/*.png.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
ROOT=$PWD
bash scripts/deps.sh
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target Pinslate -j "$(nproc)" >/dev/null

# shellcheck source=scripts/wine-env.sh
source scripts/wine-env.sh
wine_env_start "$ROOT/build/shots-prefix" fresh

work=$(mktemp -d)
cp build/win32/bin/Pinslate.exe "$work/"
printf 'Call the garage about the brakes\r\nBuy stamps\r\n[12/22/2026 9:30:00 AM] Meeting moved to Thursday\r\n' >"$work/Pinslate.txt"
(cd "$work" && wine Pinslate.exe >/dev/null 2>&1 &)

# Waits for Wine's notification area window and prints its id; fails after 10 s.
tray_window() {
  local tray=""
  for _ in $(seq 1 100); do
    tray=$(xdotool search --name "Wine System Tray" 2>/dev/null | head -1 || true)
    [ -n "$tray" ] && { echo "$tray"; return 0; }
    sleep 0.1
  done
  return 1
}

tray_window >/dev/null || { echo "no tray window" >&2; exit 1; }
sleep 0.5

shot_window() { # name: crop the note window from the screen
  import -window root "$work/root.png"
  convert "$work/root.png" -crop 500x350+252+234 +repage "docs/$1.png"
}

xdotool mousemove 12 32 click 1
sleep 1
xdotool mousemove 900 700
sleep 0.3
shot_window note-view
xdotool key alt+i
sleep 0.5
shot_window info-view
xdotool key alt+i
sleep 0.2
xdotool key Escape
sleep 0.7
xdotool mousemove 12 32 click 3
sleep 1
import -window root "$work/root.png"
convert "$work/root.png" -crop 260x130+0+0 +repage docs/tray-menu.png
xdotool key Escape
sleep 0.3
wineserver -k || true
wine_env_stop

# The note view at other scales: the prefix's scale is set before the program's first start,
# and Wine's desktop started again at it.
for dpi in 120 144 192 288; do
  screen=$((1024 * dpi / 96))x$((768 * dpi / 96))
  WINE_ENV_SCREEN=$screen wine_env_start "$ROOT/build/shots-prefix-$dpi" fresh
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null 2>&1
  wine_env_stop
  WINE_ENV_SCREEN=$screen wine_env_start "$ROOT/build/shots-prefix-$dpi" keep
  (cd "$work" && wine Pinslate.exe >/dev/null 2>&1 &)
  icon=$(tray_window) || { echo "no tray window at $dpi" >&2; exit 1; }
  sleep 0.5
  # The first icon's middle: a square of the small icon's size and 4 pixels, at the tray's
  # bottom left.
  eval "$(xdotool getwindowgeometry --shell "$icon")"
  box=$((16 * dpi / 96 + 4))
  xdotool mousemove $((X + 3 + box / 2)) $((Y + HEIGHT - 3 - box / 2)) click 1
  sleep 1
  xdotool mousemove $((WIDTH + 600)) 5
  sleep 0.3
  # The window grows by its font's factor, a little more than the scale: room for it.
  import -window root "$work/root.png"
  convert "$work/root.png" -crop $((491 * dpi * 105 / 9600 + 10))x$((339 * dpi * 105 / 9600 + 10))+252+234 +repage \
    "docs/note-view-$dpi.png"
  wineserver -k || true
  wine_env_stop
done
rm -rf "$work"
echo "wrote docs/note-view.png docs/info-view.png docs/tray-menu.png docs/note-view-{120,144,192,288}.png"
