# A save writes the document's own file and nothing else, whatever names
# lead to it on a Linux file system:
#   - through a symbolic link (a relative one, and a chain whose first link
#     lies in another folder than the file): the file at the end of the
#     chain gets the text, the links stay links, and neither folder gains or
#     loses a name; the file is watched where it lives, so another
#     program's change raises the file-changed dialog and our own save none;
#   - a file with a second name (hard link): both names show the text and
#     stay one file, also after a Save As onto the second name, which the
#     window then bears;
#   - A.txt beside a.txt: the save of A.txt writes A.txt, and a.txt keeps
#     its bytes.
. "$(dirname "$0")/lib.sh" "$1"

# The names of a folder with their kinds and link targets.
listing() {
  find "$1" -mindepth 1 -printf '%y %P %l\n' | sort
}

expect_listing() {
  local folder=$1 before=$2
  [ "$(listing "$folder")" = "$before" ] ||
    fail "$folder changed: $(listing "$folder" | tr '\n' ';') instead of $(echo "$before" | tr '\n' ';')"
}

# Types $2 at the start of the window captioned "$1 - Quillbox" and saves.
type_and_save() {
  local name=$1 text=$2
  keys "$name - Quillbox" ctrl+Home
  type_text "$name - Quillbox" "$text"
  wait_title "$name* - Quillbox"
  keys "$name* - Quillbox" ctrl+s
  wait_title "$name - Quillbox"
}

# No box may follow our own save.
expect_no_dialog() {
  sleep 1.5
  [ "$(drive count Quillbox | tr -d '\r')" = 0 ] || fail "$1"
}

# Symbolic links.
home="$E2E_TMP/home"
links="$E2E_TMP/links"
mkdir -p "$home" "$links"
printf 'target\n' >"$home/doc.txt"
ln -s doc.txt "$home/near.txt"
ln -s "$home/near.txt" "$links/far.txt"
home_before=$(listing "$home")
links_before=$(listing "$links")

start_in "$home" near.txt
wait_title "near.txt - Quillbox"
type_and_save near.txt "N"
[ -L "$home/near.txt" ] || fail "near.txt is no longer a link"
expect_file "$home/doc.txt" "Ntarget"
expect_listing "$home" "$home_before"
quit_program "near.txt - Quillbox"

start_in "$E2E_TMP" "$(winpath "$links/far.txt")"
wait_title "far.txt - Quillbox"
type_and_save far.txt "F"
[ -L "$links/far.txt" ] && [ -L "$home/near.txt" ] || fail "a link of the chain is no longer one"
expect_file "$home/doc.txt" "FNtarget"
expect_listing "$home" "$home_before"
expect_listing "$links" "$links_before"
expect_no_dialog "our own save through the links raised a box"
# Watched where the file lives.
printf 'changed outside\n' >"$home/doc.txt"
wait_title "Quillbox"
drive texts "Quillbox" | tr -d '\r' | grep -qx 'Modified' || fail "no file-changed dialog"
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "Quillbox"
type_and_save far.txt "G"
expect_file "$home/doc.txt" "Gchanged outside"
expect_listing "$home" "$home_before"
expect_listing "$links" "$links_before"
expect_no_dialog "our own save after the reload raised a box"
quit_program "far.txt - Quillbox"

# A file with two names.
twins="$E2E_TMP/twins"
mkdir -p "$twins"
printf 'one file\n' >"$twins/doc.txt"
ln "$twins/doc.txt" "$twins/twin.txt"

# Both names are one file holding $1.
expect_one_file() {
  expect_file "$twins/doc.txt" "$1"
  expect_file "$twins/twin.txt" "$1"
  [ "$(stat -c %i "$twins/doc.txt")" = "$(stat -c %i "$twins/twin.txt")" ] &&
    [ "$(stat -c %h "$twins/doc.txt")" = 2 ] || fail "doc.txt and twin.txt are no longer one file"
  [ "$(ls -A "$twins" | tr '\n' ' ')" = "doc.txt twin.txt " ] || fail "twins holds $(ls -A "$twins")"
}

start_in "$twins" doc.txt
wait_title "doc.txt - Quillbox"
type_and_save doc.txt "D"
expect_one_file "Done file"

type_text "doc.txt - Quillbox" "S"
keys "doc.txt* - Quillbox" alt+f a
wait_title "Save As"
sleep 0.5
# The name field holds the document's name, selected or not.
xdotool key End shift+Home BackSpace
xdotool type --delay 40 "$(winpath "$twins/twin.txt")"
xdotool key Return
# Wine's replace question is captioned "Error".
box_texts Error | tr -d '\r' | grep -q 'already exists' || fail "no replace question"
drive click Error "Yes" || fail "no Yes in the replace question"
wait_title "twin.txt - Quillbox"
expect_one_file "DSone file"
quit_program "twin.txt - Quillbox"

# Names that differ only in letter case.
cases="$E2E_TMP/cases"
mkdir -p "$cases"
printf 'upper\n' >"$cases/A.txt"
printf 'lower\n' >"$cases/a.txt"
start_in "$cases" A.txt
wait_title "A.txt - Quillbox"
type_and_save A.txt "Q"
expect_file "$cases/A.txt" "Qupper"
expect_file "$cases/a.txt" "lower"
[ "$(ls -A "$cases" | tr '\n' ' ')" = "A.txt a.txt " ] || fail "cases holds $(ls -A "$cases")"
quit_program "A.txt - Quillbox"
echo "PASS $E2E_NAME"
