# A file with a control character: the question comes up before the window;
# Enter takes "Remove from document" and the text shows changed; Ctrl+S
# writes it in the file's own format through a temporary file that is gone
# afterwards; the file then opens without the question. Esc in the question
# for another file cancels its opening and leaves that file alone.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
docs="$E2E_TMP/docs"
printf 'first\001 line\r\nsecond\r\n' >"$docs/c.txt"
printf 'first line\r\nsecond\r\n' >"$E2E_TMP/expected.txt"

start_in "$docs" c.txt
wait_title "Quillbox"
keys "Quillbox" Return
wait_title "c.txt* - Quillbox"
keys "c.txt* - Quillbox" ctrl+s
wait_title "c.txt - Quillbox"
cmp -s "$docs/c.txt" "$E2E_TMP/expected.txt" || fail "saved bytes: $(od -c "$docs/c.txt")"
[ "$(ls -A "$docs" | wc -l)" = 1 ] || fail "files left: $(ls -A "$docs")"
keys "c.txt - Quillbox" ctrl+q
wait_exit "$LAST_PID"

printf 'bad\033 char\n' >"$docs/e.txt"
start_in "$docs" e.txt
wait_title "Quillbox"
keys "Quillbox" Escape
# The load was cancelled: the welcome window remains, with its Quit button.
drive click "Quillbox" "Quit" || fail "no welcome window after the cancel"
wait_exit "$LAST_PID"
expect_file "$docs/e.txt" "$(printf 'bad\033 char')"

start_in "$docs" c.txt
wait_title "c.txt - Quillbox"
keys "c.txt - Quillbox" ctrl+q
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "PASS $E2E_NAME"
