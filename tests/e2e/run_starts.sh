#!/bin/bash
# Starts of the run command that meet, and what a start that hands its file
# over tells its terminal; on a machine without a display, with a run
# folder of its own (run_lib.sh).
#  1. Two starts at once without a session (one without a document, one
#     with a file): one screen, the file open in it, the record naming the
#     start that made it, and no "Quillbox ended" from the other.
#  2. A first start of a name beginning with "-" (after "--") and, 2 s
#     later while it still starts, a start with a file: the same; then a
#     hand-off of another name beginning with "-".
#  3. Three starts with files at once: each hands over. A name that ends in
#     a dot opens as itself, not as the name without the dot beside it; a
#     name typed in another letter case opens the one file that answers.
#  4. Files that cannot be opened (missing, names Wine cannot represent, a
#     folder, a pipe, patterns that match nothing Wine can open) end their
#     start within seconds with a non-zero status and a message naming the
#     cause, and the session lives on untouched.
#  5. A hand-off after the sources changed says in one line that it goes to
#     the running, older build; the others never say so.
#  6. A file the editor asks about first: the terminal says that a question
#     waits in the browser and, once it is answered there, that the file is
#     open.
#  7. The editor ended while a hand-off waits for its question: that start
#     says the editor ended before it opened the file, and fails.
. "$(dirname "$0")/run_lib.sh" "$1"

# The screens (Xvnc) the run command keeps.
screens() {
  local p n=0
  for p in $(tagged); do
    [ "$(cat "/proc/$p/comm" 2>/dev/null)" = Xvnc ] && n=$((n + 1))
  done
  echo $n
}

# The start that made the session among the starts named $@ (by output):
# the one that printed an address. Sets MAKER, RUN_PID and OUT to it.
maker_of() {
  local name deadline=$((SECONDS + 240))
  while :; do
    for name in "$@"; do
      if grep -q '^    http://' "$work/$name.out"; then
        MAKER=$name OUT=$work/$name.out RUN_PID=${pids[$name]}
        return 0
      fi
    done
    [ $SECONDS -lt $deadline ] || fail "no start printed an address"
    sleep 0.3
  done
}

# Waits for the start named $1 to end (within $2 seconds) and puts its
# status in STATUS.
ended_start() {
  local pid=${pids[$1]} deadline=$((SECONDS + ${2:-60}))
  while kill -0 "$pid" 2>/dev/null; do
    [ $SECONDS -lt $deadline ] || fail "the start '$1' did not end: $(cat "$work/$1.out")"
    sleep 0.1
  done
  wait "$pid"
  STATUS=$?
}

# The start named $1 handed its file $2 over: it ended with status 0 and
# said the file is open, started no screen and said nothing of an end.
expect_handed() {
  ended_start "$1"
  [ "$STATUS" = 0 ] || fail "the start '$1' ended with $STATUS: $(cat "$work/$1.out")"
  grep -qxF "run: handed over: $2 is open in the running Quillbox" "$work/$1.out" ||
    fail "the start '$1' did not say that $2 is open: $(cat "$work/$1.out")"
  ! grep -q 'starting a screen\|Quillbox ended\|^    http' "$work/$1.out" ||
    fail "the start '$1' made a session of its own: $(cat "$work/$1.out")"
}

# One session, made by the start $1, with the windows $2...
expect_one_session() {
  local maker=$1 window
  shift
  [ "$(screens)" = 1 ] || fail "$(screens) screens run"
  [ "$(sed -n 's/^run_pid=//p' "$work/run/run.session")" = "${pids[$maker]}" ] &&
    grep -qx 'state=running' "$work/run/run.session" ||
    fail "the record does not name the running start '$maker': $(cat "$work/run/run.session")"
  for window in "$@"; do
    has_window "$window" || fail "no window '$window' on the session's screen"
  done
}

declare -A pids=()
# Starts the run command as start_run does, named $1, in the work folder.
start() {
  local name=$1
  shift
  start_run "$name" "$work" "$@"
  pids[$name]=$RUN_PID
}

# Ends the session with Ctrl+C to its start (nothing is unsaved) and checks
# that nothing is left.
end_session() {
  kill -INT -- "-$RUN_PID"
  expect_all_stopped
}

for name in two dash-later first-at-once second-at-once third-at-once; do
  printf '%s\r\n' "$name" >"$work/$name.txt"
done
printf 'dash\r\n' >"$work/-dash.txt"
printf 'other dash\r\n' >"$work/-other.txt"

step "two starts at once"
# --- 1. -------------------------------------------------------------------------
start one --no-document
start two "$work/two.txt"
maker_of one two
read_screen
if [ $MAKER = one ]; then handing=two; else handing=one; fi
if [ $handing = two ]; then
  expect_handed two "$work/two.txt"
