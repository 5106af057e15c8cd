# The file-changed dialog's actions as a user sees them: Alt+F4 leaves the
# dialog up; Detach keeps the text as an untitled document and leaves the
# file alone; Ignore marks the document changed and a save writes its text;
# a deleted file shows "Deleted".
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'one\n' >"$E2E_TMP/docs/d.txt"
printf 'mine\n' >"$E2E_TMP/docs/i.txt"
start_in "$E2E_TMP/docs" d.txt
wait_title "d.txt - Quillbox"
focus "d.txt - Quillbox"
sleep 0.5

# Detach, after an Alt+F4 that does nothing.
printf 'outside\n' >"$E2E_TMP/docs/d.txt"
wait_title "Quillbox"
keys "Quillbox" alt+F4
sleep 1
[ "$(drive count Quillbox | tr -d '\r')" = 1 ] || fail "Alt+F4 closed the dialog"
texts=$(drive texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -qx 'Modified' || fail "no Modified row: $texts"
keys "Quillbox" Right
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "Quillbox"
wait_title "Untitled* - Quillbox"
expect_file "$E2E_TMP/docs/d.txt" "outside"

# Ignore: three steps right of Reload.
start_in "$E2E_TMP/docs" i.txt
wait_title "i.txt - Quillbox"
focus "i.txt - Quillbox"
sleep 0.5
printf 'theirs\n' >"$E2E_TMP/docs/i.txt"
wait_title "Quillbox"
keys "Quillbox" Right Right Right
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "Quillbox"
wait_title "i.txt* - Quillbox"
keys "i.txt* - Quillbox" ctrl+s
wait_title "i.txt - Quillbox"
expect_file "$E2E_TMP/docs/i.txt" "mine"

# Deleted: shown as such; OK closes the document (Close is its choice).
focus "i.txt - Quillbox"
sleep 0.5
rm "$E2E_TMP/docs/i.txt"
wait_title "Quillbox"
texts=$(drive texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -qx 'Deleted' || fail "no Deleted row: $texts"
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "i.txt - Quillbox"
wait_title "Untitled* - Quillbox"
echo "PASS $E2E_NAME"
