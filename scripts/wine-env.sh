# Sourced by the scripts: a private Wine prefix, one Wine server and an Xvfb
# display for one run, all removed again by qb_env_stop.
#   qb_env_private <name>   makes a folder /tmp/<name>.XXXXXX (in $tmp) and
#                           stops the environment and removes the folder
#                           when the script exits
#   qb_env_start <tmpdir>   sets WINEPREFIX, DISPLAY, WINEDEBUG, ...
#   qb_env_stop             stops the server and the display

qb_env_private() {
  tmp=$(mktemp -d "/tmp/$1.XXXXXX")
  trap 'qb_env_stop; rm -rf "$tmp"' EXIT
}

qb_env_start() {
  local tmp=$1
  export WINEPREFIX="$tmp/wineprefix"
  export WINEDEBUG=-all
  # No Mono or Gecko installer dialogs (nobody is there to answer them), and
  # no crash debugger: a crashing program must end, not wait in winedbg.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  export LANG=C.UTF-8
  export LC_ALL=C.UTF-8

  # A display of our own: the first number from 90 on whose server starts
  # (several runs may start at once and race for the same number).
  local n=90 i
  while :; do
    while [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ]; do
      n=$((n + 1))
    done
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    QB_XVFB_PID=$!
    for i in $(seq 1 50); do
      [ -e "/tmp/.X11-unix/X$n" ] && break
      kill -0 "$QB_XVFB_PID" 2>/dev/null || break
      sleep 0.1
    done
    if kill -0 "$QB_XVFB_PID" 2>/dev/null && [ -e "/tmp/.X11-unix/X$n" ]; then
      break
    fi
    wait "$QB_XVFB_PID" 2>/dev/null || true
    n=$((n + 1))
  done
  export DISPLAY=":$n"

  # One persistent server for the whole run: otherwise every process pays to
  # start its own.
  mkdir -p "$WINEPREFIX"
  wineserver -p
  wineboot -i >"$tmp/wineboot.log" 2>&1

  # Wine's own fonts (Marlett draws the caption buttons, Tahoma the dialogs):
  # this Wine does not look for them where Debian installs them.
  if [ -d /usr/share/wine/fonts ]; then
    cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/" 2>/dev/null || true
  fi
  # Top-level windows not handed to a window manager: without one, Wine
  # waits two seconds at every hide and destroy of a shown window.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f \
    >/dev/null 2>&1
}

qb_env_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 || true
    wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -n "${QB_XVFB_PID:-}" ]; then
    kill "$QB_XVFB_PID" >/dev/null 2>&1 || true
    wait "$QB_XVFB_PID" 2>/dev/null || true
    QB_XVFB_PID=
  fi
}
