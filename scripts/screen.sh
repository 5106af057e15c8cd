# shellcheck shell=bash
# Sourced by scripts/run.sh: a screen for machines without one, seen in a
# browser, and a window manager for displays without one.
#
# The screen is TigerVNC's Xvnc, an X server and VNC server in one process:
# keys arrive as a local keyboard sends them (Shift held for "(" and for
# Shift+Tab). It is the user's alone: X clients need the cookie in
# $XAUTHORITY, VNC viewers the password made afresh for each start, and the
# VNC port listens on this machine only; noVNC reaches it through websockify.
# Wrong passwords never lock viewers out (Xvnc would refuse every viewer of
# an address for a while after five, and every viewer comes through
# websockify from this machine): the owner can always connect, and a fresh
# password of eight letters and digits is not guessed by trying.
#
# Each helper runs in a session of its own (setsid), so a Ctrl+C in the
# terminal reaches run.sh alone, which stops them in order; a parent-death
# signal ends them when run.sh is killed outright. Stopping one ends
# everything it started (websockify serves each browser from a process of
# its own).
#   screen_start_display <dir>   Xvnc with the keyboard of screen-keyboard.sh;
#                                sets DISPLAY, XAUTHORITY, SCREEN_VNC_PORT,
#                                SCREEN_PASSWORD, SCREEN_DISPLAY_PID
#   screen_window_manager_runs   whether a window manager manages $DISPLAY
#   screen_start_window_manager <dir>   openbox on $DISPLAY, configured to
#                                start no program
#   screen_start_web <dir>       noVNC served by websockify; sets SCREEN_WEB_PORT
#   screen_port_owned_by <pid> <port>   whether the process listens on the port
#   screen_start_time <pid>      the process's start time (tells a reused id)
#   screen_process_name <pid>    the process's command name
#   screen_process_is <pid> <start> <name>   whether that very process still
#                                runs: 0 yes, 1 no (proven), 2 cannot tell
#   screen_stop                  stops every helper started, newest first
# <dir> is a private folder for the helpers' logs, the password and the
# cookie. The ports are $QB_RUN_VNC_PORT and $QB_RUN_WEB_PORT when set,
# otherwise the first free ones from 5900 and 6080.

. "$(dirname "${BASH_SOURCE[0]}")/screen-keyboard.sh"

SCREEN_PIDS=()
# Where screen_start_time, screen_process_name and screen_process_is read
# about processes: /proc, or in their tests a folder laid out as /proc is.
SCREEN_PROC=/proc

screen_fail() {
  echo "run: $1" >&2
  if [ -n "${2:-}" ] && [ -s "$2" ]; then
    tail -n 20 "$2" >&2
  fi
  return 1
}

# The inodes of the sockets that listen on this TCP port (IPv4 or IPv6, any
# address), one a line.
screen_listening_inodes() {
  local hex
  hex=$(printf '%04X' "$1")
  # Field 2 is local-address:port in hex, field 4 the state (0A: listening),
  # field 10 the socket's inode.
  awk -v p=":$hex" 'NR > 1 && substr($2, length($2) - 4) == p && $4 == "0A" { print $10 }' \
    /proc/net/tcp /proc/net/tcp6 2>/dev/null
}

screen_port_listens() {
  [ -n "$(screen_listening_inodes "$1")" ]
}

# Whether the process $1 itself holds a socket that listens on port $2: a
# socket of another program on the same port does not count. The listing
# fails whenever one of the process's descriptors closes while it is read
# (an X client of the server leaving), and still lists the others: what it
# lists is used whatever its exit status.
screen_port_owned_by() {
  local pid=$1 inode fds
  fds=$(ls -l "/proc/$pid/fd" 2>/dev/null) || true
  [ -n "$fds" ] || return 1
  for inode in $(screen_listening_inodes "$2"); do
    case $fds in *"socket:[$inode]"*) return 0 ;; esac
  done
  return 1
}

screen_free_port() {
  local port=$1
  while screen_port_listens "$port"; do
    port=$((port + 1))
  done
  echo "$port"
}

