# The document's own file renamed in letter case by another program (A.txt
# becomes a.txt, the same file, in a case-sensitive Linux folder): the
# document follows its file. No file-changed dialog comes, the caption
# says a.txt, and Ctrl+S writes the text into a.txt; nothing else in the
# folder is touched.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
printf 'mine\n' >"$docs/A.txt"
printf 'other\n' >"$docs/b.txt"

start_in "$docs" A.txt
first=$LAST_PID
wait_title "A.txt - Quillbox"
focus "A.txt - Quillbox"
sleep 0.5
mv "$docs/A.txt" "$docs/a.txt"
wait_title "a.txt - Quillbox" 10000
sleep 1
drive list | tr -d '\r' | grep -qF '"Quillbox"' &&
  fail "a dialog came up: $(drive texts Quillbox | tr -d '\r')"

type_text "a.txt - Quillbox" "X"
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+s
wait_title "a.txt - Quillbox"
sleep 1
drive list | tr -d '\r' | grep -qF '"Quillbox"' &&
  fail "a dialog came up after the save: $(drive texts Quillbox | tr -d '\r')"
expect_file "$docs/a.txt" "Xmine"
expect_file "$docs/b.txt" "other"
names=$(cd "$docs" && ls -A | tr '\n' ' ')
[ "$names" = "a.txt b.txt " ] || fail "the folder holds: $names"
recent_text | grep -qF "$(winpath "$docs")\\a.txt" || fail "the recent list: $(recent_text)"
keys "a.txt - Quillbox" ctrl+q
wait_exit "$first"
echo "PASS $E2E_NAME"
