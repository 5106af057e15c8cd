# Text typed into a document after the file-changed dialog appeared is not
# lost: the characters are posted to the document's editor control while
# the dialog keeps the focus; OK with Reload still chosen asks first and
# lists the file; Cancel leaves the dialog, its choice and the text as they
# were; Ignore, then a save, writes the edited text over the outside change.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'one\n' >"$E2E_TMP/docs/e.txt"
start_in "$E2E_TMP/docs" e.txt
wait_title "e.txt - Quillbox"
focus "e.txt - Quillbox"
sleep 0.5

printf 'outside\n' >"$E2E_TMP/docs/e.txt"
wait_title "Quillbox"
choices=$(drive radios "Quillbox" | tr -d '\r')
[ "$choices" = "Xooo" ] || fail "a saved document's row starts on '$choices', not Reload"

# The edit, made while the dialog is up; it keeps its place and its choice.
drive chars "e.txt - Quillbox" JInkwell "abc" || fail "no editor control to post to"
wait_title "e.txt* - Quillbox"
[ "$(drive count Quillbox | tr -d '\r')" = 1 ] || fail "the edit did not leave the dialog alone"
choices=$(drive radios "Quillbox" | tr -d '\r')
[ "$choices" = "Xooo" ] || fail "the edit changed the choice to '$choices'"

# OK: the confirmation names the file and its folder.
drive click "Quillbox" "OK" || fail "no OK"
window_with_text "If you continue, you will lose changes" >/dev/null ||
  fail "OK reloaded an edited document without asking"
rows=$(drive rows "Quillbox" | tr -d '\r' | cut -f2,3)
folder=$(winpath "$E2E_TMP/docs/e.txt")
folder=${folder%e.txt}
[ "$rows" = "$(printf 'e.txt\t%s' "$folder")" ] || fail "the confirmation lists '$rows'"
shot file_changed_edit_confirmation

# Cancel: nothing applied, the dialog and its choice stay.
drive click "Quillbox" "Cancel" || fail "no Cancel"
deadline=$((SECONDS + 20))
until [ "$(drive count Quillbox | tr -d '\r')" = 1 ]; do
  [ $SECONDS -lt $deadline ] || fail "the confirmation stays after Cancel"
  sleep 0.2
done
sleep 0.5
[ "$(drive count Quillbox | tr -d '\r')" = 1 ] || fail "Cancel closed the dialog"
choices=$(drive radios "Quillbox" | tr -d '\r')
[ "$choices" = "Xooo" ] || fail "Cancel changed the choice to '$choices'"
wait_title "e.txt* - Quillbox"
expect_file "$E2E_TMP/docs/e.txt" "outside"

# Ignore, OK (nothing to confirm), then a save writes the edited text.
ignore_change
wait_title "e.txt* - Quillbox"
keys "e.txt* - Quillbox" ctrl+s
wait_title "e.txt - Quillbox"
expect_file "$E2E_TMP/docs/e.txt" "abcone"
echo "PASS $E2E_NAME"
