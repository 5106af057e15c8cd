# A folder of the document's path goes while a folder whose name differs
# from it only in letter case stays beside it (a case-sensitive Linux
# folder L holds P/doc.txt and p/doc.txt). Wine then opens p/doc.txt for
# L\P\doc.txt, which is another file:
#  - another program removes P, or renames it, while the user is in
#    another window: the file-changed dialog reports doc.txt deleted (a
#    removal at once, a renamed folder, which the watch does not hear of,
#    when the user comes back to the document);
#  - Ctrl+S stops with a box that names p's file, which keeps its bytes,
#    and the text stays unsaved;
#  - a second start with P\doc.txt opens p's file under its own name, in a
#    window of its own.
. "$(dirname "$0")/lib.sh" "$1"
top="$E2E_TMP/L"
mkdir -p "$top/P" "$top/p"
printf 'ANOTHER FILE in p\n' >"$top/p/doc.txt"
printf 'other\n' >"$top/other.txt"
dir=$(winpath "$top")

# doc.txt of P opened from L, typed into, then P goes as $1 says; the
# dialog must report doc.txt deleted, Ignore keeps the text, and Ctrl+S is
# refused without touching p's file. Leaves the window open.
folder_goes() {
  local how=$1 texts
  mkdir -p "$top/P"
  printf 'the document in P\n' >"$top/P/doc.txt"
  start_in "$top" 'P\doc.txt'
  LAST_START=$LAST_PID
  wait_title "doc.txt - Quillbox"
  type_text "doc.txt - Quillbox" "EDIT"
  wait_title "doc.txt* - Quillbox"
  start_in "$top" other.txt
  wait_exit "$LAST_PID"
  wait_title "other.txt - Quillbox"
  expect_foreground "other.txt - Quillbox"
  sleep 0.5
  case $how in
  removed)
    rm -r "$top/P"
    ;;
  renamed)
    mv "$top/P" "$top/Gone"
    sleep 1
    drive list | tr -d '\r' | grep -qF '"Quillbox"' && fail "a dialog came before the user did"
    # The user comes back to the document (the dialog that this brings up
    # may take the foreground before the activation is through).
    drive activate "doc.txt* - Quillbox" || true
    ;;
  esac
  wait_title "Quillbox"
  texts=$(drive texts "Quillbox" | tr -d '\r')
  echo "$texts" | grep -qx 'doc.txt \*' || fail "P $how: no row for doc.txt: $texts"
  echo "$texts" | grep -qx 'Deleted' || fail "P $how: doc.txt is not reported deleted: $texts"
  # Ignore: two steps right of Detach, the choice for unsaved text.
  keys "Quillbox" Right Right
  drive click "Quillbox" "OK" || fail "no OK in the file-changed dialog"
  wait_gone "Quillbox"
  wait_title "doc.txt* - Quillbox"
  keys "doc.txt* - Quillbox" ctrl+s
  texts=$(box_texts "Quillbox 0.3" | tr -d '\r')
  echo "$texts" | grep -q '^Failed to save document' && echo "$texts" | grep -qF "$dir\\p\\doc.txt" ||
    fail "P $how: the save's box says: '$texts'; p/doc.txt holds '$(cat "$top/p/doc.txt")'"
  drive click "Quillbox 0.3" OK || fail "no OK in the save's box"
  wait_no_box "Quillbox 0.3"
  wait_title "doc.txt* - Quillbox"
  expect_file "$top/p/doc.txt" "ANOTHER FILE in p"
}

# Only the files this scenario made, each with its bytes.
expect_tree() {
  local names
  names=$(cd "$top" && find . -mindepth 1 | sort | tr '\n' ' ')
  [ "$names" = "$1" ] || fail "L holds: $names"
}

folder_goes removed
first=$LAST_START
expect_tree "./other.txt ./p ./p/doc.txt "
keys "doc.txt* - Quillbox" ctrl+q
drive click Quillbox "No" || fail "no question whether to save doc.txt"
wait_gone "doc.txt* - Quillbox"
keys "other.txt - Quillbox" ctrl+q
wait_exit "$first"

folder_goes renamed
first=$LAST_START
expect_file "$top/Gone/doc.txt" "the document in P"
expect_tree "./Gone ./Gone/doc.txt ./other.txt ./p ./p/doc.txt "

# A second start naming P\doc.txt opens p's file as itself: a window of its
# own with p's text, listed under p's path.
start_in "$top" 'P\doc.txt'
wait_exit "$LAST_PID"
wait_title "doc.txt - Quillbox"
[ "$(window_text "doc.txt - Quillbox")" = "ANOTHER FILE in p" ] || fail "the second start shows another text"
recent_text | grep -qF "$dir\\p\\doc.txt" || fail "the recent list: $(recent_text)"
[ "$(drive count 'doc.txt* - Quillbox' | tr -d '\r')" = 1 ] || fail "the first window is gone"
keys "doc.txt - Quillbox" ctrl+q
wait_gone "doc.txt - Quillbox"
keys "doc.txt* - Quillbox" ctrl+q
drive click Quillbox "No" || fail "no question whether to save doc.txt"
wait_gone "doc.txt* - Quillbox"
keys "other.txt - Quillbox" ctrl+q
wait_exit "$first"
expect_file "$top/p/doc.txt" "ANOTHER FILE in p"
expect_file "$top/Gone/doc.txt" "the document in P"
echo "PASS $E2E_NAME"
