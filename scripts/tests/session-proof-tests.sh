#!/usr/bin/env bash
# What proves the run command's session over, tried directly as tables:
#  - screen_process_is (scripts/screen.sh) against real processes of this
#    test (running, stopped, a zombie, another process under the recorded
#    id) and, through SCREEN_PROC, against a folder laid out as /proc is,
#    where reading a process's stat fails, for a moment or for good;
#  - what screen_start_time and screen_process_name read for the record;
#  - find_session (scripts/run.sh) on records of each kind: whether the
#    session counts as running (handed to, nothing removed) or over (its
#    record goes), and whether the private folder the record names stays.
# The verdicts of screen_process_is: 0 running, 1 over (proven), 2 cannot
# tell. Its pause between two reads that fail takes no time here.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
. "$root/scripts/run.sh"
unset DISPLAY
work=$(mktemp -d "${TMPDIR:-/tmp}/session-proof-tests.XXXXXX")
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# --- real processes -----------------------------------------------------------

# Field $2 of /proc/PID/stat, counted after the command name as proc(5) says.
stat_field() {
  sed 's/.*) //' "/proc/$1/stat" | cut -d ' ' -f $(($2 - 2))
}

# Waits up to 5 s until the process $1 runs the program named $2 (a job
# started in the background runs this shell at first) and is in state $3.
wait_for() {
  local i
  for ((i = 0; i < 100; i++)); do
    if [ "$(cat "/proc/$1/comm" 2>/dev/null)" = "$2" ] &&
       [ "$(stat_field "$1" 3 2>/dev/null)" = "$3" ]; then
      return 0
    fi
    command sleep 0.05
  done
  echo "process $1 never became $2 in state $3" >&2
  exit 1
}

command sleep 60 &
live=$!
started+=("$live")
command sleep 60 &
stopped=$!
started+=("$stopped")
# A name with spaces and ") " in it (the name of the program started).
ln -s "$(command -v sleep)" "$work/a) b) c"
"$work/a) b) c" 60 &
odd=$!
started+=("$odd")
# A zombie: its parent turns into a program that never reaps it.
bash -c 'command sleep 0.2 & echo $! >"$1"; exec sleep 60' zombie-parent "$work/zombie" &
started+=("$!")
command true &
gone=$!
wait "$gone"
wait_for "$live" sleep S
wait_for "$odd" "a) b) c" S
wait_for "$stopped" sleep S
kill -STOP "$stopped"
wait_for "$stopped" sleep T
for ((i = 0; i < 100; i++)); do
  [ -s "$work/zombie" ] && break
  command sleep 0.05
done
zombie=$(cat "$work/zombie")
wait_for "$zombie" sleep Z
live_start=$(stat_field "$live" 22)
stopped_start=$(stat_field "$stopped" 22)
odd_start=$(stat_field "$odd" 22)
zombie_start=$(stat_field "$zombie" 22)

# --- the table's machinery ----------------------------------------------------

# In place of the pause between two reads: none, and at pause $change_at the
# command $change runs (the stand-in /proc changes meanwhile).
pauses=0 change_at="" change=""
sleep() {
  pauses=$((pauses + 1))
  if [ "$pauses" = "$change_at" ]; then $change; fi
}

