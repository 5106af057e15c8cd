# Shared by the whole-program scenarios; sourced with the bin folder as $1.
# The test run (scripts/test.sh) has set WINEPREFIX, DISPLAY and a running
# Wine server. Each scenario gets its own folders and registry key, starts
# its own Quillbox processes and ends only those.
set -u
E2E_BIN=$(cd "$1" && pwd)
E2E_NAME=$(basename "$0" .sh)
E2E_TMP=$(mktemp -d "/tmp/qbe2e.$E2E_NAME.XXXXXX")
export QB_REGISTRY_KEY="Software\\QuillboxE2E\\$E2E_NAME-$$"
E2E_PIDS=()
# A helper on Wine's desktop for the whole scenario: without it Wine ends its
# desktop and service processes whenever no program runs (between two steps)
# and a start that meets them shutting down waits up to 10 s for them.
E2E_HOLD="e2e-$E2E_NAME-$$"
wine "$E2E_BIN/qbdrive.exe" hold "$E2E_HOLD" 600000 >/dev/null 2>&1 </dev/null &
E2E_HOLDER=$!

# Fails the scenario with a message and a list of the windows.
fail() {
  echo "FAIL ($E2E_NAME): $*" >&2
  drive list >&2 || true
  if [ -s "$E2E_TMP/wine.log" ]; then
    echo "--- the end of the programs' output:" >&2
    tail -n 30 "$E2E_TMP/wine.log" >&2
  fi
  shot "FAIL-$E2E_NAME-$$" || true
  exit 1
}

drive() {
  wine "$E2E_BIN/qbdrive.exe" "$@"
}

winpath() {
  winepath -w "$1" 2>/dev/null
}

# The data folders (recent list) of the prefix, emptied before a scenario.
reset_data() {
  local users="$WINEPREFIX/drive_c/users"
  find "$users" -maxdepth 6 -type d -name Quillbox -prune -exec rm -rf {} + 2>/dev/null || true
}

# local_data_dir: the Linux path of the local data folder.
local_data_dir() {
  local d
  d=$(winepath -u "$(wine cmd /c echo %LOCALAPPDATA% 2>/dev/null | tr -d '\r')" 2>/dev/null)
  echo "$d/Quillbox/0.3"
}

# Starts Quillbox.exe (or $QB_PROGRAM) from folder $1 with the remaining
# arguments, in the background.
start_in() {
  local folder=$1
  shift
  (cd "$folder" && exec wine "$E2E_BIN/${QB_PROGRAM:-Quillbox.exe}" "$@") \
    >>"$E2E_TMP/wine.log" 2>&1 &
  E2E_PIDS+=($!)
  LAST_PID=$!
}

wait_title() {
  drive wait "$1" "${2:-20000}" || fail "no window '$1'"
}

wait_gone() {
  drive gone "$1" "${2:-20000}" || fail "window '$1' still there"
}

# Chooses Ignore in the file-changed dialog, waits until it shows as chosen,
# and confirms with OK.
ignore_change() {
  local deadline=$((SECONDS + 10))
  drive choose "Quillbox" 3 || fail "no Ignore choice"
  until [ "$(drive radios "Quillbox" | tr -d '\r')" = "oooX" ]; do
    [ $SECONDS -lt $deadline ] || fail "Ignore is not chosen: $(drive radios Quillbox)"
    sleep 0.2
  done
  drive click "Quillbox" "OK" || fail "no OK in the file-changed dialog"
  wait_gone "Quillbox"
}

# Makes the window with this caption the active one, inside Wine and for X.
focus() {
  local caption=$1 id
  drive activate "$caption" || fail "cannot activate '$caption'"
  id=$(xdotool search --onlyvisible --name "^$(printf '%s' "$caption" | sed 's/[].*^$?[]/\\&/g')\$" | head -1)
  [ -n "$id" ] || fail "xdotool finds no '$caption'"
  xdotool windowfocus --sync "$id" 2>/dev/null || xdotool windowfocus "$id"
  sleep 0.2
}

# Waits up to 5 seconds until the foreground window's caption is $1 (or $2).
expect_foreground() {
  local deadline=$((SECONDS + 5)) now
  while :; do
    now=$(drive foreground | tr -d '\r')
    [ "$now" = "$1" ] || [ "$now" = "${2-$1}" ] && return 0
    [ $SECONDS -lt $deadline ] || fail "the foreground window is '$now', not '$1'"
    sleep 0.2
  done
}

# Waits for a message box with this caption and prints its texts. The
# welcome window may carry the same caption, so the box is told apart by its
# window class.
box_texts() {
  local caption=$1 deadline=$((SECONDS + ${2:-20}))
  until drive list | tr -d '\r' | grep -qF " #32770 \"$caption\""; do
    [ $SECONDS -lt $deadline ] || fail "no message box '$caption'"
    sleep 0.1
  done
  drive texts "$caption"
}

