# Shared by the scenarios of the run command (run_command.sh, run_starts.sh),
# sourced with the bin folder as $1: the run command on a machine without a
# display, with a Wine prefix, documents folder, temporary folder and ports
# of its own, independent of the test run's display and Wine prefix. Every
# process it starts carries the scenario's tag, and whatever is left is
# ended and removed when the scenario exits.
set -u
bin=$(cd "$1" && pwd)
build=$(dirname "$bin")
root=$(cd "$(dirname "$0")/../.." && pwd)
RUN_SCENARIO=$(basename "$0" .sh)
work=$(mktemp -d "${QB_TEST_TMP:-/tmp}/qbe2e.$RUN_SCENARIO.XXXXXX")
mkdir -p "$work/tmp" "$work/run" "$work/bin" "$work/marks"
# Every process the run command starts inherits this tag.
tag="qbe2e-$RUN_SCENARIO-$$"
RUN_PID="" HELPER_PIDS=()
# Debian's Python, which websockify brings, rather than one of a user's own.
python=/usr/bin/python3
[ -x "$python" ] || python=python3
vncgrab() { "$python" "$root/tests/e2e/vncgrab.py" "$@"; }

# The programs openbox's stock menu starts: here they leave a mark.
for program in x-terminal-emulator x-www-browser obconf; do
  printf '#!/bin/sh\ntouch "%s/%s"\n' "$work/marks" "$program" >"$work/bin/$program"
  chmod +x "$work/bin/$program"
done

fail() {
  echo "FAIL ($RUN_SCENARIO): $*" >&2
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
  for p in "${HELPER_PIDS[@]}"; do kill "$p" 2>/dev/null; done
  # Whatever a failed run left behind: only processes with this test's tag.
  for p in $(tagged); do kill -KILL "$p" 2>/dev/null; done
  if [ -d "$work/run/wineprefix" ]; then
    server=$(printf 'server-%x-%x' $(stat -c '%d %i' "$work/run/wineprefix"))
    rm -rf /tmp/wine-*/"$server" "/tmp/.wine-$(id -u)/$server"
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# Starts the run command in folder $2 with the arguments $3... in a process
# group of its own, as a shell starts a command in a terminal, with the
# marking programs first on PATH. Its output goes to $work/$1.out. The
# environment variables in RUN_ENV (an array) come on top; RUN_COMMAND may
# name another path to the run command.
start_run() {
  local name=$1 folder=$2
  shift 2
  set -m
  (cd "$folder" &&
   exec env -u DISPLAY -u WINEPREFIX -u XAUTHORITY PATH="$work/bin:$PATH" QB_BUILD_DIR="$build" \
     QB_RUN_DIR="$work/run" TMPDIR="$work/tmp" QB_E2E_RUN_TAG="$tag" "${RUN_ENV[@]}" \
     "${RUN_COMMAND:-$root/scripts/run.sh}" "$@") >"$work/$name.out" 2>&1 </dev/null &
  RUN_PID=$!
  set +m
  OUT=$work/$name.out
}
RUN_ENV=()

# A line in the test's output: where it is, and when.
step() { echo "[$SECONDS s] $*"; }

# Waits up to $1 seconds for the command $2... to succeed.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@"; do
    [ $SECONDS -lt $deadline ] || return 1
    kill -0 "$RUN_PID" 2>/dev/null || return 1
    sleep 0.3
  done
}

# Reads the screen the run command made from its output: the address, the
# web and VNC ports, the password and DISPLAY; the X cookie from its record.
read_screen() {
  wait_for 240 grep -q '^    http://' "$OUT" || fail "no address printed"
  address=$(sed -n 's/^    \(http:.*\)/\1/p' "$OUT" | head -1)
  web_port=$(echo "$address" | sed -n 's|^http://[^/]*:\([0-9]*\)/vnc.html?.*|\1|p')
  password=$(echo "$address" | sed -n 's|.*#password=\([A-Za-z0-9]*\)$|\1|p')
  vnc_port=$(sed -n 's/.*VNC viewer on this machine: localhost:\([0-9]*\), password .*/\1/p' "$OUT")
  [ "$(sed -n 's/.*VNC viewer on this machine: .*, password \(.*\)/\1/p' "$OUT")" = "$password" ] ||
    fail "the VNC viewer's password is not the address's"
  screen=$(sed -n 's/.*on a screen of its own (\(:[0-9]*\)).*/\1/p' "$OUT" | head -1)
  [ -n "$web_port" ] && [ -n "$vnc_port" ] && [ -n "$screen" ] && [ -n "$password" ] ||
    fail "address, port, password or display not printed"
  cookie=$(sed -n 's/^xauthority=//p' "$work/run/run.session")
}

# A start without a document on a screen of its own, up to its welcome
# window; the private folder its session's record names in run_folder.
start_welcome_session() {
  start_run "$1" "$work" --no-document
  read_screen
  wait_for 60 has_window Quillbox || fail "no welcome window 'Quillbox' on $screen"
  run_folder=$(sed -n 's/^folder=//p' "$work/run/run.session")
  [ -d "$run_folder" ] || fail "the session's record names no folder: $run_folder"
}

# The X window with exactly this name on the run command's screen ($2:
# --onlyvisible to see only shown ones).
window_on_screen() {
  DISPLAY=$screen XAUTHORITY=$cookie xdotool search ${2:-} --name "^$1\$" 2>/dev/null | head -1
}

has_window() {
  [ -n "$(window_on_screen "$1" "${2:-}")" ]
}

no_window() {
  [ -z "$(window_on_screen "$1" "${2:-}")" ]
}

# Waits for a start that hands its file to the running editor ($1, its
# process id) to end, and checks that it succeeded.
expect_handed_over() {
  local deadline=$((SECONDS + 60))
  while kill -0 "$1" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the handing start did not end"
    sleep 0.3
  done
  wait "$1" || fail "the handing start failed"
}

# Checks that the run command ended and left nothing: no process, no
# temporary folder, no display, no listening port.
expect_all_stopped() {
  local deadline=$((SECONDS + 40)) left
  while kill -0 "$RUN_PID" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the run command did not end"
    sleep 0.3
  done
  wait "$RUN_PID"
  RUN_STATUS=$?
  RUN_PID=""
  left=$(tagged)
  [ -z "$left" ] || fail "processes left: $(for p in $left; do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done 2>/dev/null)"
  # The socket folder of the Wine server of a killed run (case 3) stays.
  [ -z "$(ls -A "$work/tmp" | grep -v "^${KILLED_WINE:-/}\$")" ] ||
    fail "temporary files left: $(ls -A "$work/tmp")"
  [ ! -e "$work/run/run.session" ] || fail "run.session left"
  # The display's socket is gone, unless another run took its number since
  # (a server of this run left running is caught above): a socket file that
  # no server listens on is left over.
  local socket="/tmp/.X11-unix/X${screen#:}"
  if [ -e "$socket" ] && ! awk -v s="$socket" '$4 == "00010000" && $NF == s { found = 1 } END { exit !found }' /proc/net/unix; then
    fail "the socket of display $screen is left"
  fi
}
