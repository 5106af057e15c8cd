# A file named outside the Basic Multilingual Plane ("🙂.txt", U+1F642, two
# UTF-16 units): handed over by a second start, edited and saved byte for
# byte, reopened from the recent list and edited again, then opened by the
# absolute path of a new start. The caption shows each unit of the pair as
# "?"; the file system and the recent list get the name whole. The run's
# locale is UTF-8, so Wine turns the argument into the right units.
. "$(dirname "$0")/lib.sh" "$1"
name=$'\xF0\x9F\x99\x82.txt'
caption="??.txt - Quillbox"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
printf 'first line\n' >"$docs/$name"

# expect_bytes FILE TEXT: the file holds exactly these bytes.
expect_bytes() {
  printf '%s' "$2" >"$E2E_TMP/expected"
  cmp -s "$1" "$E2E_TMP/expected" || fail "$1 holds '$(od -c "$1" 2>&1)'"
}

# The hand-off: the running instance shows its welcome window.
start_in "$docs"
first=$LAST_PID
wait_title "Quillbox"
start_in "$docs" "$name"
wait_title "$caption"
wait_exit "$LAST_PID"
shot names_outside_bmp
type_text "$caption" "xy"
wait_title "??.txt* - Quillbox"
keys "??.txt* - Quillbox" ctrl+s
wait_title "$caption"
expect_bytes "$docs/$name" $'xyfirst line\n'
# Nothing was written under a cut name, and no temporary file is left.
[ "$(ls -A "$docs")" = "$name" ] || fail "files: $(ls -A "$docs")"
# The recent list holds the name's units: D83D DE42 then ".txt".
od -An -tx1 -v "$(recent_file)" | tr -d ' \n' | grep -q '3dd842de2e00740078007400$' ||
  fail "recent list: $(od -An -tx1 -v "$(recent_file)")"
keys "$caption" ctrl+q
wait_gone "$caption"

# The recent list: the first entry of the welcome window.
keys "Quillbox" Down Return
wait_title "$caption"
type_text "$caption" "z"
keys "??.txt* - Quillbox" ctrl+s
wait_title "$caption"
expect_bytes "$docs/$name" $'zxyfirst line\n'
LAST_PID=$first
quit_program "$caption"

# A new start with the absolute path, as a user types it.
full=$(winpath "$docs/$name")
case "$full" in *'\'"$name") ;; *) fail "winepath gave '$full'" ;; esac
start_in "$E2E_TMP" "$full"
wait_title "$caption"
drive list | tr -d '\r' | grep -q '#32770' && fail "a box: $(drive list)"
quit_program "$caption"
expect_bytes "$docs/$name" $'zxyfirst line\n'
echo "PASS $E2E_NAME"
