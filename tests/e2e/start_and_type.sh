# A start with a file shows "name - Quillbox"; typing adds the "*"; closing
# with No leaves the file alone and, the welcome window being hidden, ends the
# program with exit code 0.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'first line\n' >"$E2E_TMP/docs/a.txt"
start_in "$E2E_TMP/docs" a.txt
wait_title "a.txt - Quillbox"
type_text "a.txt - Quillbox" "xy"
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+q
drive click "Quillbox" "No" || fail "no close question"
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
expect_file "$E2E_TMP/docs/a.txt" "first line"
echo "PASS $E2E_NAME"
