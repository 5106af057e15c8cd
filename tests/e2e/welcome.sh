# The welcome window: shown at a start without arguments; "n" hides it and
# opens "Untitled - Quillbox"; a second start without arguments brings it
# back while the document is open; closing the document leaves the program
# running with the welcome window; "q" ends it with exit code 0. With the
# welcome window hidden, closing the last document ends the program.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'w\n' >"$E2E_TMP/docs/w.txt"
start_in "$E2E_TMP/docs"
first=$LAST_PID
wait_title "Quillbox"
keys "Quillbox" n
wait_title "Untitled - Quillbox"
wait_gone "Quillbox"
start_in "$E2E_TMP/docs"
wait_title "Quillbox"
keys "Untitled - Quillbox" ctrl+q
wait_gone "Untitled - Quillbox"
sleep 1
kill -0 "$first" 2>/dev/null || fail "closing the document ended the program"
[ "$(drive count Quillbox | tr -d '\r')" = 1 ] || fail "the welcome window is gone"
keys "Quillbox" q
wait_exit "$first"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after q"

start_in "$E2E_TMP/docs" w.txt
wait_title "w.txt - Quillbox"
keys "w.txt - Quillbox" ctrl+q
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE after the last document"
echo "PASS $E2E_NAME"
