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

  # A display of our own: Xvfb picks a free number itself and writes it to
  # descriptor 3 once it accepts clients, so runs started at once never
  # share one (choosing the number here raced with other runs).
  local n="" i
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    3>"$tmp/xvfb.display" >"$tmp/xvfb.log" 2>&1 &
  QB_XVFB_PID=$!
  for i in $(seq 1 100); do
    n=$(head -n 1 "$tmp/xvfb.display" 2>/dev/null || true)
    [ -n "$n" ] && break
    kill -0 "$QB_XVFB_PID" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$n" ]; then
    echo "Xvfb did not start:" >&2
    cat "$tmp/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$n"

  # One persistent server for the whole run: otherwise every process pays to
  # start its own.
  mkdir -p "$WINEPREFIX"
  # The server keeps its socket in a folder named after the prefix's device
  # and inode (server-<dev>-<inode> in hex) inside a folder of its own under
  # /tmp; qb_env_stop removes both, as nothing else does.
  QB_SERVER_DIR=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX"))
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
  if [ -n "${QB_SERVER_DIR:-}" ]; then
    local d
    for d in /tmp/wine-*/"$QB_SERVER_DIR" "/tmp/.wine-$(id -u)/$QB_SERVER_DIR"; do
      [ -d "$d" ] || continue
      rm -rf "$d"
      rmdir "$(dirname "$d")" 2>/dev/null || true
    done
    QB_SERVER_DIR=
  fi
  if [ -n "${QB_XVFB_PID:-}" ]; then
    kill "$QB_XVFB_PID" >/dev/null 2>&1 || true
    wait "$QB_XVFB_PID" 2>/dev/null || true
    QB_XVFB_PID=
  fi
}