# Waits until no message box with this caption is left.
wait_no_box() {
  local caption=$1 deadline=$((SECONDS + ${2:-20}))
  while drive list | tr -d '\r' | grep -qF " #32770 \"$caption\""; do
    [ $SECONDS -lt $deadline ] || fail "the box '$caption' is still there"
    sleep 0.1
  done
}

# Answers the box that reports a plug-in's error: it must say $2, and the
# plug-in's own window titled $3 must be gone by the time it shows.
answer_fault_box() {
  local caption=$1 text=$2 window=$3
  box_texts "$caption" | tr -d '\r' | grep -qxF "$text" ||
    fail "no word of the plug-in's error in '$caption'"
  drive list | tr -d '\r' | grep -qF "\"$window\"" &&
    fail "the plug-in's window '$window' is still there"
  drive click "$caption" "OK" || fail "no OK in '$caption'"
  wait_no_box "$caption"
}

# Types keys into the window with this caption (xdotool names, e.g. ctrl+s).
keys() {
  local caption=$1
  shift
  local id
  focus "$caption"
  xdotool key --delay 60 "$@"
}

type_text() {
  local caption=$1 text=$2
  focus "$caption"
  xdotool type --delay 60 "$text"
}

# The whole text of the document window with this caption, as Ctrl+A and
# Ctrl+C put it on the clipboard (line ends as "\n", the last one dropped).
# The caret is left at the start, nothing selected.
window_text() {
  keys "$1" ctrl+a ctrl+c ctrl+Home
  sleep 0.3
  drive clipboard | tr -d '\r'
}

# Save As in the document window with this caption onto the Windows path
# $2, answering Yes when the dialog asks whether to replace the file (Wine
# captions that box "Error").
save_as() {
  keys "$1" alt+f a
  wait_title "Save As"
  sleep 0.5
  xdotool type --delay 40 "$2"
  xdotool key Return
  if [ "${3:-}" = replace ]; then
    drive click Error Yes || fail "no question whether to replace $2"
  fi
  wait_gone "Save As"
}

# Waits for the wine process of a start to end; its exit code in EXIT_CODE.
wait_exit() {
  local pid=$1 deadline=$((SECONDS + ${2:-20}))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "process $pid did not end"
    sleep 0.2
  done
  wait "$pid"
  EXIT_CODE=$?
}

expect_file() {
  local file=$1 expected=$2 actual
  actual=$(cat "$file" 2>/dev/null || echo "<missing>")
  [ "$actual" = "$expected" ] || fail "$file holds '$actual', expected '$expected'"
}

# Mounts a file system in memory (tmpfs) of $2 (default 1m; 256k, ...) on
# the folder $1, made if missing; fails where mounting is refused.
# Unmounted by the cleanup.
E2E_MOUNTS=()
mount_tmpfs() {
  mkdir -p "$1"
  mount -t tmpfs -o "size=${2:-1m}" tmpfs "$1" 2>/dev/null || return 1
  E2E_MOUNTS+=("$1")
}

e2e_cleanup() {
  local pid m
  # The programs this scenario started, ended the hard way only if they are
  # still there, before the file systems they may hold files of go.
  drive killapp "Quillbox 0.3" >/dev/null 2>&1 || true
  drive killapp "Quillbox 0.3 Admin" >/dev/null 2>&1 || true
  for m in "${E2E_MOUNTS[@]}"; do
    umount -l "$m" 2>/dev/null || true
  done
  # One that still waits (a box of a failed scenario, an instance that is
  # no longer findable by its title) is ended by its process id.
  local deadline=$((SECONDS + 5))
  for pid in "${E2E_PIDS[@]}"; do
    while kill -0 "$pid" 2>/dev/null && [ $SECONDS -lt $deadline ]; do
      sleep 0.2
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  wine reg delete "HKCU\\$QB_REGISTRY_KEY" /f >/dev/null 2>&1 || true
  wine "$E2E_BIN/qbdrive.exe" release "$E2E_HOLD" >/dev/null 2>&1 || true
  wait "$E2E_HOLDER" 2>/dev/null || true
  chmod -R u+w "$E2E_TMP" 2>/dev/null || true
  rm -rf "$E2E_TMP"
}
trap e2e_cleanup EXIT
reset_data

# The recent-documents list file of this prefix (it may not exist yet).
recent_file() {
  local users="$WINEPREFIX/drive_c/users" f
  f=$(find "$users" -path '*Quillbox/0.3/RecentDocuments.dat' 2>/dev/null | head -1)
  if [ -z "$f" ]; then
    local appdata
    appdata=$(find "$users" -maxdepth 3 -type d -path '*AppData/Local' 2>/dev/null | head -1)
    [ -n "$appdata" ] || fail "no local application data folder in the Wine prefix"
    f="$appdata/Quillbox/0.3/RecentDocuments.dat"
  fi
  echo "$f"
}

