# One file, one window, however its path is spelled. A first start opens
# Z:\...\a.txt; second starts with \\?\Z:\...\a.txt and the other spellings
# of it (the folders' letter case, "..", "/", an 8.3 name, a folder reached
# through a link, another drive letter for the folder) each bring its window
# to the front and open no other. The file's name in another letter case
# names no file as typed in this folder, which tells letter case apart, but
# a.txt alone answers to it: that start finds a.txt's window too. A file
# opened through \\?\ is watched: another
# program's change raises the file-changed dialog, and OK reloads it. Two
# files on two tmpfs mounts, to which Wine gives the same volume serial
# number and file index, still open in two windows.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs/A Long Folder Name"
printf 'line one\n' >"$docs/A Long Folder Name/a.txt"
printf 'b\n' >"$docs/b.txt"
printf 'c\n' >"$docs/c.txt"
ln -s docs "$E2E_TMP/link"
# Taken before the folder has a drive letter of its own, which Wine would
# then name it by.
win=$(winpath "$docs")

# Another drive letter for the folder, for this scenario only; it goes
# before the scenario's own cleanup.
letter=""
identity_cleanup() {
  drive killapp "Quillbox 0.3" >/dev/null 2>&1 || true
  [ -z "$letter" ] || rm -f "$WINEPREFIX/dosdevices/$letter:"
}
trap 'identity_cleanup; e2e_cleanup' EXIT
for l in q r s t u v w x y m n o p; do
  if [ ! -e "$WINEPREFIX/dosdevices/$l:" ] && [ ! -L "$WINEPREFIX/dosdevices/$l:" ]; then
    ln -s "$docs" "$WINEPREFIX/dosdevices/$l:"
    letter=$l
    break
  fi
done
[ -n "$letter" ] || fail "no free drive letter in the Wine prefix"

# The number of document windows.
windows() {
  drive list | tr -d '\r' | grep -c ' - Quillbox"$' || true
}

file="$win\\A Long Folder Name\\a.txt"
start_in "$docs" "$file"
wait_title "a.txt - Quillbox"
start_in "$docs" b.txt
wait_exit "$LAST_PID"
wait_title "b.txt - Quillbox"

short=$(drive shortpath "$file" | tr -d '\r')
[ -n "$short" ] && [ "$short" != "$file" ] || fail "no 8.3 name for $file"
spellings=(
  "\\\\?\\$file"
  "$(printf '%s' "$win\\A Long Folder Name" | tr '[:lower:]' '[:upper:]')\\a.txt"
  "$win\\A Long Folder Name\\..\\A Long Folder Name\\a.txt"
  "$(printf '%s' "$file" | tr '\\' /)"
  "$short"
  "$(winpath "$E2E_TMP/link")\\A Long Folder Name\\a.txt"
  "${letter^^}:\\A Long Folder Name\\a.txt"
)
for spelling in "${spellings[@]}"; do
  drive activate "b.txt - Quillbox" || fail "cannot activate b.txt"
  start_in "$E2E_TMP" "$spelling"
  wait_exit "$LAST_PID"
  [ "$EXIT_CODE" = 0 ] || fail "the start with $spelling ended with $EXIT_CODE"
  deadline=$((SECONDS + 10))
  until [ "$(drive foreground | tr -d '\r')" = "a.txt - Quillbox" ]; do
    [ $SECONDS -lt $deadline ] || fail "$spelling did not bring a.txt to the front"
    sleep 0.1
  done
  [ "$(drive count 'a.txt - Quillbox' | tr -d '\r')" = 1 ] || fail "$spelling opened a second a.txt"
  [ "$(windows)" = 2 ] || fail "$spelling: $(windows) document windows"
done

# Opened through \\?\ and changed by another program.
start_in "$E2E_TMP" "\\\\?\\$win\\c.txt"
wait_exit "$LAST_PID"
wait_title "c.txt - Quillbox"
focus "c.txt - Quillbox"
sleep 0.5
printf 'changed outside\n' >"$docs/c.txt"
wait_title "Quillbox"
texts=$(drive texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -qx 'c.txt' && echo "$texts" | grep -qx 'Modified' ||
  fail "the file-changed dialog says: $texts"
drive click "Quillbox" "OK" || fail "no OK"
wait_gone "Quillbox"
keys "c.txt - Quillbox" ctrl+Home
type_text "c.txt - Quillbox" "new "
wait_title "c.txt* - Quillbox"
keys "c.txt* - Quillbox" ctrl+s
wait_title "c.txt - Quillbox"
expect_file "$docs/c.txt" "new changed outside"

# Two files of two Unix file systems with the same inode number.
for m in t1 t2; do
  if mount_tmpfs "$E2E_TMP/$m"; then
    printf '%s\n' "$m" >"$E2E_TMP/$m/f.txt"
  fi
done
if [ "${#E2E_MOUNTS[@]}" = 2 ]; then
  inodes=$(stat -c %i "$E2E_TMP/t1/f.txt" "$E2E_TMP/t2/f.txt" | sort -u | wc -l)
  [ "$inodes" = 1 ] || echo "note: the two tmpfs files have different inode numbers here"
  start_in "$E2E_TMP/t1" f.txt
  wait_exit "$LAST_PID"
  wait_title "f.txt - Quillbox"
  start_in "$E2E_TMP/t2" f.txt
  wait_exit "$LAST_PID"
  deadline=$((SECONDS + 10))
  until [ "$(drive count 'f.txt - Quillbox' | tr -d '\r')" = 2 ]; do
    [ $SECONDS -lt $deadline ] || fail "the second tmpfs file did not open a window of its own"
    sleep 0.1
  done
else
  echo "note: tmpfs cannot be mounted here; the two-file-systems part is skipped"
fi

# The file's name in another letter case: a.txt, the one file that answers.
upper="$win\\A Long Folder Name\\A.TXT"
drive activate "b.txt - Quillbox" || fail "cannot activate b.txt"
start_in "$E2E_TMP" "$upper"
wait_exit "$LAST_PID"
expect_foreground "a.txt - Quillbox"
[ "$(drive count 'a.txt - Quillbox' | tr -d '\r')" = 1 ] || fail "$upper opened a second a.txt"
drive list | tr -d '\r' | grep -qF ' #32770 "Quillbox"' && fail "a box: $(drive texts Quillbox | tr -d '\r')"
echo "PASS $E2E_NAME"
