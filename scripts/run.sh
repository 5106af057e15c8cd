#!/usr/bin/env bash
# Starts the editor (Quillbox.exe) under Wine on the sample document: installs
# what is missing, builds what running needs and opens Welcome.txt from a
# documents folder of its own in the build folder (build/documents), where
# Save As of a new document proposes to save too. Settings and the recent list
# live in a Wine prefix in the build folder (build/wineprefix), so they last
# from one run to the next; the repository is never written.
#   scripts/run.sh                  the sample document
#   scripts/run.sh FILE             this file instead (a pattern such as
#                                   'notes/*.txt' opens every match)
#   scripts/run.sh --no-document    no document: the welcome window
#   QB_PROGRAM=QuillboxAdmin.exe scripts/run.sh    the administrator build
# Without a display (DISPLAY unset) it starts a screen of its own and prints
# the address that shows it in a browser, password included: the X and VNC
# server Xvnc, the window manager openbox and noVNC served by websockify; all
# of them stop when the editor ends, on Ctrl+C, or when this command is
# killed. While documents have unsaved changes, the first Ctrl+C names them
# and ends nothing; a second one ends everything without saving. A second
# start meanwhile, or one that meets the first while it starts, hands its
# file to the running editor on that screen and says what became of it:
# open, a question waiting in the browser first, or not opened and why (one
# run folder has one session). A file that does not exist, or whose name
# Wine cannot represent, ends a start at once. With a display that has no
# window manager it starts openbox there.
#   QB_RUN_WEB_PORT, QB_RUN_VNC_PORT  the ports (default: the first free ones
#                                     from 6080 and 5900)
#   QB_RUN_SCREEN                     the screen's size (default 1280x800)
#   QB_RUN_WEB_HOST                   where the page is served (default
#                                     localhost; 0.0.0.0 serves every machine
#                                     that reaches this one)
#   QB_RUN_DIR                        the folder of wineprefix and documents
#                                     (default: the build folder)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$root/scripts/screen.sh"

say() { echo "run: $*"; }

# Runs a step with its output appended to a log; when it fails, the end of
# the log is shown and the run ends.
logged() {
  local what=$1 log=$2
  shift 2
  if ! "$@" >>"$log" 2>&1; then
    tail -n 20 "$log" >&2
    echo "run: $what failed (the whole log: $log)" >&2
    exit 1
  fi
}

# --- options ---------------------------------------------------------------

read_options() {
  no_document=0
  files=()
  while [ $# -gt 0 ]; do
    case $1 in
      --no-document) no_document=1 ;;
      -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
      --) shift; files+=("$@"); break ;;
      -*) echo "run: unknown option $1 (files starting with - go after --)" >&2; exit 2 ;;
      *) files+=("$1") ;;
    esac
    shift
  done
  if [ $no_document = 1 ] && [ ${#files[@]} -gt 0 ]; then
    echo "run: --no-document and a file do not go together" >&2
    exit 2
  fi
  if [ ${#files[@]} -gt 1 ]; then
    # The editor opens the first argument of its command line only.
    echo "run: one file per start; start run.sh again for the next one while" \
         "the editor runs, and it opens there too" >&2
    exit 2
  fi
  # Absolute, as the command changes folder and Wine refuses a relative prefix.
  # "--": a name may begin with "-".
  build=$(realpath -m -- "${QB_BUILD_DIR:-$root/build}")
  run_dir=$(realpath -m -- "${QB_RUN_DIR:-$build}")
  program=${QB_PROGRAM:-Quillbox.exe}
  session_file=$run_dir/run.session
  lock_file=$run_dir/run.lock
  wine_log=$run_dir/run-wine.log
  local f
  for f in "${files[@]}"; do
    file_paths+=("$(realpath -m -- "$f")")
  done
}

# --- the file -------------------------------------------------------------------

# Wine reaches a file only by a name Windows can hold: none of \ " * ? < > |
# nor a control character (a line end, a tab) in any part of its path, and
# its bytes must be UTF-8 (Wine shows others as U+FFFD, which names no file).
# Prints what a path holds that no Windows name can, or nothing.
name_problem() {
  local path=$1 c i found=""
  if ! is_utf8 "$path"; then
    echo "bytes that are not UTF-8"
    return 0
  fi
  local LC_ALL=C
  for ((i = 0; i < ${#path}; i++)); do
    c=${path:i:1}
    case $c in
      $'\n') c="a line end" ;;
      $'\t') c="a tab" ;;
      [$'\001'-$'\037']) c="a control character" ;;
      '\' | '"' | '*' | '?' | '<' | '>' | '|') c="'$c'" ;;
      *) continue ;;
    esac
    case ", $found, " in
      *", $c, "*) ;;
      *) found=${found:+$found, }$c ;;
    esac
  done
  printf '%s' "$found"
}

is_utf8() {
  printf '%s' "$1" | iconv -f UTF-8 -t UTF-8 >/dev/null 2>&1
}

# The path for a message: as it is, or quoted as the shell would take it
# when it holds a control character (which would steer the terminal) or
# bytes that are not UTF-8.
shown() {
  if ! is_utf8 "$1"; then
    printf '%q' "$1"
    return 0
  fi
  local LC_ALL=C
  case $1 in
    *[$'\001'-$'\037'$'\177']*) printf '%q' "$1" ;;
    *) printf '%s' "$1" ;;
  esac
}