# The text of the recent list file without its NUL bytes.
recent_text() {
  tr -d '\0' <"$(recent_file)" 2>/dev/null
}

# A program folder of this scenario's own holding Quillbox.exe, its DLLs and
# the delivered plug-ins in Plug-ins; new plug-ins are found and enabled
# through the scenario's key rather than the defaults. Sets PROGRAM.
program_with_plugins() {
  PROGRAM="$E2E_TMP/program"
  mkdir -p "$PROGRAM/Plug-ins"
  cp "$E2E_BIN"/Quillbox.exe "$E2E_BIN"/*.dll "$PROGRAM/"
  cp "$E2E_BIN"/Plug-ins/*.dll "$PROGRAM/Plug-ins/"
  local value
  for value in PluginsDiscoverNew PluginsEnableNew; do
    wine reg add "HKCU\\$QB_REGISTRY_KEY" /v "$value" /t REG_DWORD /d 1 /f >/dev/null 2>&1 ||
      fail "cannot set $value"
  done
}

# A program folder of this scenario's own (PROGRAM) whose one plug-in is
# the hostile test plug-in of interface 0.3: Plug-ins > Hostile is reached
# with Alt+P, Down, Return. QB_HOSTILE at the start says where it faults.
program_with_hostile() {
  PROGRAM="$E2E_TMP/program"
  mkdir -p "$PROGRAM/Plug-ins"
  cp "$E2E_BIN"/Quillbox.exe "$E2E_BIN"/*.dll "$PROGRAM/"
  cp "$E2E_BIN/../e2e-plugins/hostile03/Hostile.dll" "$PROGRAM/Plug-ins/"
}

# Starts the program of program_with_plugins (or program_with_hostile) on
# the file $2 of folder $1 and waits for its window.
open_with_plugins() {
  local folder=$1 file=$2
  (cd "$folder" && exec wine "$PROGRAM/Quillbox.exe" "$file") >>"$E2E_TMP/wine.log" 2>&1 &
  E2E_PIDS+=($!)
  LAST_PID=$!
  wait_title "$file - Quillbox"
}

# Starts the program of program_with_hostile on the file $2 of folder $1,
# which holds "old", with QB_HOSTILE=$3, types "X" and runs Plug-ins >
# Hostile (the command returns at once).
run_hostile_command() {
  local folder=$1 file=$2
  printf 'old\n' >"$folder/$file"
  export QB_HOSTILE=$3
  open_with_plugins "$folder" "$file"
  unset QB_HOSTILE
  type_text "$file - Quillbox" "X"
  wait_title "$file* - Quillbox"
  keys "$file* - Quillbox" alt+p Down Return
}

# Quits the document window with this caption and waits for the program.
quit_program() {
  keys "$1" ctrl+q
  wait_exit "$LAST_PID"
}

# The caption of the visible top-level window one of whose child texts has a
# line that starts with $1, waited for up to $2 seconds (default 20).
window_with_text() {
  local text=$1 deadline=$((SECONDS + ${2:-20})) caption
  while [ $SECONDS -lt $deadline ]; do
    while IFS= read -r caption; do
      if drive texts "$caption" 2>/dev/null | tr -d '\r' | awk -v t="$text" 'index($0, t) == 1 { found = 1 } END { exit !found }'; then
        echo "$caption"
        return 0
      fi
    done < <(drive list 2>/dev/null | tr -d '\r' | sed -n 's/^[^"]*"\(.*\)"$/\1/p' | sort -u)
    sleep 0.2
  done
  return 1
}

# When QB_E2E_SHOTS names a folder, saves a picture of the screen there as
# $1.png. Under Xvfb a root-window capture shows Wine's menus and message
# boxes black, so each window of the program is captured on its own and laid
# over the picture, the lowest first.
shot() {
  [ -n "${QB_E2E_SHOTS:-}" ] || return 0
  mkdir -p "$QB_E2E_SHOTS"
  local out="$QB_E2E_SHOTS/$1.png" w pos
  sleep 1
  xwd -root -silent -display "$DISPLAY" | convert xwd:- "$out"
  xwininfo -root -tree >"$E2E_TMP/tree.txt"
  for w in $(grep ': ("quillbox' "$E2E_TMP/tree.txt" | awk '{print $1}' | tac); do
    pos=$(grep "^ *$w " "$E2E_TMP/tree.txt" | grep -o '+[0-9]*+[0-9]*$')
    xwd -id "$w" -silent -display "$DISPLAY" 2>/dev/null | convert xwd:- "$E2E_TMP/menu.png" 2>/dev/null &&
      convert "$out" "$E2E_TMP/menu.png" -geometry "$pos" -composite "$out"
  done
}
