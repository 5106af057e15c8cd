# The document's own file goes while a file whose name differs only in
# letter case stays beside it (a case-sensitive Linux folder holds A.txt and
# a.txt; another program removes A.txt). The name "A.txt" then answers with
# a.txt's file, which is not the document's:
#  - the file-changed dialog reports A.txt deleted;
#  - a save of A.txt stops with a box that names both files (the exact name
#    cannot be made beside a.txt under Wine), a.txt keeps its bytes and the
#    text stays unsaved;
#  - Save As onto "A.txt" from another document stops the same way;
#  - a second start with "A.txt" opens a.txt, the one file that answers to
#    it, under its own name (a document of its own, not A.txt's).
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
printf 'upper\n' >"$docs/A.txt"
printf 'lower\n' >"$docs/a.txt"
printf 'other\n' >"$docs/c.txt"
dir=$(winpath "$docs")
refusal="Failed to save document: \"$dir\\A.txt\" cannot be created beside \"$dir\\a.txt\", whose name differs only in letter case; that file was left as it is."

# Only the files this scenario made, the named ones with these bytes.
expect_folder() {
  local names
  names=$(cd "$docs" && ls -A | tr '\n' ' ')
  [ "$names" = "$1" ] || fail "the folder holds: $names"
}

start_in "$docs" A.txt
first=$LAST_PID
wait_title "A.txt - Quillbox"
focus "A.txt - Quillbox"
sleep 0.5
rm "$docs/A.txt"
wait_title "Quillbox"
texts=$(drive texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -qx 'A.txt' || fail "no row for A.txt: $texts"
echo "$texts" | grep -qx 'Deleted' || fail "A.txt is not reported deleted: $texts"
echo "$texts" | grep -qx 'Modified' && fail "a.txt's file is taken for A.txt's: $texts"
shot lookalike_removed_dialog
# Ignore (one step right of Close, the choice for a deleted file) keeps the
# document under its name.
keys "Quillbox" Right
drive click "Quillbox" "OK" || fail "no OK in the file-changed dialog"
wait_gone "Quillbox"
wait_title "A.txt* - Quillbox"

# Typed and saved with Ctrl+S.
type_text "A.txt* - Quillbox" "X"
keys "A.txt* - Quillbox" ctrl+s
texts=$(box_texts "Quillbox 0.3" | tr -d '\r')
echo "$texts" | grep -qxF "$refusal" ||
  fail "the save's box says: '$texts'; a.txt holds '$(cat "$docs/a.txt")'"
shot lookalike_removed_save
drive click "Quillbox 0.3" OK || fail "no OK in the save's box"
wait_no_box "Quillbox 0.3"
wait_title "A.txt* - Quillbox"
expect_file "$docs/a.txt" lower
expect_folder "a.txt c.txt "

# Save As onto the name that only a.txt answers to, once no window holds
# the name A.txt.
start_in "$docs" c.txt
wait_exit "$LAST_PID"
wait_title "c.txt - Quillbox"
keys "A.txt* - Quillbox" ctrl+q
drive click Quillbox "No" || fail "no question whether to save A.txt"
wait_gone "A.txt* - Quillbox"
type_text "c.txt - Quillbox" "S"
wait_title "c.txt* - Quillbox"
save_as "c.txt* - Quillbox" "$dir\\A.txt" replace
texts=$(box_texts "Quillbox 0.3" | tr -d '\r')
echo "$texts" | grep -qxF "$refusal" ||
  fail "Save As's box says: '$texts'; a.txt holds '$(cat "$docs/a.txt")'"
drive click "Quillbox 0.3" OK || fail "no OK in Save As's box"
wait_no_box "Quillbox 0.3"
wait_title "c.txt* - Quillbox"
expect_file "$docs/a.txt" lower
expect_file "$docs/c.txt" other
expect_folder "a.txt c.txt "

# A second start with "A.txt": a.txt opens as itself.
start_in "$docs" A.txt
wait_exit "$LAST_PID"
wait_title "a.txt - Quillbox"
[ "$(window_text "a.txt - Quillbox")" = lower ] || fail "the window of a.txt shows another text"
recent_text | grep -qF "$dir\\a.txt" || fail "the recent list: $(recent_text)"
expect_file "$docs/a.txt" lower

keys "a.txt - Quillbox" ctrl+q
wait_gone "a.txt - Quillbox"
keys "c.txt* - Quillbox" ctrl+q
drive click Quillbox "No" || fail "no question whether to save c.txt"
wait_exit "$first"
expect_file "$docs/a.txt" lower
echo "PASS $E2E_NAME"
