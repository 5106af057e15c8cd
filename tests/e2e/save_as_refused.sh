# A Save As that writes nothing leaves the document as it was. A
# case-sensitive Linux folder holds A.txt and a.txt; A.txt is open with
# unsaved changes and is saved as "a.TXT", replacing: no file can be made
# under that name beside the two that answer to it, so the save is refused
# with a box that names both. While the box is up and after it, the window
# keeps the name A.txt, its file stays watched (another program's change
# made meanwhile is reported), the close question names A.txt, both files
# keep their bytes, a.TXT is no recent document, and a later Save writes
# A.txt's own file.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
printf 'upper\n' >"$docs/A.txt"
printf 'lower\n' >"$docs/a.txt"
dir=$(winpath "$docs")
refusal="Failed to save document: \"$dir\\a.TXT\" cannot be created beside \"$dir\\A.txt\" and \"$dir\\a.txt\", whose names differ only in letter case; those files were left as they are."

start_in "$docs" A.txt
first=$LAST_PID
wait_title "A.txt - Quillbox"
type_text "A.txt - Quillbox" "X"
wait_title "A.txt* - Quillbox"
save_as "A.txt* - Quillbox" "a.TXT" replace
texts=$(box_texts "Quillbox 0.3" | tr -d '\r')
shot save_as_refused_box
drive list | tr -d '\r' | grep -qF 'TForm "A.txt* - Quillbox"' ||
  fail "while the refusal is shown the window is not named A.txt"
echo "$texts" | grep -qxF "$refusal" || fail "the refusal says: '$texts'"
expect_file "$docs/A.txt" upper
expect_file "$docs/a.txt" lower

# Another program changes A.txt while the box is up: the document's file is
# still watched, and the change is reported once the box is gone.
printf 'changed outside\n' >"$docs/A.txt"
sleep 1
drive click "Quillbox 0.3" OK || fail "no OK in the refusal"
wait_no_box "Quillbox 0.3"
caption=$(window_with_text Modified 10) ||
  fail "another program's change of A.txt during the refusal was not reported"
[ "$caption" = Quillbox ] || fail "the change is reported in '$caption'"
texts=$(drive texts Quillbox | tr -d '\r')
echo "$texts" | grep -qxF 'A.txt *' || fail "the file-changed dialog does not name A.txt: $texts"
# Ignore: the text stays unsaved.
ignore_change
wait_title "A.txt* - Quillbox"

keys "A.txt* - Quillbox" ctrl+q
texts=$(box_texts Quillbox | tr -d '\r')
echo "$texts" | grep -qxF "Save changes to A.txt?" || fail "the close question says: $texts"
drive click Quillbox Cancel || fail "no Cancel in the close question"
wait_no_box Quillbox
wait_title "A.txt* - Quillbox"
recent_text | grep -qF 'a.TXT' && fail "the recent list holds the refused name: $(recent_text)"

# Save writes A.txt's own file, and nothing else.
keys "A.txt* - Quillbox" ctrl+s
wait_title "A.txt - Quillbox"
expect_file "$docs/A.txt" Xupper
expect_file "$docs/a.txt" lower
names=$(cd "$docs" && ls -A | tr '\n' ' ')
[ "$names" = "A.txt a.txt " ] || fail "the folder holds: $names"
keys "A.txt - Quillbox" ctrl+q
wait_exit "$first"
echo "PASS $E2E_NAME"
