# A damaged recent-documents list (a count of 10) counts as an empty list:
# the program starts with its welcome window and says nothing.
. "$(dirname "$0")/lib.sh" "$1"
file=$(recent_file)
mkdir -p "$(dirname "$file")"
printf '\x0a\x00\x00\x00\x01\x00\x00\x00a\x00' >"$file"
mkdir -p "$E2E_TMP/docs"
start_in "$E2E_TMP/docs"
wait_title "Quillbox"
sleep 1
[ "$(drive count Quillbox | tr -d '\r')" = 1 ] || fail "more than the welcome window"
drive texts "Quillbox" | tr -d '\r' | grep -q '^Recent Documents:$' || fail "not the welcome window"
# Read, not rewritten: the file is still the damaged one.
[ "$(od -An -tx1 "$file" | tr -d ' \n')" = "0a000000010000006100" ] || fail "the list file changed"
echo "PASS $E2E_NAME"
