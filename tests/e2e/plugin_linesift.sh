# Linesift through the real host (interface 0.0): files in each newline form,
# with and without a final newline, are saved sorted in the same form; a
# first line "*-f <path>" writes the sorted lines to that file (CR LF, no
# final newline) and leaves the document without the command line, or says
# so when it cannot open that file; a document with a character outside
# Windows-1252 is refused before the plug-in runs, and its file stays as it
# was.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
docs="$E2E_TMP/docs"
mkdir -p "$docs"

# sift <file>: opens it, runs Linesift (Manage Plug-ins, separator,
# Charback, Compatibility, Linesift), and waits for the change.
sift() {
  open_with_plugins "$docs" "$1"
  keys "$1 - Quillbox" alt+p Down Down Down Return
  wait_title "$1* - Quillbox"
}

# Each case: a name, the newline, and the final newline ("" or the newline).
while read -r name nl final; do
  [ "$final" = yes ] && end=$nl || end=
  printf "pear${nl}Apple${nl}fig${nl}apple${nl}fi${end}" >"$docs/$name.txt"
  printf "Apple${nl}apple${nl}fi${nl}fig${nl}pear${end}" >"$E2E_TMP/expected"
  sift "$name.txt"
  keys "$name.txt* - Quillbox" ctrl+s
  wait_title "$name.txt - Quillbox"
  cmp -s "$docs/$name.txt" "$E2E_TMP/expected" ||
    fail "$name.txt saved as: $(od -c "$docs/$name.txt" | head -4)"
  quit_program "$name.txt - Quillbox"
done <<'CASES'
lf \n yes
lf-open \n no
crlf \r\n yes
crlf-open \r\n no
cr \r yes
cr-open \r no
CASES

# The command line names an absolute path; the file is written with CR LF
# and no final newline whatever the document's form.
out="$E2E_TMP/out dir/sorted.txt"
mkdir -p "$E2E_TMP/out dir"
printf '*-f %s\nzeta\nalpha\nmid\n' "$(winpath "$out")" >"$docs/cmd.txt"
sift cmd.txt
printf 'alpha\r\nmid\r\nzeta' >"$E2E_TMP/expected"
cmp -s "$out" "$E2E_TMP/expected" || fail "output file holds: $(od -c "$out" 2>&1 | head -4)"
keys "cmd.txt* - Quillbox" ctrl+s
wait_title "cmd.txt - Quillbox"
printf 'alpha\nmid\nzeta\n' >"$E2E_TMP/expected"
cmp -s "$docs/cmd.txt" "$E2E_TMP/expected" ||
  fail "cmd.txt saved as: $(od -c "$docs/cmd.txt" | head -4)"
quit_program "cmd.txt - Quillbox"

# An output file that cannot be opened: Linesift's own box names it, and the
# document and its file stay as they were.
missing="$(winpath "$E2E_TMP")\\no such folder\\sorted.txt"
printf '*-f %s\nzeta\nalpha\n' "$missing" >"$docs/nofile.txt"
cp "$docs/nofile.txt" "$E2E_TMP/expected"
open_with_plugins "$docs" nofile.txt
keys "nofile.txt - Quillbox" alt+p Down Down Down Return
box=$(window_with_text "Failed to Open File:") || fail "no box about the output file"
drive texts "$box" | tr -d '\r' | grep -qF -- "$missing" || fail "the box does not name the file"
shot linesift-open-failed
drive click "$box" "OK" || fail "no OK button in '$box'"
wait_gone "$box"
[ "$(drive count 'nofile.txt* - Quillbox' | tr -d '\r')" = 0 ] || fail "the document changed"
cmp -s "$docs/nofile.txt" "$E2E_TMP/expected" || fail "nofile.txt changed"
quit_program "nofile.txt - Quillbox"

# Omega (a UTF-8 file with its byte-order mark) is not in Windows-1252: the
# host refuses, the document and its file stay as they were.
printf '\xef\xbb\xbfb\n\xce\xa9\na\n' >"$docs/omega.txt"
cp "$docs/omega.txt" "$E2E_TMP/expected"
open_with_plugins "$docs" omega.txt
keys "omega.txt - Quillbox" alt+p Down Down Down Return
box=$(window_with_text "This plug-in can only work on text in the Windows-1252 character set") ||
  fail "no refusal box"
shot linesift-refused
drive click "$box" "OK" || fail "no OK button in '$box'"
wait_gone "$box"
[ "$(drive count 'omega.txt* - Quillbox' | tr -d '\r')" = 0 ] || fail "the refused document changed"
cmp -s "$docs/omega.txt" "$E2E_TMP/expected" || fail "omega.txt changed"
quit_program "omega.txt - Quillbox"
echo "PASS $E2E_NAME"
