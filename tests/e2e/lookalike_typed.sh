# A name typed in another letter case than the file's (a case-sensitive
# Linux folder holds only readme.txt) opens that file under its own
# spelling, every part of the path, as Windows would: from the command
# line of a first start, of a hand-off (the folder in another case too)
# and from the open dialog. Where several files answer to a name and none
# is spelled as typed, a box names them and nothing opens.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs" "$docs/many"
printf 'the readme\n' >"$docs/readme.txt"
printf 'other\n' >"$docs/other.txt"
printf 'first\n' >"$docs/many/Notes.txt"
printf 'second\n' >"$docs/many/notes.txt"
dir=$(winpath "$docs")

# The window of readme.txt shows its text and is listed under its own path;
# it is closed again.
expect_readme() {
  wait_title "readme.txt - Quillbox" 10000
  [ "$(window_text "readme.txt - Quillbox")" = "the readme" ] || fail "$1: another text"
  recent_text | grep -qF "$dir\\readme.txt" || fail "$1: the recent list: $(recent_text)"
  recent_text | grep -qE '\\(README\.TXT|Readme\.TXT|DOCS\\)' &&
    fail "$1: the recent list holds the typed spelling: $(recent_text)"
  keys "readme.txt - Quillbox" ctrl+q
  wait_gone "readme.txt - Quillbox"
}

start_in "$docs" README.TXT
first=$LAST_PID
expect_readme "a first start with README.TXT"
wait_exit "$first"

start_in "$docs" other.txt
first=$LAST_PID
wait_title "other.txt - Quillbox"
start_in "$E2E_TMP" 'DOCS\Readme.TXT'
expect_readme "a hand-off of DOCS\\Readme.TXT"
wait_exit "$LAST_PID"

keys "other.txt - Quillbox" ctrl+o
wait_title "Open"
sleep 0.5
xdotool type --delay 40 "$dir\\README.TXT"
xdotool key Return
expect_readme "the open dialog"

# Two files answer to NOTES.TXT: a box names both, nothing opens.
start_in "$docs" 'many\NOTES.TXT'
texts=$(box_texts Quillbox | tr -d '\r')
shot lookalike_typed_several
for f in Notes.txt notes.txt; do
  echo "$texts" | grep -qxF "'$dir\\many\\$f'" || fail "the box does not name $f: $texts"
done
echo "$texts" | grep -qF "'$dir\\many\\NOTES.TXT'" || fail "the box does not name the name given: $texts"
drive click Quillbox OK || fail "no OK in the box"
wait_exit "$LAST_PID"
drive list | tr -d '\r' | grep -qi '"notes.txt - Quillbox"' && fail "a notes file was opened"
expect_file "$docs/many/Notes.txt" first
expect_file "$docs/many/notes.txt" second

keys "other.txt - Quillbox" ctrl+q
wait_gone "other.txt - Quillbox"
# The hand-off that opened nothing brought the welcome window up.
keys "Quillbox" q
wait_exit "$first"
echo "PASS $E2E_NAME"