# The existing paths that answer to $1 when letter case is set aside in
# every part, as Wine (and Windows) take a name whose exact spelling is
# missing; in the array answers. Each part becomes a pattern that bash
# matches without regard to case (nocaseglob applies to parts that hold a
# pattern character: the first letter goes in brackets).
spellings_of() {
  local rest=${1#/} part pattern="" c i first had
  answers=()
  while [ -n "$rest" ]; do
    part=${rest%%/*}
    if [ "$part" = "$rest" ]; then rest=""; else rest=${rest#*/}; fi
    [ -n "$part" ] || continue
    pattern+=/ first=1
    for ((i = 0; i < ${#part}; i++)); do
      c=${part:i:1}
      case $c in
        '*' | '?' | '[' | ']' | '\') pattern+="\\$c" ;;
        [[:alpha:]])
          if [ $first = 1 ]; then pattern+="[$c]" first=0; else pattern+=$c; fi
          ;;
        *) pattern+=$c ;;
      esac
    done
  done
  had=$(shopt -p nullglob nocaseglob dotglob || true)
  shopt -s nullglob nocaseglob dotglob
  local IFS=
  answers=($pattern)
  eval "$had"
}

# A start whose file cannot be opened says so and ends here, before it waits
# for anything: the file does not exist, is no file, cannot be read, or has
# a name Wine cannot represent. A name whose last part holds "*" or "?" and
# names no file is a pattern: it must match a file Wine can open.
check_file() {
  local path=$1 name problem folder pattern match count=0 odd=0 had
  name=$(shown "$1")
  if [ -e "$path" ]; then
    problem=$(name_problem "$path")
    if [ -n "$problem" ]; then
      echo "run: $name cannot be opened: Wine cannot represent its name, which holds" \
           "$problem (no Windows name can); rename it" >&2
      exit 1
    fi
    if [ -d "$path" ]; then
      echo "run: $name is a folder; name a file in it (a pattern such as" \
           "'${name%/}/*.txt' opens every match)" >&2
      exit 1
    fi
    [ -f "$path" ] || { echo "run: $name is not a file (a pipe or a device)" >&2; exit 1; }
    [ -r "$path" ] || { echo "run: $name cannot be read (its permissions)" >&2; exit 1; }
    return 0
  fi
  folder=${path%/*} pattern=${path##*/}
  case $pattern in
    *'*'* | *'?'*)
      problem=$(name_problem "$folder/${pattern//[*?]/}")
      if [ -n "$problem" ]; then
        echo "run: $name cannot be opened: Wine cannot represent a name that holds" \
             "$problem" >&2
        exit 1
      fi
      if [ ! -d "${folder:-/}" ]; then
        echo "run: $name matches nothing: there is no folder $(shown "${folder:-/}")" >&2
        exit 1
      fi
      # As Windows matches: letter case aside, names beginning with "." too.
      had=$(shopt -p nullglob nocaseglob dotglob || true)
      shopt -s nullglob nocaseglob dotglob
      for match in "$folder"/$pattern; do
        [ -f "$match" ] || continue
        if [ -z "$(name_problem "$match")" ]; then
          count=$((count + 1))
        else
          odd=$((odd + 1))
        fi
      done
      eval "$had"
      if [ $count = 0 ]; then
        if [ $odd -gt 0 ]; then
          echo "run: $name matches only files whose names Wine cannot represent" \
               "(each holds one of \\ \" * ? < > | or a control character); rename them" >&2
        else
          echo "run: $name matches no file" >&2
        fi
        exit 1
      fi
      return 0
      ;;
  esac
  # Where the name is spelled otherwise on disk, the editor opens the one
  # file that answers to it; where several do, it names them and opens none.
  spellings_of "$path"
  if [ ${#answers[@]} = 1 ]; then
    check_file "${answers[0]}"
    return 0
  elif [ ${#answers[@]} -gt 1 ]; then
    return 0
  fi
  echo "run: $name does not exist" >&2
  exit 1
}

# The path as the editor gets it. Windows drops a dot or a space at the end
# of a name, so such a path would name another file (t.txt for t.txt.): it
# goes in the \\?\ form, which is taken as spelled.
windows_path() {
  case /$1/ in
    *[.\ ]/*) printf '\\\\?\\Z:%s\n' "${1//\//\\}" ;;
    *) winepath -w "$1" 2>/dev/null ;;
  esac
}

# --- the session of an earlier start ----------------------------------------

# A start without a display meets the editor of an earlier start that still
# runs on a screen of its own: its file goes to that editor. The session's
# record names the VNC server's process (id, start time and command name):
# the session lives while that very process runs. It is over only on proof:
# no process has the id any more, or another one has it (another start time
# or command name), or the server has ended and waits to be reaped. A read
# of /proc that fails for a moment proves nothing (see screen_process_is),
# and a session that cannot be told dead counts as running: nothing of it
# is removed. The record of a session that is over goes, and with it the
# private folder it names, unless the start that made them still runs (it
# removes its folder itself when it ends).
find_session() {
  session=()
  [ -z "${DISPLAY:-}" ] && [ -r "$session_file" ] || return 0
  local key value
  declare -A record=()
  while IFS='=' read -r key value; do
    if [ -n "$key" ]; then record[$key]=$value; fi
  done <"$session_file"
  local pid=${record[vnc_pid]:-} start=${record[vnc_start]:-} state=1
  if [[ $pid =~ ^[0-9]+$ && $start =~ ^[0-9]+$ ]]; then
    screen_process_is "$pid" "$start" "${record[vnc_name]:-}" && state=0 || state=$?
  elif [[ $pid =~ ^[0-9]+$ ]]; then
    # The screen's start time could not be read when the record was
    # written: a process under its id (and name) may be it or another one.
    screen_process_is "$pid" "" "${record[vnc_name]:-}" && state=2 || state=$?
  fi
  if [ $state != 1 ]; then
    session=("${record[display]:-}" "${record[xauthority]:-}" "${record[address]:-}")
    return 0
  fi
  local folder=${record[folder]:-} maker=1
  if [ -n "${record[run_pid]:-}" ]; then
    # A record without the start time of its run command (an older one)
    # cannot tell a reused id: the folder is left then.
    screen_process_is "${record[run_pid]}" "${record[run_start]:-}" "" && maker=0 || maker=$?
  fi
  if [ $maker = 1 ] && [[ $folder == */quillbox-run.* ]] && [ -d "$folder" ]; then
    rm -rf "$folder"
  fi
  rm -f "$session_file"
}

# The record of this start's session, once its screen runs and its editor
# is about to start; the record is this start's own by then.
write_session() {
  local vnc_start vnc_name program_time
  vnc_start=$(screen_start_time "$SCREEN_DISPLAY_PID") || vnc_start=""
  vnc_name=$(screen_process_name "$SCREEN_DISPLAY_PID") || vnc_name=""
  program_time=$(stat -c %Y "$build/bin/$program" 2>/dev/null) || program_time=""
  lock_records || exit 1
  if [ -e "$session_file" ] && ! record_is_mine; then
    unlock_records
    say "another start has taken this folder's record ($session_file) meanwhile: later" \
        "starts will not find this one"
    own_session=0
    return 0
  fi
  write_record running \
    "display=$DISPLAY" \
    "xauthority=$XAUTHORITY" \
    "vnc_pid=$SCREEN_DISPLAY_PID" \
    "vnc_start=$vnc_start" \
    "vnc_name=$vnc_name" \
    "vnc_port=$SCREEN_VNC_PORT" \
    "web_port=$SCREEN_WEB_PORT" \
    "password=$SCREEN_PASSWORD" \
    "address=$address" \
    "folder=$tmp" \
    "program=$program" \
    "program_time=$program_time" || { unlock_records; exit 1; }
  unlock_records
}

# --- one session per run folder -------------------------------------------------

# Starts that meet make one session between them, whatever their timing.
# The record is read and written only under a lock (flock on run.lock beside
# it), each time for a moment in which nothing is started that could outlive
# it, and it is always written under a name of its own and moved into
# place. A start without a display that finds no session takes the record
# at once (state=starting, with its process id and start time): it owns it
# from then on. Another start that finds it waits until the record names a
# running session (state=running, written once the screen runs and the
# editor is about to start) and hands its file over; the editor may still
# be starting then, and the hand-off waits for it. When its editor has
# ended the owner marks the record "ending", closes the screen and removes
# the record; a start that comes meanwhile waits for that and starts
# afresh. Nobody else removes or rewrites a record whose owner runs or
# cannot be told ended; the record of an owner proven gone is removed by the
# next start, with the private folder it names. A record of a running
# session is judged by find_session.

lock_records() {
  if ! exec {lock_fd}>>"$lock_file"; then
    echo "run: the lock $lock_file cannot be opened" >&2
    lock_fd=""
    return 1
  fi
  if ! flock -w 60 "$lock_fd"; then
    unlock_records
    echo "run: the lock $lock_file stayed taken for a minute (see: fuser $lock_file)" >&2
    return 1
  fi
}

unlock_records() {
  if [ -n "$lock_fd" ]; then
    exec {lock_fd}>&-
    lock_fd=""
  fi
}

# A value of the record; empty when it has none.
record_value() {
  sed -n "s/^$1=//p" "$session_file" 2>/dev/null | head -n 1
}

record_is_mine() {
  [ -r "$session_file" ] && [ "$(record_value run_pid)" = $$ ] &&
    [ "$(record_value run_start)" = "$run_start" ]
}

# Writes this start's record in state $1 with the lines $2...
write_record() {
  local state=$1 new line
  shift
  new=$(mktemp "$session_file.XXXXXX") || return 1
  {
    echo "state=$state"
    echo "run_pid=$$"
    echo "run_start=$run_start"
    for line in "$@"; do
      echo "$line"
    done
  } >"$new" && mv -f "$new" "$session_file" || { rm -f "$new"; return 1; }
}

# Marks this start's record "ending" while it still owns it.
mark_ending() {
  local lines
  lock_records || return 0
  if record_is_mine; then
    mapfile -t lines < <(grep -v '^\(state\|run_pid\|run_start\)=' "$session_file")
    write_record ending "${lines[@]}" || true
  fi
  unlock_records
}

remove_own_record() {
  lock_records || return 0
  if record_is_mine; then rm -f "$session_file"; fi
  unlock_records
}

# Under the lock: what this start does. claim is "make" (the record is this
# start's now), "join" (session names a running one, joined_vnc its
# screen's server) or "wait" (owner, a start that runs, is starting or
# ending its session: owner_state).
claim_session() {
  local state alive folder
  claim=make
  if [ -e "$session_file" ]; then
    state=$(record_value state)
    case $state in
      starting | ending)
        owner=$(record_value run_pid) owner_state=$state alive=1
        if [[ $owner =~ ^[1-9][0-9]*$ ]]; then
          screen_process_is "$owner" "$(record_value run_start)" "" && alive=0 || alive=$?
        fi
        if [ $alive != 1 ]; then
          claim=wait
          return 0
        fi
        # Its start is gone, and with it everything that start began.
        folder=$(record_value folder)
        if [[ $folder == */quillbox-run.* ]] && [ -d "$folder" ]; then
          rm -rf "$folder"
        fi
        rm -f "$session_file"
        ;;
      *)
        find_session
        if [ ${#session[@]} -gt 0 ]; then
          claim=join
          joined_vnc=$(record_value vnc_pid)
          joined_program=$(record_value program)
          joined_time=$(record_value program_time)
          return 0
        fi
        ;;
    esac
  fi
  if ! write_record starting "program=$program"; then
    echo "run: the record $session_file cannot be written" >&2
    exit 1
  fi
  own_session=1
}

# Joins the session of the run folder, makes it, or waits for the start
# that makes or ends it.
join_session() {
  session=()
  [ -z "${DISPLAY:-}" ] || return 0
  mkdir -p "$run_dir"
  local told=""
  while :; do
    lock_records || exit 1
    claim_session
    unlock_records
    [ "$claim" = wait ] || break
    if [ "$told" != "$owner_state $owner" ]; then
      told="$owner_state $owner"
      if [ "$owner_state" = starting ]; then
        say "another start (process $owner) is starting Quillbox here; waiting for it"
      else
        say "the Quillbox that ran here (process $owner) is ending; waiting for it to close"
      fi
    fi
    sleep 0.2
  done
  if [ "$claim" = join ] && [ -n "$joined_program" ] && [ "$joined_program" != "$program" ]; then
    echo "run: $joined_program runs at ${session[2]}; $program cannot start beside it on" \
         "that screen: end it first (Ctrl+C in its terminal)" >&2
    exit 1
  fi
}

# Whether the session joined is still the record's running one.
joined_session_runs() {
  local state
  state=$(record_value state)
  [ "$state" != starting ] && [ "$state" != ending ] && [ "$(record_value vnc_pid)" = "$joined_vnc" ]
}

# --- build --------------------------------------------------------------------

# What is missing: the build and Wine; without a display a screen of one's
# own; on a display without a window manager, openbox. Then the build.
build_editor() {
  # A start that hands its file to a running editor needs nothing built or
  # installed: the editor that takes the file is the one built before.
  if [ ${#session[@]} -gt 0 ] && [ -e "$build/bin/$program" ] &&
     [ -e "$build/bin/qbhandoff.exe" ]; then
    return 0
  fi
  "$root/scripts/install-deps.sh"
  if [ -z "${DISPLAY:-}" ] && [ ${#session[@]} = 0 ]; then
    "$root/scripts/install-deps.sh" --screen
  elif [ -n "${DISPLAY:-}" ] && ! screen_window_manager_runs; then
    "$root/scripts/install-deps.sh" --window-manager ||
      say "openbox is not installed: windows will have no frames"
  fi
  if [ -n "${DISPLAY:-}" ] && command -v xprop >/dev/null 2>&1 && ! xprop -root >/dev/null 2>&1; then
    echo "run: the display $DISPLAY cannot be reached (without DISPLAY, Quillbox" \
         "shows in a browser instead)" >&2
    exit 1
  fi

  # qbunsaved names the documents with unsaved changes at Ctrl+C; qbhandoff
  # hands a later start's file over.
  local targets=(Quillbox QuillboxAdmin Inkwell Framework Charback Compatibility Reflow Linesift
                 qbunsaved qbhandoff)
  mkdir -p "$build" "$run_dir"
  if [ -e "$build/bin/$program" ]; then
    say "bringing the build up to date (log: $build/run-build.log)"
  else
    say "building the editor, its two DLLs and the four plug-ins into $build" \
        "(the first time: about a minute; log: $build/run-build.log)"
  fi
  if ! QB_BUILD_DIR=$build "$root/scripts/build.sh" --target "${targets[@]}" >"$build/run-build.log" 2>&1; then
    tail -n 30 "$build/run-build.log" >&2
    echo "run: the build failed (the whole log: $build/run-build.log)" >&2
    exit 1
  fi
}

# --- screen -------------------------------------------------------------------

# The address a browser opens: the page on this machine, or with
# QB_RUN_WEB_HOST serving other machines, an address they can reach. The
# password goes after "#", which the browser keeps to itself.
web_address() {
  local host=${QB_RUN_WEB_HOST:-localhost}
  case $host in
    localhost | 127.* | ::1) host=localhost ;;
    0.0.0.0 | :: | '*' | '')
      local a
      host=""
      for a in $(hostname -I 2>/dev/null); do
        case $a in
          *:*) ;;
          *) host=$a; break ;;
        esac
      done
      [ -n "$host" ] || host=$(hostname -f 2>/dev/null || hostname)
      ;;
  esac
  case $host in *:*) host="[$host]" ;; esac
  echo "http://$host:$SCREEN_WEB_PORT/vnc.html?autoconnect=true&resize=scale#password=$SCREEN_PASSWORD"
}

start_screen() {
  managed=Y
  if [ ${#session[@]} -gt 0 ]; then
    if [ ! -r "${session[1]}" ]; then
      echo "run: Quillbox runs at ${session[2]}, but the cookie that opens its screen" \
           "(${session[1]}) is gone: no file can be handed to it; end it (Ctrl+C in its" \
           "terminal) and start again" >&2
      exit 1
    fi
    export DISPLAY=${session[0]} XAUTHORITY=${session[1]}
  elif [ -z "${DISPLAY:-}" ]; then
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-run.XXXXXX")
    say "no display here: starting a screen of its own (Xvnc, openbox, noVNC)"
    # The password, the cookie and the logs are the user's alone.
    local mask
    mask=$(umask)
    umask 077
    own_screen=1
    screen_start_display "$tmp" || exit 1
    screen_start_window_manager "$tmp" || screen_fail "openbox did not start:" "$tmp/openbox.log" || exit 1
    screen_start_web "$tmp" || exit 1
    umask "$mask"
    address=$(web_address)
  elif ! screen_window_manager_runs; then
    tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-run.XXXXXX")
    if screen_start_window_manager "$tmp"; then
      say "no window manager ran on $DISPLAY: openbox frames the windows until Quillbox ends"
    else
      managed=N
      say "no window manager on $DISPLAY: Quillbox's windows have no frames, so no" \
          "captions (no \"*\" for unsaved changes), and they can be neither moved nor" \
          "switched with the mouse; start one (for example openbox) to get them"
    fi
  fi
}

show_address() {
  # The warning comes first, where it is read before the address is used.
  case $address in
    http://localhost:*) ;;
    *) say "whoever has this address has the editor, with your rights on this machine; the" \
           "connection is not encrypted" ;;
  esac
  say "Quillbox shows on a screen of its own ($DISPLAY); open this address in a browser:"
  echo
  echo "    $address"
  echo
  say "a VNC viewer on this machine: localhost:$SCREEN_VNC_PORT, password $SCREEN_PASSWORD"
}

# --- prefix -------------------------------------------------------------------

prepare_prefix() {
  export WINEPREFIX="$run_dir/wineprefix" WINEDEBUG=-all
  prefix_set=1
  # No Mono or Gecko installer dialogs, and no crash debugger.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
  # Appended to: a second start writes beside the first; a large log starts anew.
  if [ "$(stat -c %s "$wine_log" 2>/dev/null || echo 0)" -gt 1000000 ]; then
    : >"$wine_log"
  fi
  # The registry files appear only when the Wine server writes them, so a
  # finished prefix is marked.
  # The prefix (settings, the recent list) and the documents are the user's
  # alone, also where an earlier start made them open to others.
  documents=$run_dir/documents
  mkdir -p -m 700 "$WINEPREFIX" "$documents"
  chmod go= "$WINEPREFIX" "$documents"
  if [ ! -e "$WINEPREFIX/.quillbox-prefix" ]; then
    say "making the Wine prefix $WINEPREFIX (once, a few seconds)"
    logged "making the Wine prefix" "$wine_log" wineboot -i
    touch "$WINEPREFIX/.quillbox-prefix"
  fi
  # Wine's own fonts (Marlett draws the caption buttons, Tahoma the dialogs):
  # this Wine does not look for them where Debian installs them.
  local font
  if [ -d /usr/share/wine/fonts ]; then
    for font in /usr/share/wine/fonts/*.ttf; do
      [ -e "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" ] ||
        cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
    done
  fi
  # Windows are handed to the window manager where one runs; without one Wine
  # would wait two seconds at every hide and destroy of a shown window.
  if [ "$(cat "$WINEPREFIX/.quillbox-managed" 2>/dev/null)" != "$managed" ]; then
    logged "setting Wine's window management" "$wine_log" \
      wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$managed" /f
    echo "$managed" >"$WINEPREFIX/.quillbox-managed"
  fi

  if [ ! -e "$documents/Welcome.txt" ]; then
    cp "$root/app/sample/Welcome.txt" "$documents/Welcome.txt"
  fi
  if [ $no_document = 0 ] && [ ${#file_paths[@]} -eq 0 ]; then
    file_paths=("$documents/Welcome.txt")
  fi
  args=()
  local f
  for f in "${file_paths[@]}"; do
    args+=("$(windows_path "$f")")
  done
}

# --- Ctrl+C -------------------------------------------------------------------

# Ctrl+C while the editor runs throws nothing away unasked. The first one
# asks the screen which documents have unsaved changes (a document window's
# caption is then "NAME* - Quillbox"): with none, everything ends at once;
# with some, the terminal names them, nothing ends, and a second Ctrl+C ends
# everything without saving. A Ctrl+C that comes while the screen is asked
# belongs to the first. Once every document is saved after the question,
# the question is forgotten and the next Ctrl+C is a first one again.
#
# The trap only notes the Ctrl+C: the loop that waits for the editor answers
# it, so that no answer is cut short by the next Ctrl+C. The editor and the
# commands that ask the screen run in the background, where the terminal's
# Ctrl+C does not reach them. On a display of the user's own, Quillbox
# windows of other starts count too: asking once too often loses nothing.
# The answers go through this start's private folder, which on a screen of
# its own also holds the screen's cookie: should something else remove it,
# the first Ctrl+C says so (once) instead of naming documents, and a second
# one ends everything without saving.

on_interrupt() {
  # Before the editor runs, once the question was put, and in a start that
  # hands its file to the editor of another, it ends at once.
  if [ -z "$editor" ] || [ $asked = 1 ] || [ ${#session[@]} -gt 0 ]; then
    exit 130
  fi
  interrupted=1
}

# Lines as a terminal shows them: what would steer it (control characters)
# and the invisible marks that turn the direction of what follows, as
# escapes ("\x1B", "\u202E"), as qbunsaved writes names.
terminal_text() {
  perl -pe 's/([\x00-\x09\x0b-\x1f\x7f])/sprintf("\\x%02X", ord $1)/ge;
            s/\xc2([\x80-\x9f])/sprintf("\\x%02X", ord $1)/ge;
            s/\xd8\x9c/\\u061C/g;
            s/\xe2\x80([\x8e\x8f\xaa-\xae])/sprintf("\\u20%02X", ord($1) - 0x80)/ge;
            s/\xe2\x81([\xa6-\xa9])/sprintf("\\u20%02X", ord($1) - 0x40)/ge'
}

# The names of the documents with unsaved changes on $DISPLAY, one a line,
# with the characters that would steer a terminal escaped. Fails when the
# display does not answer. The windows are found through X by their
# captions ("NAME* - Quillbox"), which are 8-bit text: a name outside code
# page 1252 shows there as "??.txt". So the editor's windows are asked for
# their names as the user wrote them (qbunsaved, inside Wine, in UTF-8 by X
# window); a window without an answer (one of another Wine prefix on a
# display of the user's own, or a busy one) is named by its caption. With
# "captions" the captions alone name them (enough to tell whether any is
# left, without a Wine process every time).
unsaved_documents() {
  local how=${1:-names} ids id name suffix xid written
  # A search that finds nothing and one that cannot ask fail alike.
  timeout 5 xdotool getdisplaygeometry >/dev/null 2>&1 || return 1
  ids=$(timeout 5 xdotool search --name '\* - (Admin )?Quillbox$' 2>/dev/null) || [ $? = 1 ] || return 1
  [ -n "$ids" ] || return 0
  declare -A names=()
  if [ "$how" = names ]; then
    while IFS=$'\t' read -r xid written; do
      if [[ $xid =~ ^[1-9][0-9]*$ ]] && [ -n "$written" ]; then names[$xid]=$written; fi
    done < <(timeout 10 wine "$build/bin/qbunsaved.exe" 2>/dev/null | tr -d '\r')
  fi
  for id in $ids; do
    if [ -n "${names[$id]:-}" ]; then
      printf '%s\n' "${names[$id]}"
      continue
    fi
    # A window closed meanwhile has no name.
    name=$(timeout 5 xdotool getwindowname "$id" 2>/dev/null) || continue
    for suffix in '* - Quillbox' '* - Admin Quillbox'; do
      if [[ $name == *"$suffix" ]]; then
        printf '%s\n' "${name%"$suffix"}"
        break
      fi
    done
  done | terminal_text
}

# Asks the screen in the background through $tmp/unsaved; the names, one a
# line, in $unsaved. A Ctrl+C meanwhile is part of the question being
# answered. Fails when the screen does not answer or the folder is gone: a
# missing answer never reads as "nothing unsaved". $1 as unsaved_documents.
ask_screen() {
  local status
  unsaved=""
  [ -d "$tmp" ] || return 1
  # Should the folder go meanwhile, the redirection fails in silence too.
  { unsaved_documents "${1:-names}" >"$tmp/unsaved"; } 2>/dev/null &
  asker=$!
  while :; do
    status=0
    wait "$asker" || status=$?
    if [ $interrupted = 0 ]; then
      asker=""
      [ $status = 0 ] || return $status
      unsaved=$(cat "$tmp/unsaved" 2>/dev/null) || return 1
      return 0
    fi
    interrupted=0
  done
}

answer_interrupt() {
  local name
  if [ ! -d "$tmp" ]; then
    say "this start's private folder $tmp is gone (removed by something else), and with" \
        "it the way to ask the screen which documents have unsaved changes; press Ctrl+C" \
        "again to end Quillbox without saving them"
  elif ! ask_screen; then
    say "the screen does not say which documents have unsaved changes; press Ctrl+C" \
        "again to end Quillbox without saving them"
  elif [ -z "$unsaved" ]; then
    exit 130
  else
    say "these documents have unsaved changes:"
    while IFS= read -r name; do
      say "    $name"
    done <<<"$unsaved"
    if [ -n "$address" ]; then
      say "save them in the browser, or press Ctrl+C again to end Quillbox without saving"
    else
      say "save them in Quillbox, or press Ctrl+C again to end it without saving"
    fi
  fi
  asked=1
}

# Once the question was put: whether everything is saved by now.
forget_question_when_saved() {
  if ask_screen captions && [ -z "$unsaved" ]; then
    asked=0
    say "every document is saved now"
  fi
}

# Waits for the editor to end, answering Ctrl+C meanwhile and, once the
# question was put, looking every two seconds whether everything was saved.
# Returns the editor's exit status.
wait_for_editor() {
  local status ended
  while :; do
    # Also a Ctrl+C that came after the last wait, before this one.
    if [ $interrupted = 1 ]; then
      interrupted=0
      answer_interrupt
    fi
    status=0 ended="" sleeper=""
    if [ $asked = 1 ]; then
      sleep 2 &
      sleeper=$!
      wait -n -p ended "$editor" "$sleeper" || status=$?
    else
      wait -n -p ended "$editor" || status=$?
    fi
    # Interrupted by a trap, wait leaves no process id.
    ended=${ended:-}
    if [ -n "$sleeper" ] && [ "$ended" != "$sleeper" ]; then
      kill "$sleeper" 2>/dev/null || true
    fi
    sleeper=""
    if [ "$ended" = "$editor" ]; then
      return $status
    elif [ $interrupted = 0 ] && [ $asked = 1 ]; then
      forget_question_when_saved
    fi
  done
}

# --- start --------------------------------------------------------------------

start_editor() {
  local what="its start without a document"
  [ ${#file_paths[@]} = 0 ] || what=$(shown "${file_paths[0]}")
  cd "$documents"
  # A private folder for the answers to Ctrl+C, also beside a screen of the
  # user's own.
  [ -n "$tmp" ] || tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-run.XXXXXX")
  if [ ${#session[@]} -gt 0 ]; then
    hand_over "$what"
  fi
  if [ -n "$address" ]; then
    write_session
    show_address
  fi
  say "starting $program (Wine's messages: $wine_log)"
  # In the background, so that Ctrl+C reaches this script at once.
  wine "$build/bin/$program" "${args[@]}" >>"$wine_log" 2>&1 &
  editor=$!
  local status=0
  wait_for_editor || status=$?
  editor=""
  if [ $status != 0 ]; then
    tail -n 20 "$wine_log" >&2
    echo "run: $program ended with exit code $status" >&2
  fi
  exit $status
}

# --- hand-off -------------------------------------------------------------------

# Whether the running editor is older than what a build would make now:
# its program was built again since its session started, or a source
# (tests and benchmarks aside) changed after its record was written, which
# its start did once the build was up to date.
sources_changed() {
  local exe=$build/bin/$program
  [ -n "$joined_time" ] && [ -e "$exe" ] || return 1
  [ "$(stat -c %Y "$exe")" = "$joined_time" ] || return 0
  [ -n "$(find "$root/app" "$root/base" "$root/editor-control" "$root/framework" \
            "$root/plugin-host" "$root/plugin-sdk" "$root/plugins" "$root/cmake" \
            "$root/CMakeLists.txt" \( -name tests -o -name bench \) -prune -o \
            -newer "$session_file" -print -quit 2>/dev/null)" ]
}

# The editor's session ended while this start handed its file over: the
# start begins again from the start (a few times at most), and waits for
# the ending session or makes a new one.
start_again() {
  [ "${QB_RUN_AGAIN:-0}" -lt 3 ] || return 1
  say "the Quillbox at ${session[2]} ended meanwhile: starting again"
  if [ -n "$editor" ]; then
    kill "$editor" 2>/dev/null || true
    wait "$editor" 2>/dev/null || true
  fi
  rm -rf "$tmp"
  trap - EXIT INT TERM HUP
  cd "$start_folder"
  QB_RUN_AGAIN=$((${QB_RUN_AGAIN:-0} + 1)) exec "$0" "${run_arguments[@]}"
}

# Hands the file to the running editor through qbhandoff (inside Wine),
# which waits for the editor should it still be starting and says what
# became of the file; the terminal tells each answer as it comes, and
# claims nothing that did not happen. Ends the start.
hand_over() {
  local what=$1 options=() lines=() line done=0 n=0 questioned=0 reached=0 complete ended
  say "Quillbox already runs at ${session[2]}: handing $what to it"
  if sources_changed; then
    say "the sources changed since the running Quillbox was built: this goes to that" \
        "older build; for the new one end it (Ctrl+C in its terminal) and start again"
  fi
  [ "$program" != QuillboxAdmin.exe ] || options+=(--admin)
  : >"$tmp/handoff"
  wine "$build/bin/qbhandoff.exe" "${options[@]}" "${args[@]}" >"$tmp/handoff" 2>>"$wine_log" &
  editor=$!
  while [ $done = 0 ]; do
    ended=0
    kill -0 "$editor" 2>/dev/null || ended=1
    mapfile -t lines <"$tmp/handoff"
    # A line counts once its end is written.
    complete=${#lines[@]}
    if [ $ended = 0 ] && [ $complete -gt 0 ] && [ -n "$(tail -c 1 "$tmp/handoff")" ]; then
      complete=$((complete - 1))
    fi
    for ((; n < complete; n++)); do
      line=${lines[n]%$'\r'}
      case $line in
        handing) reached=1 ;;
        waiting)
          questioned=1
          say "Quillbox asks something in the browser before it opens $what: answer it" \
              "there (this start waits for it; Ctrl+C here ends this start alone)"
          ;;
        opened) say "handed over: $what is open in the running Quillbox"; done=1 ;;
        shown) say "handed over: the running Quillbox shows its welcome window"; done=1 ;;
        admin) say "handed over: the administrator build has $what"; done=1 ;;
        served)
          say "handed over to the running Quillbox, an older build, which does not say" \
              "whether it opened $what"
          done=1
          ;;
        failed$'\t'*)
          line=${line#*$'\t'}
          if [ -n "${line%%$'\t'*}" ] && [[ ${what##*/} == *[*?]* ]]; then
            echo "run: Quillbox could not open ${line%%$'\t'*}, which $what matches:" \
                 "${line#*$'\t'} (the other matches open once its box in the browser is" \
                 "answered)" >&2
          else
            echo "run: Quillbox could not open $what: ${line#*$'\t'}" >&2
          fi
          done=2
          ;;
        not-opened)
          if [ $questioned = 1 ]; then
            echo "run: Quillbox did not open $what (so the question in the browser was answered)" >&2
          else
            echo "run: Quillbox did not open $what" >&2
          fi
          done=2
          ;;
        ended) echo "run: Quillbox ended before it opened $what" >&2; done=2 ;;
        none)
          joined_session_runs || start_again || true
          echo "run: no Quillbox answered on the screen at ${session[2]}" >&2
          done=2
          ;;
        *) echo "run: the running Quillbox did not take $what (Wine's messages: $wine_log)" >&2
           done=2 ;;
      esac
      [ $done = 0 ] || break
    done
    if [ $done = 0 ] && [ $ended = 1 ]; then
      # Ended without an answer: the session's end ends Wine's programs.
      if [ $reached = 1 ] && ! joined_session_runs; then
        echo "run: Quillbox ended before it opened $what" >&2
      else
        echo "run: the hand-off ended without an answer (Wine's messages: $wine_log)" >&2
      fi
      done=2
    fi
    if [ $done = 0 ]; then
      # The session may end before its editor is reached (the editor that
      # ends after it was reached says so itself).
      [ $reached = 1 ] || joined_session_runs || start_again || true
      sleep 0.1
    fi
  done
  wait "$editor" 2>/dev/null || true
  editor=""
  exit $((done - 1))
}

