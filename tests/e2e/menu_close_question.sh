# A close request that meets an open menu: the document's File menu is open
# (Alt+F) when WM_CLOSE reaches its window, as the window manager's close
# button or another program sends it. The menu's loop meets the request: the
# close question "Save changes to d.txt?" comes once, and No closes the
# window and, as it was the last, ends the program with the file untouched.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'text\n' >"$E2E_TMP/docs/d.txt"
start_in "$E2E_TMP/docs" d.txt
pid=$LAST_PID
wait_title "d.txt - Quillbox"
type_text "d.txt - Quillbox" "1"
wait_title "d.txt* - Quillbox"
keys "d.txt* - Quillbox" alt+f
deadline=$((SECONDS + 10))
until drive list | tr -d '\r' | grep -qF ' #32768 '; do
  [ $SECONDS -lt $deadline ] || fail "the File menu did not open"
  sleep 0.1
done
drive close "d.txt* - Quillbox"
box_texts "Quillbox" | tr -d '\r' | grep -qxF 'Save changes to d.txt?' || fail "no close question"
sleep 1
questions=$(drive list | tr -d '\r' | grep -cF ' #32770 "Quillbox"')
[ "$questions" = 1 ] || fail "$questions close questions"
drive click "Quillbox" "No" || fail "no No"
wait_exit "$pid"
expect_file "$E2E_TMP/docs/d.txt" "text"
echo "PASS $E2E_NAME"