else
  ended_start one
  [ "$STATUS" = 0 ] || fail "the start without a document ended with $STATUS: $(cat "$work/one.out")"
  grep -qxF 'run: handed over: the running Quillbox shows its welcome window' "$work/one.out" ||
    fail "the start without a document did not hand over: $(cat "$work/one.out")"
fi
wait_for 30 has_window 'two.txt - Quillbox' || fail "two.txt did not open"
expect_one_session $MAKER 'two.txt - Quillbox'
sed 's/^/    /' "$work/$handing.out"
end_session

step "a start with a file 2 s after a first one"
# --- 2. -------------------------------------------------------------------------
start first -- -dash.txt
sleep 2
started=$(date +%s%N)
start later "$work/dash-later.txt"
expect_handed later "$work/dash-later.txt"
echo "the later start handed over $((($(date +%s%N) - started) / 1000000)) ms after it began:"
sed 's/^/    /' "$work/later.out"
RUN_PID=${pids[first]} OUT=$work/first.out
read_screen
grep -qxF "run: starting Quillbox.exe (Wine's messages: $work/run/run-wine.log)" "$OUT" ||
  fail "the first start did not start the editor: $(cat "$OUT")"
wait_for 30 has_window '-dash.txt - Quillbox' || fail "-dash.txt did not open at the first start"
expect_one_session first '-dash.txt - Quillbox' 'dash-later.txt - Quillbox'
record=$(cat "$work/run/run.session")
start other -- -other.txt
expect_handed other "$work/-other.txt"

step "three starts with files at once"
# --- 3. -------------------------------------------------------------------------
started=$(date +%s%N)
for name in first-at-once second-at-once third-at-once; do
  start "$name" "$work/$name.txt"
done
for name in first-at-once second-at-once third-at-once; do
  expect_handed "$name" "$work/$name.txt"
done
echo "three hand-offs at once: $((($(date +%s%N) - started) / 1000000)) ms"
RUN_PID=${pids[first]} OUT=$work/first.out
for name in first-at-once second-at-once third-at-once; do
  wait_for 10 has_window "$name.txt - Quillbox" || fail "$name.txt did not open"
done
expect_one_session first
[ "$(cat "$work/run/run.session")" = "$record" ] || fail "the hand-offs changed the record"
# A name that ends in a dot, beside the name without it: the file of that
# very name opens (a plain Windows path would name t.txt).
printf 'dotted\r\n' >"$work/t.txt."
printf 'plain\r\n' >"$work/t.txt"
start dotted "$work/t.txt."
expect_handed dotted "$work/t.txt."
wait_for 10 has_window 't\.txt\. - Quillbox' || fail "t.txt. did not open as itself"
no_window 't\.txt - Quillbox' || fail "t.txt opened for t.txt."
# A name typed in another letter case than the file's (folder and name):
# the one file that answers opens under its own spelling.
mkdir "$work/Notes"
printf 'typed\r\n' >"$work/Notes/readme.txt"
start typed "$work/NOTES/README.TXT"
expect_handed typed "$work/NOTES/README.TXT"
wait_for 10 has_window 'readme\.txt - Quillbox' || fail "NOTES/README.TXT did not open readme.txt"

step "files that cannot be opened"
# --- 4. -------------------------------------------------------------------------
mkdir "$work/folder" "$work/odd"
mkfifo "$work/pipe.txt"
for name in 'what?.txt' $'line\nend.txt' 'quote".txt' $'tab\t.txt' 'back\slash.txt' \
            'star*.txt' 'pipe|.txt' 'odd/x<y.txt'; do
  printf 'x\r\n' >"$work/$name"
