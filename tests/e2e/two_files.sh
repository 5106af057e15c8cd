# Two files are two documents, whatever their names look like and whatever
# the file system says of them.
# 1. A.txt and a.txt in one folder (a case-sensitive Linux folder): a second
#    start with a.txt opens a window of its own with a.txt's text (Save As
#    onto a.txt: lookalike_save_as.sh).
# 2. "t.txt." beside t.txt, a name only "\\?\" reaches: a start on
#    \\?\...\t.txt. shows t.txt.'s text and watches that file; a start on
#    t.txt opens t.txt in another window.
# 3. While a.txt still loads (its invalid-characters question is up), another
#    name of the same file brings nothing new, while A.txt, another file,
#    opens in a window of its own.
# 4. Two tmpfs mounts, which Wine gives volume serial 0 and whose first
#    files share their file index: m1/a.txt with a second name and m2/b.txt,
#    of one size and with the same times, are two files: a start on b.txt
#    opens it beside a.txt, and a Save As from a.txt onto b.txt writes b.txt
#    and takes its name. Skipped where tmpfs cannot be mounted.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs/case" "$docs/dots" "$docs/loading"

# Closes the document windows with these captions, the last one ending the
# instance of this part.
close_all() {
  local caption
  for caption in "$@"; do
    keys "$caption" ctrl+q
    wait_gone "$caption"
  done
  wait_exit "$first"
}

# Starts the editor on file $2 of folder $1 and then a second time on file
# $5 of folder $4: each opens a window of its own showing its text ($3, $6).
two_windows() {
  start_in "$1" "$2"
  first=$LAST_PID
  wait_title "$2 - Quillbox"
  start_in "$4" "$5"
  wait_exit "$LAST_PID"
  wait_title "$5 - Quillbox"
  [ "$(window_text "$5 - Quillbox")" = "$6" ] || fail "$5's window shows another text"
  [ "$(window_text "$2 - Quillbox")" = "$3" ] || fail "$2's window shows another text"
}

# 1. Names that differ only in letter case.
printf 'upper\n' >"$docs/case/A.txt"
printf 'lower\n' >"$docs/case/a.txt"
two_windows "$docs/case" A.txt upper "$docs/case" a.txt lower
close_all "a.txt - Quillbox" "A.txt - Quillbox"

# 2. A name with a trailing dot.
printf 'plain\n' >"$docs/dots/t.txt"
printf 'dotted\n' >"$docs/dots/t.txt."
start_in "$E2E_TMP" "\\\\?\\$(winpath "$docs/dots")\\t.txt."
first=$LAST_PID
wait_title "t.txt. - Quillbox"
[ "$(window_text "t.txt. - Quillbox")" = dotted ] || fail "t.txt.'s window shows another text"
start_in "$docs/dots" t.txt
wait_exit "$LAST_PID"
wait_title "t.txt - Quillbox"
[ "$(window_text "t.txt - Quillbox")" = plain ] || fail "t.txt's window shows another text"
focus "t.txt. - Quillbox"
sleep 0.5
printf 'changed\n' >"$docs/dots/t.txt."
wait_title "Quillbox"
texts=$(drive texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -qx 't.txt.' || fail "the file-changed dialog says: $texts"
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "Quillbox"
[ "$(window_text "t.txt. - Quillbox")" = changed ] || fail "t.txt. was not reloaded"
expect_file "$docs/dots/t.txt" plain
close_all "t.txt. - Quillbox" "t.txt - Quillbox"

# 3. Requests that arrive while a file loads.
printf 'first\001 line\r\n' >"$docs/loading/a.txt"
ln "$docs/loading/a.txt" "$docs/loading/twin.txt"
printf 'look-alike\r\n' >"$docs/loading/A.txt"
start_in "$docs/loading" a.txt
first=$LAST_PID
question=$(window_with_text "This document contains unknown or invalid characters.") ||
  fail "no invalid-characters question"
start_in "$docs/loading" twin.txt
wait_exit "$LAST_PID"
start_in "$docs/loading" A.txt
wait_exit "$LAST_PID"
wait_title "A.txt - Quillbox"
drive click "$question" OK || fail "no OK in the question"
wait_title "a.txt* - Quillbox"
sleep 0.5
[ "$(drive count "twin.txt - Quillbox" | tr -d '\r')" = 0 ] || fail "twin.txt opened a window"
[ "$(drive count "a.txt* - Quillbox" | tr -d '\r')" = 1 ] || fail "a.txt is not open once"
[ "$(window_text "A.txt - Quillbox")" = look-alike ] || fail "A.txt's window shows another text"
keys "a.txt* - Quillbox" ctrl+q
drive click Quillbox No || fail "no close question for a.txt"
wait_gone "a.txt* - Quillbox"
close_all "A.txt - Quillbox"

# 4. Two file systems that give their files the same identity numbers.
if ! mount_tmpfs "$E2E_TMP/m1" || ! mount_tmpfs "$E2E_TMP/m2"; then
  echo "note: tmpfs cannot be mounted here (not root?); the two-file-systems part is skipped"
  echo "PASS $E2E_NAME"
  exit 0
fi
printf 'a\n' >"$E2E_TMP/m1/a.txt"
ln "$E2E_TMP/m1/a.txt" "$E2E_TMP/m1/second name.txt"
printf 'b\n' >"$E2E_TMP/m2/b.txt"
# The same size and the same times, as two files written at once get them
# from Linux's clock of a few milliseconds.
touch -d '2020-01-01 12:00:00' "$E2E_TMP/m1/a.txt" "$E2E_TMP/m2/b.txt"
inodes=$(stat -c %i "$E2E_TMP/m1/a.txt" "$E2E_TMP/m2/b.txt" | sort -u | wc -l)
[ "$inodes" = 1 ] || echo "note: the two tmpfs files have different inode numbers here"
two_windows "$E2E_TMP/m1" a.txt a "$E2E_TMP/m2" b.txt b
keys "b.txt - Quillbox" ctrl+q
wait_gone "b.txt - Quillbox"
type_text "a.txt - Quillbox" "x"
wait_title "a.txt* - Quillbox"
save_as "a.txt* - Quillbox" "$(winpath "$E2E_TMP/m2")\\b.txt" replace
wait_title "b.txt - Quillbox"
expect_file "$E2E_TMP/m2/b.txt" xa
expect_file "$E2E_TMP/m1/a.txt" a
expect_file "$E2E_TMP/m1/second name.txt" a
close_all "b.txt - Quillbox"
echo "PASS $E2E_NAME"
