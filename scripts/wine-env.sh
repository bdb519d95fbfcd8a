# Wine environment of our own: a prefix, an X display and a persistent wineserver.
# Source this file, then call
#   wine_env_start PREFIX fresh|keep [display]
# fresh: PREFIX is deleted and made again, so no state leaks in from an earlier run.
# keep:  PREFIX is reused when it exists.
# display: an X display to use (e.g. "$DISPLAY"); without it an Xvfb of our own is started, of
#   the size WINE_ENV_SCREEN gives (WIDTHxHEIGHT, 1024x768 when unset).
# An EXIT trap runs wine_env_stop: it stops this prefix's wineserver and only the Xvfb we started.
# The user's own ~/.wine is never touched: WINEPREFIX is exported before the first wine command.

WINE_ENV_XVFB_PID=""
WINE_ENV_KEEPER_PID=""

wine_env_log() { echo "[wine-env] $*" >&2; }

# First display number from 90 up with neither a lock file nor a socket.
wine_env_free_display() {
  local n
  for n in $(seq 90 199); do
    if [ ! -e "/tmp/.X${n}-lock" ] && [ ! -e "/tmp/.X11-unix/X${n}" ]; then
      echo "$n"
      return 0
    fi
  done
  return 1
}

# Starts Xvfb on a free display; retries when another run takes the same number first.
wine_env_start_xvfb() {
  local n tries
  for tries in 1 2 3 4 5; do
    n=$(wine_env_free_display) || { wine_env_log "no free X display"; return 1; }
    # A session of its own: a Ctrl+C in the terminal must not kill it before the cleanup.
    setsid Xvfb ":$n" -screen 0 "${WINE_ENV_SCREEN:-1024x768}x24" -nolisten tcp -noreset >/dev/null 2>&1 &
    WINE_ENV_XVFB_PID=$!
    local i
    for i in $(seq 1 100); do
      if ! kill -0 "$WINE_ENV_XVFB_PID" 2>/dev/null; then break; fi
      # The display must be served by our server: another run that took the number first
      # answers xdpyinfo as well, and ends its server when it is done.
      if xdpyinfo -display ":$n" >/dev/null 2>&1 && [ "$(tr -d ' \n' <"/tmp/.X${n}-lock" 2>/dev/null)" = "$WINE_ENV_XVFB_PID" ]; then
        export DISPLAY=":$n"
        wine_env_log "Xvfb on $DISPLAY (pid $WINE_ENV_XVFB_PID)"
        return 0
      fi
      sleep 0.05
    done
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    WINE_ENV_XVFB_PID=""
    wine_env_log "Xvfb :$n did not start (try $tries)"
  done
  return 1
}

# Wine's desktop process (explorer) quits once no program is left, and starting it again makes
# the next program's first window wait 10 s for a service. A console program that waits on a
# pipe we hold open keeps the desktop alive for the whole run.
wine_env_start_keeper() {
  local fifo="$WINEPREFIX/keeper.fifo"
  rm -f "$fifo"
  mkfifo "$fifo" || return 1
  wine cmd /c "set /p x=" <"$fifo" >/dev/null 2>&1 &
  WINE_ENV_KEEPER_PID=$!
  exec 9>"$fifo"
}

wine_env_stop() {
  if [ -n "$WINE_ENV_KEEPER_PID" ]; then
    exec 9>&- || true
    kill "$WINE_ENV_KEEPER_PID" 2>/dev/null || true
    wait "$WINE_ENV_KEEPER_PID" 2>/dev/null || true
    WINE_ENV_KEEPER_PID=""
  fi
  if [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX}" ]; then
    # WINE_ENV_END_SESSION=1: end the session first, so that programs get their log-off messages.
    if [ "${WINE_ENV_END_SESSION:-0}" = 1 ]; then timeout 20 wineboot -e >/dev/null 2>&1 || true; fi
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -n "$WINE_ENV_XVFB_PID" ]; then
    kill "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    wait "$WINE_ENV_XVFB_PID" 2>/dev/null || true
    WINE_ENV_XVFB_PID=""
  fi
}

wine_env_start() {
  local prefix="$1" mode="$2" display="${3:-}"
  case "$prefix" in /*) ;; *) prefix="$PWD/$prefix" ;; esac
  export WINEPREFIX="$prefix"
  export WINEDEBUG=-all
  # No Mono/Gecko install dialogs, and no menu entries written into the user's home.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  trap wine_env_stop EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM

  if [ "$mode" = fresh ] && [ -e "$WINEPREFIX" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
    rm -rf "$WINEPREFIX" || return 1
  fi
  mkdir -p "$WINEPREFIX" || return 1

  if [ -n "$display" ]; then
    export DISPLAY="$display"
  else
    wine_env_start_xvfb || return 1
  fi

  local first_boot=0
  [ -f "$WINEPREFIX/system.reg" ] || first_boot=1
  wine_env_log "prefix $WINEPREFIX ($([ $first_boot = 1 ] && echo new || echo kept))"
  # One server for every process of the run: each cold start would cost about 2.6 s.
  # It must run before wineboot, since a second "wineserver -p" refuses to start.
  wineserver -p || { wine_env_log "wineserver -p failed"; return 1; }
  # "wineboot -i" on a prefix that exists leaves RpcSs down, and the first window of the run
  # then waits 10 s for it; an existing prefix is brought up with -u instead.
  local boot=-i
  [ $first_boot = 1 ] || boot=-u
  wineboot $boot >/dev/null 2>&1 || { wine_env_log "wineboot $boot failed"; return 1; }
  # Without a window manager a managed window blocks its program for 2 s when hidden.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f >/dev/null 2>&1 || return 1
  # A crash is reported on stderr rather than in a dialog nobody can close.
  wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 || return 1
  wine_env_start_keeper || { wine_env_log "cannot start the desktop keeper"; return 1; }
  wine_env_log "ready: WINEPREFIX=$WINEPREFIX DISPLAY=$DISPLAY"
}