# Reads /proc/PID/stat: the command name (field 2, between the first "("
# and the last ")", which may hold spaces) into SCREEN_STAT_NAME, the state
# (field 3) into SCREEN_STAT_STATE and the start time (field 22, clock ticks
# after boot) into SCREEN_STAT_START, which is empty when the read was cut
# short before it. Fails when nothing up to the name could be read.
screen_read_stat() {
  local stat
  stat=$(cat "$SCREEN_PROC/$1/stat" 2>/dev/null) && [[ $stat == *") "* ]] || return 1
  SCREEN_STAT_NAME=${stat#*(}
  SCREEN_STAT_NAME=${SCREEN_STAT_NAME%)*}
  # Counted from the name's closing ")".
  set -- ${stat##*) }
  SCREEN_STAT_STATE=${1:-}
  SCREEN_STAT_START=""
  [ $# -lt 20 ] || SCREEN_STAT_START=${20}
}

# The process's start time: a process id with another start time is
# another process.
screen_start_time() {
  screen_read_stat "$1" && [ -n "$SCREEN_STAT_START" ] && echo "$SCREEN_STAT_START"
}

screen_process_name() {
  screen_read_stat "$1" && echo "$SCREEN_STAT_NAME"
}

# Whether the process $1, recorded with start time $2 and command name $3
# (not compared when empty), still runs: 0 it does; 1 proven not: no
# process has the id, another one has it (another start time or name), or
# it has ended and only waits to be reaped; 2 cannot tell. A read of
# /proc/PID/stat that fails while /proc/PID is still there proves nothing
# and is tried again, and so is one cut short before the start time; only
# a process that has left /proc counts as gone.
screen_process_is() {
  local pid=$1 start=$2 name=$3 try
  [[ $pid =~ ^[1-9][0-9]*$ ]] || return 1
  for try in 1 2 3 4 5 6 7 8 9 10; do
    if screen_read_stat "$pid" && [ -n "$SCREEN_STAT_START" ]; then
      if { [ -n "$start" ] && [ "$SCREEN_STAT_START" != "$start" ]; } ||
         { [ -n "$name" ] && [ "$SCREEN_STAT_NAME" != "$name" ]; }; then
        return 1
      fi
      # Z, X: ended.
      case $SCREEN_STAT_STATE in Z | X | x) return 1 ;; esac
      return 0
    fi
    [ -e "$SCREEN_PROC/$pid" ] || return 1
    sleep 0.1
  done
  return 2
}

# Starts a helper in a session of its own that ends when this shell does,
# its output in a log file; the process id in SCREEN_LAST. setsid does not
# fork here (a script's background job does not lead a process group), so
# the helper is this shell's own child and the signal follows it.
screen_spawn() {
  local log=$1
  shift
  setsid setpriv --pdeathsig TERM "$@" </dev/null >"$log" 2>&1 &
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

# Starts a server that listens on a port: the port given in the variable
# named $2 or else the first free one from $3. The server is the command
# $5..., in which the word PORT stands for the port; $4 is the folder of its
# log. It counts as started once the process itself listens there and, where
# SCREEN_READY names a command, that succeeds too. Sets SCREEN_PORT.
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
    if screen_wait_for "$SCREEN_LAST" 100 screen_port_owned_by "$SCREEN_LAST" "$port" &&
       { [ -z "${SCREEN_READY:-}" ] || screen_wait_for "$SCREEN_LAST" 100 $SCREEN_READY; }; then
      SCREEN_PORT=$port
      return 0
    fi
    # The port is taken (another program took it meanwhile, or the chosen
    # one was taken), or the server failed.
    screen_stop_one "$SCREEN_LAST"
    if [ -n "$chosen" ]; then
      screen_fail "$name could not listen on port $chosen ($variable):" "$dir/$name.log"
      return 1
    fi
    first=$((port + 1))
  done
  screen_fail "$name found no free port:" "$dir/$name.log"
}

# Writes an X authority file that admits any display number of this machine
# with a fresh random cookie (MIT-MAGIC-COOKIE-1, address family "wild"):
# the server reads it at its start, before its display number is known.
screen_write_cookie() {
  local file=$1 cookie
  cookie=$(od -An -tx1 -N16 /dev/urandom | tr -d ' \n')
  [ ${#cookie} = 32 ] || return 1
  # Family 0xFFFF, an empty address and display number, the protocol name
  # and the 16 bytes, each field after its 16-bit big-endian length.
  # printf is the shell's own: the cookie shows in no process's arguments.
  {
    printf '\377\377\0\0\0\0\0\022MIT-MAGIC-COOKIE-1\0\020'
    printf "$(printf '%s' "$cookie" | sed 's/../\\x&/g')"
  } >"$file"
}

screen_display_ready() {
  [ -n "$(head -n 1 "$SCREEN_DIR/display" 2>/dev/null)" ]
}

screen_start_display() {
  local dir=$1
  SCREEN_DIR=$dir
  # Eight letters and digits (VNC authentication reads eight characters),
  # written obfuscated as Xvnc reads it; the folder is the user's alone.
  SCREEN_PASSWORD=$(head -c 200 /dev/urandom | tr -dc 'A-Za-z0-9' | head -c 8)
  [ ${#SCREEN_PASSWORD} = 8 ] || screen_fail "no password could be made" || return 1
  printf '%s\n' "$SCREEN_PASSWORD" | vncpasswd -f >"$dir/vncpasswd" 2>"$dir/vncpasswd.log" ||
    screen_fail "vncpasswd failed:" "$dir/vncpasswd.log" || return 1
  screen_write_cookie "$dir/xauthority" || screen_fail "no X cookie could be made" || return 1
  # Xvnc chooses a free display number itself and writes it to descriptor 3
  # once it accepts clients.
  SCREEN_READY=screen_display_ready screen_start_server Xvnc QB_RUN_VNC_PORT 5900 "$dir" \
    Xvnc -displayfd 3 -geometry "${QB_RUN_SCREEN:-1280x800}" -depth 24 \
    -rfbport PORT -localhost -SecurityTypes VncAuth -PasswordFile "$dir/vncpasswd" \
    -auth "$dir/xauthority" -desktop Quillbox -nolisten tcp -AlwaysShared \
    -UseBlacklist=0 3>"$dir/display" || return 1
  SCREEN_VNC_PORT=$SCREEN_PORT
  SCREEN_DISPLAY_PID=$SCREEN_LAST
  export DISPLAY=":$(head -n 1 "$dir/display")" XAUTHORITY="$dir/xauthority"
  screen_set_keyboard "$dir"
}

screen_window_manager_runs() {
  # A window manager of today names itself on the root window.
  command -v xprop >/dev/null 2>&1 &&
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'
}

# openbox's configuration for the editor's screen, in place of the user's
# own and the system's: frames, captions, moving and resizing, the window
# menu on the caption, Alt+Tab, and a click on the desktop that lists the
# open windows (the way back to minimised ones). No menu or key starts a
# program, reconfigures openbox or ends it.
screen_write_window_manager_config() {
  local dir=$1 context
  cat >"$dir/openbox-menu.xml" <<'EOF'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_menu xmlns="http://openbox.org/3.4/menu">
</openbox_menu>
EOF
  {
    cat <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
<theme><name>Clearlooks</name><titleLayout>NLIMC</titleLayout></theme>
<desktops><number>1</number><names><name>Windows</name></names></desktops>
<menu><file>$dir/openbox-menu.xml</file><manageDesktops>no</manageDesktops></menu>
<keyboard>
  <keybind key="A-Tab"><action name="NextWindow"/></keybind>
  <keybind key="A-S-Tab"><action name="PreviousWindow"/></keybind>
</keyboard>
<mouse>
<dragThreshold>1</dragThreshold>
<doubleClickTime>500</doubleClickTime>
<context name="Frame">
  <mousebind button="A-Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
  <mousebind button="A-Left" action="Drag"><action name="Move"/></mousebind>
  <mousebind button="A-Right" action="Drag"><action name="Resize"/></mousebind>
</context>
<context name="Titlebar">
  <mousebind button="Left" action="Drag"><action name="Move"/></mousebind>
  <mousebind button="Left" action="DoubleClick"><action name="ToggleMaximize"/></mousebind>
</context>
<context name="Titlebar Top Right Bottom Left TLCorner TRCorner BRCorner BLCorner Icon">
  <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/><action name="Unshade"/></mousebind>
  <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/><action name="ShowMenu"><menu>client-menu</menu></action></mousebind>
</context>
<context name="Icon">
  <mousebind button="Left" action="Click"><action name="ShowMenu"><menu>client-menu</menu></action></mousebind>
</context>
EOF
    for context in Top Left Right Bottom; do
      local edge=${context,,}
      echo "<context name=\"$context\"><mousebind button=\"Left\" action=\"Drag\"><action name=\"Resize\"><edge>$edge</edge></action></mousebind></context>"
    done
    cat <<'EOF'
<context name="TLCorner TRCorner BLCorner BRCorner">
  <mousebind button="Left" action="Drag"><action name="Resize"/></mousebind>
</context>
<context name="Client">
  <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
  <mousebind button="Middle" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
  <mousebind button="Right" action="Press"><action name="Focus"/><action name="Raise"/></mousebind>
</context>
<context name="Iconify Maximize Close">
  <mousebind button="Left" action="Press"><action name="Focus"/><action name="Raise"/><action name="Unshade"/></mousebind>
</context>
<context name="Iconify"><mousebind button="Left" action="Click"><action name="Iconify"/></mousebind></context>
<context name="Maximize"><mousebind button="Left" action="Click"><action name="ToggleMaximize"/></mousebind></context>
<context name="Close"><mousebind button="Left" action="Click"><action name="Close"/></mousebind></context>
<context name="Root">
  <mousebind button="Left" action="Press"><action name="ShowMenu"><menu>client-list-combined-menu</menu></action></mousebind>
  <mousebind button="Middle" action="Press"><action name="ShowMenu"><menu>client-list-combined-menu</menu></action></mousebind>
  <mousebind button="Right" action="Press"><action name="ShowMenu"><menu>client-list-combined-menu</menu></action></mousebind>
</context>
</mouse>
</openbox_config>
EOF
  } >"$dir/openbox-rc.xml"
}

screen_start_window_manager() {
  local dir=$1
  command -v openbox >/dev/null 2>&1 || return 1
  screen_write_window_manager_config "$dir"
  screen_spawn "$dir/openbox.log" openbox --sm-disable --config-file "$dir/openbox-rc.xml"
  screen_wait_for "$SCREEN_LAST" 100 screen_window_manager_runs
}

screen_start_web() {
  local dir=$1 web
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
