#!/bin/bash
# The run command on a machine without a display: scripts/run.sh, started
# with DISPLAY unset, a Wine prefix and documents folder of its own and the
# ports it finds free, prints a browser address that serves noVNC; its VNC
# server shows the sample document in a window framed by the window manager,
# on a screen of the program's own, and takes keys; Ctrl+Q typed through VNC
# ends the editor and with it the run command. A start with --no-document
# shows the welcome window, and Ctrl+C (SIGINT to the command's process
# group, as a terminal sends it) stops it. Each time no process it started
# and no temporary folder is left.
# Independent of the test run's display and Wine prefix.
set -u
bin=$(cd "$1" && pwd)
build=$(dirname "$bin")
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d "${QB_TEST_TMP:-/tmp}/qbe2e.run_command.XXXXXX")
mkdir -p "$work/tmp" "$work/run"
# Every process the run command starts inherits this tag.
tag="qbe2e-run-command-$$"
RUN_PID=""
# Debian's Python, which websockify brings, rather than one of a user's own.
python=/usr/bin/python3
[ -x "$python" ] || python=python3

fail() {
  echo "FAIL (run_command): $*" >&2
  local f
  for f in "$work"/*.out "$work/run/run-wine.log"; do
    [ -e "$f" ] && { echo "--- $f" >&2; tail -n 30 "$f" >&2; }
  done
  exit 1
}

# The process ids that carry the tag.
tagged() {
  local p
  for p in /proc/[0-9]*; do
    { tr '\0' '\n' <"$p/environ" | grep -qx "QB_E2E_RUN_TAG=$tag"; } 2>/dev/null &&
      echo "${p#/proc/}"
  done
  return 0
}

cleanup() {
  local p server
  [ -z "$RUN_PID" ] || kill -TERM -- "-$RUN_PID" 2>/dev/null
  # Whatever a failed run left behind: only processes with this test's tag.
  for p in $(tagged); do kill -KILL "$p" 2>/dev/null; done
  if [ -d "$work/run/wineprefix" ]; then
    server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$work/run/wineprefix"))
    rm -rf /tmp/wine-*/"$server" "/tmp/.wine-$(id -u)/$server"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the run command with these arguments in a process group of its own,
# as a shell starts a command in a terminal. Its output goes to $work/$1.out.
start_run() {
  local name=$1
  shift
  set -m
  env -u DISPLAY -u WINEPREFIX QB_BUILD_DIR="$build" QB_RUN_DIR="$work/run" \
    TMPDIR="$work/tmp" QB_E2E_RUN_TAG="$tag" "$root/scripts/run.sh" "$@" >"$work/$name.out" 2>&1 </dev/null &
  RUN_PID=$!
  set +m
  OUT=$work/$name.out
}

# Waits up to $1 seconds for the command $2... to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    kill -0 "$RUN_PID" 2>/dev/null || return 1
    sleep 0.5
  done
}

# Reads the screen the run command made: DISPLAY, the VNC port and the web
# address from its output.
read_screen() {
  wait_for 240 grep -q '^    http://' "$OUT" || fail "no address printed"
  address=$(grep -o 'http://localhost:[0-9]*/vnc.html[^ ]*' "$OUT" | head -1)
  web_port=$(echo "$address" | sed 's|http://localhost:\([0-9]*\)/.*|\1|')
  vnc_port=$(grep -o 'reaches it at localhost:[0-9]*' "$OUT" | sed 's/.*://')
  screen=$(grep -o 'a screen of its own (:[0-9]*' "$OUT" | sed 's/.*(//')
  [ -n "$web_port" ] && [ -n "$vnc_port" ] && [ -n "$screen" ] || fail "address, port or display not printed"
}

# The X window with exactly this name on the run command's screen.
window_on_screen() {
  DISPLAY=$screen xdotool search --name "^$1\$" 2>/dev/null | head -1
}

has_window() {
  [ -n "$(window_on_screen "$1")" ]
}

