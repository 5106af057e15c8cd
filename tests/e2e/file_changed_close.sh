# Reload proven by an edit and a save; then Close of the last document, with
# the welcome window hidden, ends the program with exit code 0 and no box.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'first\n' >"$E2E_TMP/docs/c.txt"
start_in "$E2E_TMP/docs" c.txt
program=$LAST_PID
wait_title "c.txt - Quillbox"
focus "c.txt - Quillbox"
sleep 0.5
printf 'second\n' >"$E2E_TMP/docs/c.txt"
wait_title "Quillbox"
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "Quillbox"
keys "c.txt - Quillbox" ctrl+End
type_text "c.txt - Quillbox" "more"
wait_title "c.txt* - Quillbox"
keys "c.txt* - Quillbox" ctrl+s
wait_title "c.txt - Quillbox"
expect_file "$E2E_TMP/docs/c.txt" "second
more"

focus "c.txt - Quillbox"
sleep 0.5
printf 'third\n' >"$E2E_TMP/docs/c.txt"
wait_title "Quillbox"
keys "Quillbox" Right Right
drive click "Quillbox" "OK" || fail "no OK"
wait_exit "$program"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
expect_file "$E2E_TMP/docs/c.txt" "third"
echo "PASS $E2E_NAME"