# --- end ----------------------------------------------------------------------

# The Wine server keeps its socket in a folder named after the prefix's
# device and inode, inside a folder of its own in the temporary folder;
# nothing removes them when the server ends.
remove_server_folder() {
  local name d
  name=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX")) || return 0
  for d in "${TMPDIR:-/tmp}"/wine-*/"$name" "/tmp/.wine-$(id -u)/$name"; do
    [ -d "$d" ] || continue
    rm -rf "$d"
    rmdir "$(dirname "$d")" 2>/dev/null || true
  done
}

finish() {
  trap - EXIT INT TERM HUP
  unlock_records
  # A start that comes from now on waits until everything has ended; one
  # that hands its file over meanwhile learns that the editor ended.
  if [ $own_session = 1 ]; then
    mark_ending
  fi
  # What answers Ctrl+C: none of it outlives the command.
  local helper
  for helper in $asker $sleeper; do
    kill "$helper" 2>/dev/null || true
  done
  if [ -n "$editor" ] && kill -0 "$editor" 2>/dev/null; then
    # Stopped from outside (Ctrl+C without unsaved changes or a second one
    # after the question, or a kill): the editor and whatever Wine still
    # runs in this prefix end with it; unsaved text is lost.
    kill "$editor" 2>/dev/null || true
    # A start that hands its file over ends itself alone: the editor it
    # hands to, and Wine's processes, are another start's.
    if [ ${#session[@]} = 0 ]; then
      wineserver -k >/dev/null 2>&1 || true
    fi
    wait "$editor" 2>/dev/null || true
  fi
  # The screen goes first: Wine's own processes (its desktop among them)
  # would stay on it for up to ten seconds after the last program; without
  # it they end at once. Then the Wine server ends, and its socket folder
  # goes with it.
  screen_stop
  if [ $own_screen = 1 ] && [ $prefix_set = 1 ]; then
    say "Quillbox ended; the screen is closed, Wine's own processes end (a few seconds)"
    if timeout 15 wineserver -w >/dev/null 2>&1; then
      remove_server_folder
    fi
  fi
  # The record goes while it is still this start's own: a start that
  # found this session over meanwhile (its screen ended while this start
  # ran) may have written its own.
  if [ $own_session = 1 ]; then
    remove_own_record
  fi
  [ -z "$tmp" ] || rm -rf "$tmp"
}

main() {
  file_paths=()
  tmp="" editor="" own_session=0 own_screen=0 prefix_set=0 address="" interrupted=0 asked=0
  asker="" sleeper="" unsaved="" lock_fd="" joined_vnc="" joined_program="" joined_time=""
  session=() claim="" owner="" owner_state=""
  run_arguments=("$@") start_folder=$PWD
  run_start=$(screen_start_time $$) || run_start=""
  read_options "$@"
  local f
  for f in "${file_paths[@]}"; do
    check_file "$f"
  done
  # From here on the session's record may be this start's: it is handed
  # back however the start ends.
  trap finish EXIT
  trap on_interrupt INT
  trap 'exit 143' TERM
  trap 'exit 129' HUP
  join_session
  build_editor
  start_screen
  prepare_prefix
  start_editor
}

# Sourced (by its tests), it defines its functions and starts nothing.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  main "$@"
fi
