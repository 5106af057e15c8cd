# A pattern over two files and an entry that cannot be opened (a folder
# named d.txt) opens both files and shows one box.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs/d.txt"
printf '1\n' >"$E2E_TMP/docs/p1.txt"
printf '2\n' >"$E2E_TMP/docs/p2.txt"
start_in "$E2E_TMP/docs" '*.txt'
wait_title "Quillbox" 30000
texts=$(box_texts "Quillbox" | tr -d '\r')
folder=$(winpath "$E2E_TMP/docs/d.txt")
echo "$texts" | grep -qxF "Failed to open file: \"$folder\" is a folder, not a file." ||
  fail "box: $texts"
drive click "Quillbox" "OK" || fail "no OK"
wait_title "p1.txt - Quillbox"
wait_title "p2.txt - Quillbox"
sleep 1
[ "$(drive count Quillbox | tr -d '\r')" = 0 ] || fail "a second box"
echo "PASS $E2E_NAME"
