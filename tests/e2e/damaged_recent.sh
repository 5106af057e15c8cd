# A damaged recent-documents list counts as an empty list: the program starts
# with its welcome window, lists nothing and says nothing, and leaves the file
# alone until the list next changes, which writes it anew. Damage: a count of
# 10, and paths the program could not show (a lone high or low surrogate, NUL
# before a surrogate).
. "$(dirname "$0")/lib.sh" "$1"
file=$(recent_file)
mkdir -p "$(dirname "$file")" "$E2E_TMP/docs"
printf 'a\n' >"$E2E_TMP/docs/a.txt"
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

while read -r what bytes; do
  printf '%s' "$bytes" | xxd -r -p >"$file"
  start_in "$E2E_TMP/docs"
  wait_title "Quillbox"
  sleep 1
  [ "$(drive count Quillbox | tr -d '\r')" = 1 ] || fail "$what: more than the welcome window"
  drive texts "Quillbox" | tr -d '\r' | grep -q '^Recent Documents:$' ||
    fail "$what: not the welcome window"
  items=$(drive items "Quillbox") || fail "$what: no list in the welcome window"
  [ -z "$(printf '%s' "$items" | tr -d '\r\n')" ] || fail "$what: the list shows '$items'"
  shot "damaged-recent-$what"
  # Read, not rewritten: the file is still the damaged one.
  [ "$(hex "$file")" = "$bytes" ] || fail "$what: the list file changed"
  keys "Quillbox" q
  wait_exit "$LAST_PID"
done <<'ROWS'
count-10 0a000000010000006100
lone-high-surrogate 010000000400000043003a005c0000d8
lone-low-surrogate 010000000400000043003a005c0000dc
NUL-and-high-surrogate 010000000500000043003a005c00000000d8
ROWS

# Opening a document replaces the damaged list with one that holds it.
start_in "$E2E_TMP/docs" a.txt
wait_title "a.txt - Quillbox"
path=$(winpath "$E2E_TMP/docs/a.txt")
count=$(od -An -tu4 -N4 "$file" | tr -d ' ')
[ "$count" = 1 ] || fail "the list file was not replaced: $(hex "$file")"
recent_text | grep -qF "$path" || fail "the new list lacks a.txt: $(recent_text)"
quit_program "a.txt - Quillbox"
echo "PASS $E2E_NAME"
