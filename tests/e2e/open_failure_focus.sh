# Ctrl+O in a document window and an invalid UTF-16 file chosen in the open
# dialog: the box "Failed to open file: Invalid file format." comes up, and
# once it is dismissed the document window is the active one again, so the
# next Ctrl+O works at once, without a click and without the test bringing
# the window forward. In that open dialog, after Format Options and OK, a
# typed file name and Enter open the file (the focus is back in the
# file-name box, not in "Look in").
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
printf 'kept\n' >"$docs/a.txt"
printf '\377\376odd' >"$docs/bad.txt"
printf 'second\n' >"$docs/b.txt"

start_in "$docs" a.txt
wait_title "a.txt - Quillbox"
keys "a.txt - Quillbox" ctrl+o
wait_title "Open"
sleep 0.5
xdotool type --delay 40 "$(winpath "$docs/bad.txt")"
xdotool key Return
box_texts "Quillbox" | tr -d '\r' | grep -qxF "Failed to open file: Invalid file format." ||
  fail "no box 'Failed to open file: Invalid file format.'"
drive click "Quillbox" "OK" || fail "no OK in the box"
deadline=$((SECONDS + 10))
while drive list | tr -d '\r' | grep -qF ' #32770 "Quillbox"'; do
  [ $SECONDS -lt $deadline ] || fail "the box stays"
  sleep 0.1
done
expect_foreground "a.txt - Quillbox"
xdotool key ctrl+o
wait_title "Open" 10000
drive click "Open" "Format Options" || fail "no Format Options in the open dialog"
wait_title "Format Options"
drive click "Format Options" "OK" || fail "no OK in Format Options"
wait_gone "Format Options"
sleep 0.5
xdotool type --delay 40 "$(winpath "$docs/b.txt")"
xdotool key Return
wait_title "b.txt - Quillbox" 10000
expect_foreground "b.txt - Quillbox"
keys "b.txt - Quillbox" ctrl+q
wait_gone "b.txt - Quillbox"
keys "a.txt - Quillbox" ctrl+q
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
echo "PASS $E2E_NAME"
