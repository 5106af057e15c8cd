# shellcheck shell=bash
# Sourced by scripts/run.sh: a screen for machines without one, seen in a
# browser. Each helper runs in a session of its own (setsid), so a Ctrl+C in
# the terminal reaches run.sh alone, which stops them in order, and stopping
# one ends everything it started (websockify serves each browser from a
# process of its own).
#   screen_free_port <first>     prints the first port from <first> on that
#                                nothing listens on
#   screen_start_display <dir>   a private Xvfb; sets DISPLAY
#   screen_window_manager_runs   whether a window manager manages $DISPLAY
#   screen_start_window_manager <dir>   openbox on $DISPLAY
#   screen_start_vnc <dir>       x11vnc for $DISPLAY on this machine only and
#                                noVNC for browsers; sets SCREEN_VNC_PORT,
#                                SCREEN_WEB_PORT
#   screen_stop                  stops every helper started, newest first
# <dir> is a folder for the helpers' logs. The ports are $QB_RUN_VNC_PORT
# and $QB_RUN_WEB_PORT when set, otherwise the first free ones from 5900 and
# 6080.

SCREEN_PIDS=()

screen_fail() {
  echo "run: $1" >&2
  if [ -n "${2:-}" ] && [ -s "$2" ]; then
    tail -n 20 "$2" >&2
  fi
  return 1
}

# Whether a socket listens on this TCP port (IPv4 or IPv6, any address).
screen_port_listens() {
  local hex
  hex=$(printf '%04X' "$1")
  # Field 2 is local-address:port in hex, field 4 the state (0A: listening).
  awk -v p=":$hex" 'NR > 1 && substr($2, length($2) - 4) == p && $4 == "0A" { found = 1 }
                    END { exit !found }' /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

screen_free_port() {
  local port=$1
  while screen_port_listens "$port"; do
    port=$((port + 1))
  done
  echo "$port"
}

# Starts a helper in a session of its own, its output in a log file; the
# process id in SCREEN_LAST.
screen_spawn() {
  local log=$1
  shift
  setsid "$@" </dev/null >"$log" 2>&1 &
  SCREEN_LAST=$!
  SCREEN_PIDS+=("$SCREEN_LAST")
}

# Waits up to $2 tenths of a second for the command $3... to succeed while
# the process $1 lives.
screen_wait_for() {
  local pid=$1 tenths=$2 i
  shift 2
  for ((i = 0; i < tenths; i++)); do
    "$@" && return 0
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

screen_start_display() {
  local dir=$1 n="" i
  # Xvfb chooses a free display number itself and writes it to descriptor 3
  # once it accepts clients.
  setsid Xvfb -displayfd 3 -screen 0 "${QB_RUN_SCREEN:-1280x800}x24" -nolisten tcp \
    3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  SCREEN_PIDS+=("$!")
  for i in $(seq 1 100); do
    n=$(head -n 1 "$dir/display" 2>/dev/null || true)
    [ -n "$n" ] && break
    kill -0 "$!" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$n" ] || screen_fail "Xvfb did not start:" "$dir/xvfb.log" || return 1
  export DISPLAY=":$n"
}

screen_window_manager_runs() {
  # A window manager of today names itself on the root window.
  command -v xprop >/dev/null 2>&1 &&
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

screen_start_window_manager() {
  local dir=$1
  command -v openbox >/dev/null 2>&1 || return 1
  screen_spawn "$dir/openbox.log" openbox --sm-disable
  screen_wait_for "$SCREEN_LAST" 100 screen_window_manager_runs
}

# Starts a server that listens on a port: the port given in the variable
# named $2 or else the first free one from $3. The server is the command
# $4..., in which the word PORT stands for the port. Sets SCREEN_PORT.
screen_start_server() {
  local name=$1 variable=$2 first=$3 dir=$4
  shift 4
  local chosen=${!variable:-} port args a
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    if [ -n "$chosen" ]; then
      port=$chosen
    else
      port=$(screen_free_port "$first")
    fi
    args=()
    for a in "$@"; do
      args+=("${a//PORT/$port}")
    done
    screen_spawn "$dir/$name.log" "${args[@]}"
    if screen_wait_for "$SCREEN_LAST" 100 screen_port_listens "$port" &&
       kill -0 "$SCREEN_LAST" 2>/dev/null; then
      SCREEN_PORT=$port
      return 0
    fi
    # Another program took the port meanwhile (or the chosen one is taken).
    screen_stop_one "$SCREEN_LAST"
    if [ -n "$chosen" ]; then
      screen_fail "$name could not listen on port $chosen ($variable):" "$dir/$name.log"
      return 1
    fi
    first=$((port + 1))
  done
  screen_fail "$name found no free port:" "$dir/$name.log"
}

screen_start_vnc() {
  local dir=$1
  screen_start_server x11vnc QB_RUN_VNC_PORT 5900 "$dir" \
    x11vnc -display "$DISPLAY" -localhost -rfbport PORT -forever -shared -nopw -quiet ||
    return 1
  SCREEN_VNC_PORT=$SCREEN_PORT
  local web
  web=$(readlink -f /usr/share/novnc)
  screen_start_server websockify QB_RUN_WEB_PORT 6080 "$dir" \
    websockify --web "$web" "${QB_RUN_WEB_HOST:-localhost}:PORT" "localhost:$SCREEN_VNC_PORT" ||
    return 1
  SCREEN_WEB_PORT=$SCREEN_PORT
}

screen_stop_one() {
  local pid=$1 i
  # The helper leads its own process group: end the whole group.
  kill -TERM -- "-$pid" 2>/dev/null || kill -TERM "$pid" 2>/dev/null || true
  for i in $(seq 1 30); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL -- "-$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Forgotten at once: its number may be given to another process.
  local kept=() p
  for p in "${SCREEN_PIDS[@]}"; do
    [ "$p" = "$pid" ] || kept+=("$p")
  done
  SCREEN_PIDS=("${kept[@]}")
}

screen_stop() {
  while [ ${#SCREEN_PIDS[@]} -gt 0 ]; do
    screen_stop_one "${SCREEN_PIDS[-1]}"
  done
}