done
printf 'x\r\n' >"$work/"$'bytes\xff.txt'
visible_before=$(DISPLAY=$screen XAUTHORITY=$cookie xdotool search --onlyvisible --name . 2>/dev/null | sort)
# The argument, then what the message must say.
cases=(
  missing.txt "$work/missing.txt does not exist"
  'what?.txt' "its name, which holds '?' (no Windows name can)"
  $'line\nend.txt' "\$'$work/line\\nend.txt' cannot be opened: Wine cannot represent its name, which holds a line end"
  'quote".txt' "which holds '\"'"
  $'tab\t.txt' "which holds a tab"
  'back\slash.txt' "which holds '\\'"
  'star*.txt' "which holds '*'"
  'pipe|.txt' "which holds '|'"
  $'bytes\xff.txt' "\$'$work/bytes\\377.txt' cannot be opened: Wine cannot represent its name, which holds bytes that are not UTF-8"
  folder "$work/folder is a folder"
  pipe.txt "$work/pipe.txt is not a file"
  'odd/*.txt' "$work/odd/*.txt matches only files whose names Wine cannot represent"
  'none*.txt' "$work/none*.txt matches no file"
  'nowhere/*.txt' "there is no folder $work/nowhere"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  argument=${cases[i]} expected=${cases[i + 1]}
  started=$(date +%s%N)
  start refused -- "$argument"
  ended_start refused 10
  took=$((($(date +%s%N) - started) / 1000000))
  [ "$STATUS" != 0 ] || fail "a start with $(printf %q "$argument") succeeded: $(cat "$work/refused.out")"
  grep -qF -- "$expected" "$work/refused.out" ||
    fail "a start with $(printf %q "$argument") did not say '$expected': $(cat "$work/refused.out")"
  grep -q 'handing\|starting' "$work/refused.out" &&
    fail "a start with $(printf %q "$argument") went on: $(cat "$work/refused.out")"
  echo "    $took ms, status $STATUS: $(head -n 1 "$work/refused.out")"
done
RUN_PID=${pids[first]} OUT=$work/first.out
kill -0 "$RUN_PID" || fail "the session ended"
[ "$(DISPLAY=$screen XAUTHORITY=$cookie xdotool search --onlyvisible --name . 2>/dev/null | sort)" = \
  "$visible_before" ] || fail "windows came or went in the browser"
[ "$(cat "$work/run/run.session")" = "$record" ] || fail "the refused starts changed the record"

step "a hand-off after the sources changed"
# --- 5. -------------------------------------------------------------------------
# The same run command in a tree whose sources are newer than the build.
mkdir -p "$work/tree/app"
ln -s "$root/scripts" "$work/tree/scripts"
touch "$work/tree/app/changed.cpp"
printf 'newer\r\n' >"$work/newer.txt"
RUN_COMMAND=$work/tree/scripts/run.sh start newer "$work/newer.txt"
expect_handed newer "$work/newer.txt"
grep -q 'the sources changed since the running Quillbox was built: this goes to that older build;' \
  "$work/newer.out" || fail "no word of the older build: $(cat "$work/newer.out")"
grep -q 'sources changed' "$work"/{later,other,*-at-once}.out &&
  fail "a hand-off of unchanged sources spoke of changed ones"
grep 'sources changed' "$work/newer.out"

step "a question waits in the browser"
# --- 6. -------------------------------------------------------------------------
# An invalid character: the editor asks what to do with it before it opens.
printf 'first\001 line\r\nsecond\r\n' >"$work/asks.txt"
started=$(date +%s%N)
start asks "$work/asks.txt"
RUN_PID=${pids[first]} OUT=$work/first.out
asked() { grep -q 'Quillbox asks something in the browser before it opens' "$work/asks.out"; }
wait_for 20 asked || fail "the terminal did not say that a question waits: $(cat "$work/asks.out")"
echo "the question was told $((($(date +%s%N) - started) / 1000000)) ms after the start began"
sleep 1
kill -0 "${pids[asks]}" || fail "the start ended while the question waits: $(cat "$work/asks.out")"
grep -q 'handed over' "$work/asks.out" && fail "the start claimed to have handed over"
wait_for 10 has_window Quillbox --onlyvisible || fail "no question on the screen"
# Enter takes the question's choice.
vncgrab "$vnc_port" --password "$password" --key 0xff0d --watch 0.3 || fail "no keys through VNC"
expect_handed asks "$work/asks.txt"
sed 's/^/    /' "$work/asks.out"

step "the editor ends while a question waits"
# --- 7. -------------------------------------------------------------------------
printf 'third\001 line\r\n' >"$work/left.txt"
start left "$work/left.txt"
RUN_PID=${pids[first]} OUT=$work/first.out
asked() { grep -q 'Quillbox asks something in the browser before it opens' "$work/left.out"; }
wait_for 20 asked || fail "the terminal did not say that a question waits: $(cat "$work/left.out")"
# asks.txt lost its invalid character: the first Ctrl+C names it, the
# second ends everything.
kill -INT -- "-$RUN_PID"
wait_for 20 grep -q 'Ctrl+C again' "$OUT" || fail "the first Ctrl+C did not ask: $(cat "$OUT")"
kill -INT -- "-$RUN_PID"
ended_start left 30
[ "$STATUS" != 0 ] || fail "the start whose editor ended succeeded: $(cat "$work/left.out")"
grep -qxF "run: Quillbox ended before it opened $work/left.txt" "$work/left.out" ||
  fail "the start did not say that the editor ended first: $(cat "$work/left.out")"
grep -q 'handed over\|starting again' "$work/left.out" && fail "the start claimed more: $(cat "$work/left.out")"
sed 's/^/    /' "$work/left.out"
expect_all_stopped
echo "PASS run_starts"
