# A pattern over two files and a folder named d.txt opens both files and
# shows no box: a folder is no document. The folder named on its own is not
# found as a file.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs/d.txt"
printf '1\n' >"$E2E_TMP/docs/p1.txt"
printf '2\n' >"$E2E_TMP/docs/p2.txt"
start_in "$E2E_TMP/docs" '*.txt'
wait_title "p1.txt - Quillbox" 30000
wait_title "p2.txt - Quillbox"
sleep 1
[ "$(drive count Quillbox | tr -d '\r')" = 0 ] || fail "a box: $(drive texts Quillbox)"

start_in "$E2E_TMP/docs" d.txt
texts=$(box_texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -qF "Unable to find file: '$(winpath "$E2E_TMP/docs/d.txt")'" || fail "box: $texts"
drive click "Quillbox" "OK" || fail "no OK"
echo "PASS $E2E_NAME"