# Checks that the run command ended and left nothing: no process, no
# temporary folder, no display, no listening port.
expect_all_stopped() {
  local deadline=$((SECONDS + 40)) left
  while kill -0 "$RUN_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the run command did not end"
    sleep 0.5
  done
  wait "$RUN_PID"
  RUN_STATUS=$?
  RUN_PID=""
  left=$(tagged)
  [ -z "$left" ] || fail "processes left: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done 2>/dev/null)"
  [ -z "$(ls -A "$work/tmp")" ] || fail "temporary files left: $(ls -A "$work/tmp")"
  [ ! -e "$work/run/run.session" ] || fail "run.session left"
  # The display's socket is gone, unless another run took its number since.
  if [ -e "/tmp/.X11-unix/X${screen#:}" ] && ! DISPLAY=$screen xdpyinfo >/dev/null 2>&1; then
    fail "the socket of display $screen is left"
  fi
}

# 1. The sample document, seen and ended through the browser's VNC server.
start_run first
read_screen
page=$(exec 3<>"/dev/tcp/localhost/$web_port" &&
       printf 'GET /vnc.html HTTP/1.0\r\nHost: localhost\r\n\r\n' >&3 && cat <&3)
echo "$page" | head -1 | grep -q ' 200 ' || fail "the address does not serve vnc.html: $(echo "$page" | head -1)"
echo "$page" | grep -q 'noVNC' || fail "the page served is not noVNC"
# The page's connection: websockify hands the browser's WebSocket to the VNC
# server, whose greeting comes back in the first frame.
greeting=$(timeout 10 bash -c '
  exec 3<>"/dev/tcp/localhost/$1" || exit 1
  printf "GET /websockify HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: binary\r\n\r\n" >&3
  while IFS= read -r line <&3; do
    echo "$line"
    case $line in *RFB*) exit 0 ;; esac
  done' _ "$web_port" 2>/dev/null | tr -d '\0\r')
echo "$greeting" | head -1 | grep -q ' 101 ' || fail "no WebSocket at the address: $(echo "$greeting" | head -1)"
echo "$greeting" | grep -q 'RFB 003' || fail "no VNC greeting through the WebSocket"

wait_for 120 has_window 'Welcome.txt - Quillbox' ||
  fail "no window 'Welcome.txt - Quillbox' on $screen"
win=$(window_on_screen 'Welcome.txt - Quillbox')
extents=$(DISPLAY=$screen xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null)
echo "$extents" | grep -Eq '= [0-9]+, [0-9]+, [1-9][0-9]*,' ||
  fail "the window manager gave the window no title bar: $extents"
for font in /usr/share/wine/fonts/*.ttf; do
  [ -e "$work/run/wineprefix/drive_c/windows/Fonts/${font##*/}" ] ||
    fail "Wine's font ${font##*/} is not in the prefix"
done
[ -f "$work/run/documents/Welcome.txt" ] || fail "no documents/Welcome.txt"

# What a browser shows is what the VNC server sends: a picture of the
# screen with the window's contents (not a black one).
sleep 2
"$python" "$root/tests/e2e/vncgrab.py" "$vnc_port" "$work/first.ppm" || fail "the VNC port does not answer"
colours=$(convert "$work/first.ppm" -format '%k' info:)
[ "${colours:-0}" -gt 20 ] || fail "the VNC picture has only ${colours:-0} colours"
if [ -n "${QB_E2E_SHOTS:-}" ]; then
  mkdir -p "$QB_E2E_SHOTS" && convert "$work/first.ppm" "$QB_E2E_SHOTS/run_command.png"
fi
# Ctrl+Q through VNC closes the document, which ends the editor.
"$python" "$root/tests/e2e/vncgrab.py" "$vnc_port" "$work/second.ppm" --key 0xffe3+0x71 --watch 0 ||
  fail "no keys through VNC"
expect_all_stopped
[ "$RUN_STATUS" = 0 ] || fail "the run command ended with $RUN_STATUS"

# 2. No document: the welcome window; Ctrl+C stops everything.
start_run second --no-document
read_screen
wait_for 60 has_window Quillbox || fail "no welcome window 'Quillbox' on $screen"
[ -z "$(window_on_screen 'Welcome.txt - Quillbox')" ] || fail "a document opened"
kill -INT -- "-$RUN_PID"
expect_all_stopped
echo "PASS run_command"