failures=0
# The arguments, separated by commas.
joined() {
  [ $# != 0 ] || return 0
  local first=$1
  shift
  printf '%s' "$first" "${@/#/, }"
}
report() {
  local name=$1 problem=$2
  if [ -z "$problem" ]; then
    echo "ok   $name"
  else
    failures=$((failures + 1))
    echo "FAIL $name: $problem"
  fi
}

verdicts=(running over "cannot tell")

# proof <case> <expected verdict> <pid> <recorded start> <recorded name>
#       [<at pause> <command>]
proof() {
  local verdict=0 got
  pauses=0 change_at=${6:-} change=${7:-}
  screen_process_is "$3" "$4" "$5" || verdict=$?
  got=${verdicts[$verdict]:-status $verdict}
  report "proof: $1" "$([ "$got" = "$2" ] || echo "$got (expected $2)")"
}

# reads <case> <pid> <start time read> <name read> (empty: nothing read)
reads() {
  local start name
  start=$(screen_start_time "$2" 2>/dev/null) || true
  name=$(screen_process_name "$2" 2>/dev/null) || true
  if [ "$start|$name" = "$3|$4" ]; then
    report "reads: $1" ""
  else
    report "reads: $1" "read '$start' and '$name', expected '$3' and '$4'"
  fi
}

# judge <case> <expected: running|over> <its folder: kept|removed>
#       <the record's lines, separated by spaces>
# find_session on a record of that session. The record names a fresh
# private folder unless a line of its own names another one.
records=0
judge() {
  local name=$1 expected=$2 folder_after=$3 lines folder problems=()
  read -ra lines <<<"$4"
  records=$((records + 1))
  session_file=$work/run.session
  printf '%s\n' "display=:77" "xauthority=$work/cookie" "address=http://localhost:1/" \
    "folder=$work/quillbox-run.$records" "${lines[@]}" >"$session_file"
  folder=$(sed -n 's/^folder=//p' "$session_file" | tail -n 1)
  mkdir -p "$folder"
  cp "$session_file" "$work/record"
  pauses=0 change_at="" change=""
  find_session
  if [ "$expected" = running ]; then
    [ "${session[*]:-}" = ":77 $work/cookie http://localhost:1/" ] ||
      problems+=("not handed to (${session[*]:-no session})")
    cmp -s "$session_file" "$work/record" || problems+=("its record is gone or changed")
  else
    [ ${#session[@]} = 0 ] || problems+=("taken for a running session")
    [ ! -e "$session_file" ] || problems+=("its record stayed")
  fi
  if [ -d "$folder" ]; then
    [ "$folder_after" = kept ] || problems+=("its folder stayed")
  else
    [ "$folder_after" = removed ] || problems+=("its folder was removed")
  fi
  rm -rf "$session_file" "$folder"
  report "session: $name" "$(joined "${problems[@]}")"
}

# --- the proof against real processes -----------------------------------------

#     case                                          expected       pid        start            name
proof "running: its start time and name"            running        "$live"    "$live_start"    sleep
proof "running, its name not recorded"              running        "$live"    "$live_start"    ""
proof "stopped (SIGSTOP)"                           running        "$stopped" "$stopped_start" sleep
proof "a name with spaces and \") \""               running        "$odd"     "$odd_start"     "a) b) c"
proof "a zombie (ended, not reaped)"                over           "$zombie"  "$zombie_start"  sleep
proof "another process under the id: start time"    over           "$live"    "$((live_start + 1))" sleep
proof "another process under the id: name"          over           "$live"    "$live_start"    Xvnc
proof "no process under the id"                     over           "$gone"    1                sleep
proof "not a process id"                            over           "12a"      1                sleep

#     case                                 pid        start            name
reads "a running process"                  "$live"    "$live_start"    sleep
reads "a name with spaces and \") \""      "$odd"     "$odd_start"     "a) b) c"
reads "no process"                         "$gone"    ""               ""

# --- find_session against real processes -------------------------------------

screen_runs="vnc_pid=$live vnc_start=$live_start vnc_name=sleep"
screen_gone="vnc_pid=$gone vnc_start=1 vnc_name=Xvnc"
maker_gone="run_pid=$gone run_start=1"
maker_runs="run_pid=$odd run_start=$odd_start"

#     case                                             verdict folder  record
judge "its screen runs"                                running kept    "$screen_runs $maker_gone"
judge "its screen stopped"                             running kept    "vnc_pid=$stopped vnc_start=$stopped_start vnc_name=sleep $maker_gone"
judge "its screen a zombie"                            over    removed "vnc_pid=$zombie vnc_start=$zombie_start vnc_name=sleep $maker_gone"
judge "another process under its screen's id"          over    removed "vnc_pid=$live vnc_start=$((live_start + 1)) vnc_name=sleep $maker_gone"
judge "no process under its screen's id"               over    removed "$screen_gone $maker_gone"
judge "its screen gone while its start runs"           over    kept    "$screen_gone $maker_runs"
judge "its screen gone, another process under its start's id" \
                                                       over    removed "$screen_gone run_pid=$live run_start=$((live_start + 1))"
judge "its screen gone, a process under its start's id, no start time recorded" \
                                                       over    kept    "$screen_gone run_pid=$live"
judge "its screen gone, a folder not of a start"       over    kept    "$screen_gone $maker_gone folder=$work/documents"
judge "no screen recorded (not a session)"             over    removed "$maker_gone"
# The screen's start time could not be read when the record was written.
judge "its screen runs, no start time recorded"        running kept    "vnc_pid=$live vnc_start= vnc_name=sleep $maker_gone"
judge "its screen runs, a start time not a number"     running kept    "vnc_pid=$live vnc_start=? vnc_name=sleep $maker_gone"
judge "no start time recorded, no process under the id" \
                                                       over    removed "vnc_pid=$gone vnc_start= vnc_name=sleep $maker_gone"
judge "no start time recorded, another name under the id" \
                                                       over    removed "vnc_pid=$live vnc_start= vnc_name=Xvnc $maker_gone"

# --- reads of /proc that fail -------------------------------------------------

SCREEN_PROC=$work/proc
# fake_process <pid> <name> <state> <start>: its stat as /proc shows it.
fake_process() {
  mkdir -p "$SCREEN_PROC/$1"
  printf '%s (%s) %s%s %s 0 0\n' "$1" "$2" "$3" "$(printf ' 1%.0s' {4..21})" "$4" \
    >"$SCREEN_PROC/$1/stat"
}
# unreadable <pid>: a process whose stat cannot be read.
unreadable() {
  mkdir -p "$SCREEN_PROC/$1"
  rm -f "$SCREEN_PROC/$1/stat"
}
leaves() { rm -rf "${SCREEN_PROC:?}/$1"; }
fake_process 101 Xvnc S 5000
unreadable 102
mkdir -p "$SCREEN_PROC/103"
: >"$SCREEN_PROC/103/stat"
unreadable 104
unreadable 105
unreadable 106
# A read cut short: nothing after the name, or no start time yet.
mkdir -p "$SCREEN_PROC/107" "$SCREEN_PROC/108"
echo '107 (Xvnc) ' >"$SCREEN_PROC/107/stat"
echo '108 (Xvnc) S 1 1 1' >"$SCREEN_PROC/108/stat"

#     case                                                  expected      pid start name  at pause: change
proof "the stand-in for /proc: a running process"            running       101 5000 Xvnc
proof "its stat cannot be read (every try)"                  "cannot tell" 102 5000 Xvnc
proof "its stat reads empty (every try)"                     "cannot tell" 103 5000 Xvnc
proof "its stat cannot be read for half a second"            running       104 5000 Xvnc 5 "fake_process 104 Xvnc S 5000"
proof "its stat cannot be read, then it leaves /proc"        over          105 5000 Xvnc 1 "leaves 105"
proof "its stat cannot be read, then another process's"      over          106 5000 Xvnc 3 "fake_process 106 Xvnc S 6000"
proof "its stat ends after the name (every try)"             "cannot tell" 107 5000 Xvnc
proof "its stat ends before the start time (every try)"      "cannot tell" 108 5000 Xvnc

#     case                            pid  start name
reads "its stat cannot be read"       102  ""   ""
reads "its stat ends after the name"  107  ""   "Xvnc"
reads "its stat ends before the start time" \
                                      108  ""   "Xvnc"

unreadable 201
unreadable 202
fake_process 203 bash S 7000
#     case                                               verdict folder  record
judge "its screen's stat cannot be read"                 running kept    "vnc_pid=201 vnc_start=5000 vnc_name=Xvnc run_pid=203 run_start=7000"
judge "its screen gone, its start's stat cannot be read" over    kept    "vnc_pid=299 vnc_start=5000 vnc_name=Xvnc run_pid=202 run_start=7000"
judge "its screen's stat cannot be read, no start time recorded" \
                                                         running kept    "vnc_pid=201 vnc_start= vnc_name=Xvnc run_pid=299 run_start=7000"

if [ $failures != 0 ]; then
  echo "$failures of the session proof's rules broken"
  exit 1
fi
