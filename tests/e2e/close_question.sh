# The close question "Save changes to name?": Esc keeps the window, No closes
# it and leaves the file alone, Yes saves and closes.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'text\n' >"$E2E_TMP/docs/q.txt"
printf 'keep\n' >"$E2E_TMP/docs/k.txt"
start_in "$E2E_TMP/docs" q.txt
first=$LAST_PID
wait_title "q.txt - Quillbox"
start_in "$E2E_TMP/docs" k.txt
wait_title "k.txt - Quillbox"

type_text "q.txt - Quillbox" "1"
wait_title "q.txt* - Quillbox"
keys "q.txt* - Quillbox" ctrl+q
texts=$(drive texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -q '^Save changes to q.txt?$' || fail "question text: $texts"
keys "Quillbox" Escape
wait_gone "Quillbox"
wait_title "q.txt* - Quillbox"

keys "q.txt* - Quillbox" ctrl+q
drive click "Quillbox" "Yes" || fail "no question for Yes"
wait_gone "q.txt* - Quillbox"
expect_file "$E2E_TMP/docs/q.txt" "1text"

type_text "k.txt - Quillbox" "2"
wait_title "k.txt* - Quillbox"
keys "k.txt* - Quillbox" ctrl+q
drive click "Quillbox" "No" || fail "no question for No"
wait_exit "$first"
expect_file "$E2E_TMP/docs/k.txt" "keep"
echo "PASS $E2E_NAME"
