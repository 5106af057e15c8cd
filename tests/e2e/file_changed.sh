# A file changed on disk by another program is noticed: the file-changed
# dialog appears while a Quillbox window is active, OK reloads, and typing
# plus Ctrl+S writes the reloaded text plus the typing. Saving in Quillbox
# itself raises no dialog.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'original\n' >"$E2E_TMP/docs/f.txt"
start_in "$E2E_TMP/docs" f.txt
wait_title "f.txt - Quillbox"
focus "f.txt - Quillbox"
sleep 0.5
printf 'changed outside\n' >"$E2E_TMP/docs/f.txt"
wait_title "Quillbox"
texts=$(drive texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -qx 'f.txt' && echo "$texts" | grep -qx 'Modified' || fail "dialog text"
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "Quillbox"
keys "f.txt - Quillbox" ctrl+Home
type_text "f.txt - Quillbox" "new "
wait_title "f.txt* - Quillbox"
keys "f.txt* - Quillbox" ctrl+s
wait_title "f.txt - Quillbox"
expect_file "$E2E_TMP/docs/f.txt" "new changed outside"
sleep 1.5
[ "$(drive count Quillbox | tr -d '\r')" = 0 ] || fail "our own save raised the dialog"
echo "PASS $E2E_NAME"
