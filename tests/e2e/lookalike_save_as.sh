# A name that differs only in letter case is another file (a case-sensitive
# Linux folder holds A.txt and a.txt). With A.txt open, a Save As of another
# document onto a.txt asks whether to replace a.txt and then writes it and
# takes its name, instead of being refused as a document already open; from
# then on each window saves into its own file, and neither file takes the
# other's bytes.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
printf 'upper\n' >"$docs/A.txt"
printf 'lower\n' >"$docs/a.txt"
printf 'other\n' >"$docs/c.txt"
start_in "$docs" A.txt
first=$LAST_PID
wait_title "A.txt - Quillbox"
start_in "$docs" c.txt
wait_exit "$LAST_PID"
wait_title "c.txt - Quillbox"
save_as "c.txt - Quillbox" "$(winpath "$docs")\\a.txt" replace
wait_title "a.txt - Quillbox"
expect_file "$docs/a.txt" other
expect_file "$docs/A.txt" upper
expect_file "$docs/c.txt" other
type_text "A.txt - Quillbox" "U"
wait_title "A.txt* - Quillbox"
keys "A.txt* - Quillbox" ctrl+s
wait_title "A.txt - Quillbox"
type_text "a.txt - Quillbox" "L"
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+s
wait_title "a.txt - Quillbox"
expect_file "$docs/A.txt" Uupper
expect_file "$docs/a.txt" Lother
for caption in "A.txt - Quillbox" "a.txt - Quillbox"; do
  keys "$caption" ctrl+q
  wait_gone "$caption"
done
wait_exit "$first"
echo "PASS $E2E_NAME"
