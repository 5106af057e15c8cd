# A start-up that fails (made to fail at a named point by
# QB_TEST_START_FAILURE) shows the failure in the application's exception box
# and the process ends with exit code 0 once the box is answered, leaving no
# window behind. A failure the framework does not know shows an empty text.
# While a failing instance shows its box, a second start does not hand its
# file to it (it would open in a window that goes with the box): it shows
# "Mutex conflict :(" and opens nothing.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
printf 'x\n' >"$docs/x.txt"
printf 'y\n' >"$docs/y.txt"

# start_failing <point> <file>: a start that fails at that point.
start_failing() {
  (cd "$docs" && QB_TEST_START_FAILURE=$1 exec wine "$E2E_BIN/Quillbox.exe" "$2") \
    >>"$E2E_TMP/wine.log" 2>&1 &
  E2E_PIDS+=($!)
  LAST_PID=$!
}

# The box's texts without the button, one a line.
message_of() {
  box_texts "$1" | tr -d '\r' | grep -vx 'OK'
}

# point | box caption | box text (the application's title is set once the
# instance can serve a hand-off)
while IFS="|" read -r -u 3 point caption text; do
  start_failing "$point" x.txt
  failing=$LAST_PID
  actual=$(message_of "$caption")
  [ "$actual" = "$text" ] || fail "$point: the box says '$actual', expected '$text'"
  if [ "$point" = findable ]; then
    start_in "$docs" y.txt
    second=$LAST_PID
    box_texts Quillbox 10 | tr -d '\r' | grep -qx 'Mutex conflict :(' ||
      fail "$point: no mutex conflict for the second start"
    drive click Quillbox OK || fail "$point: no OK in the mutex box"
    wait_exit "$second"
    [ "$EXIT_CODE" = 0 ] || fail "$point: the second start ended with $EXIT_CODE"
    [ "$(drive count "y.txt - Quillbox" | tr -d '\r')" = 0 ] || fail "$point: y.txt opened"
  fi
  [ "$(drive count "x.txt - Quillbox" | tr -d '\r')" = 0 ] || fail "$point: x.txt opened"
  drive click "$caption" OK || fail "$point: no OK in the box"
  wait_exit "$failing"
  [ "$EXIT_CODE" = 0 ] || fail "$point: exit code $EXIT_CODE"
  drive alive "Quillbox 0.3" >/dev/null 2>&1 && fail "$point: an application window is left"
  [ -z "$(drive list | tr -d '\r' | grep -F 'Quillbox')" ] || fail "$point: windows are left"
done 3<<'EOF'
made|New Quillbox 0.3|Start-up failure for a test at made
made:other|New Quillbox 0.3|
findable|Quillbox 0.3|Start-up failure for a test at findable
EOF

# Without the variable the same start opens the file.
start_in "$docs" x.txt
wait_title "x.txt - Quillbox"
keys "x.txt - Quillbox" ctrl+q
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "PASS $E2E_NAME"
