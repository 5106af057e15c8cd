# A file with two names on a nearly full disk: the save of a text that no
# longer fits leaves both names' bytes exactly as they were, says that the
# disk is full, leaves no temporary file behind and keeps the text unsaved;
# its own writes raise no file-changed dialog; once there is room, the same
# save writes all of it and the names stay one file.
#
# A file system of 256 KiB (tmpfs, which needs root): doc.txt holds 20,000
# "O" and has a second name, twin.txt; a filler of 150,000 bytes leaves
# about 88 KiB. The text grows to about 60,000 bytes: its temporary file
# fits, the file's growth beside it does not. Skipped (77) where nothing can
# be mounted.
. "$(dirname "$0")/lib.sh" "$1"

disk="$E2E_TMP/disk"
if ! mount_tmpfs "$disk" 256k; then
  echo "SKIP $E2E_NAME: a file system of 256 KiB cannot be mounted here (mounting needs root)"
  exit 77
fi
old=$(head -c 20000 /dev/zero | tr '\0' O)
printf '%s' "$old" >"$disk/doc.txt"
ln "$disk/doc.txt" "$disk/twin.txt"
head -c 150000 /dev/zero >"$disk/filler"

# Both names are one file holding $1 (line ends aside), and the folder holds
# nothing else than $2.
expect_one_file() {
  local name
  for name in doc.txt twin.txt; do
    [ "$(tr -d '\r\n' <"$disk/$name")" = "$1" ] ||
      fail "$name holds $(wc -c <"$disk/$name") bytes: $(head -c 40 "$disk/$name")..."
  done
  [ "$(stat -c %i "$disk/doc.txt")" = "$(stat -c %i "$disk/twin.txt")" ] &&
    [ "$(stat -c %h "$disk/doc.txt")" = 2 ] || fail "doc.txt and twin.txt are no longer one file"
  [ "$(ls -A "$disk" | tr '\n' ' ')" = "$2" ] || fail "the disk holds $(ls -A "$disk" | tr '\n' ' ')"
}

start_in "$disk" doc.txt
wait_title "doc.txt - Quillbox"
keys "doc.txt - Quillbox" ctrl+a ctrl+c ctrl+End ctrl+v ctrl+v ctrl+Home
wait_title "doc.txt* - Quillbox"
type_text "doc.txt* - Quillbox" "N"
keys "doc.txt* - Quillbox" ctrl+s

full=$(drive message 112 | tr -d '\r')
[ -n "$full" ] || fail "the system has no text for a full disk"
box=$(box_texts "Quillbox 0.3" | tr -d '\r')
shot save_full_disk
expect_one_file "$old" "doc.txt filler twin.txt "
printf '%s\n' "$box" | grep -qxF "Failed to save document." || fail "no failed save: $box"
printf '%s\n' "$box" | grep -qxF "$full" || fail "the box does not say '$full': $box"
printf '%s\n' "$box" | grep -q "kept in" && fail "a temporary file is named although the file is whole: $box"
drive click "Quillbox 0.3" "OK" || fail "no OK"
wait_title "doc.txt* - Quillbox"
expect_one_file "$old" "doc.txt filler twin.txt "
# The failed save's own writes are no change by another program, however
# late their notice comes: no file-changed dialog.
if drive wait "Quillbox" 2000 2>/dev/null; then
  fail "the failed save is reported as a change by another program"
fi

# Room again: the same save writes the whole text into the one file.
rm "$disk/filler"
keys "doc.txt* - Quillbox" ctrl+s
wait_title "doc.txt - Quillbox"
expect_one_file "N$old$old$old" "doc.txt twin.txt "
quit_program "doc.txt - Quillbox"
echo "PASS $E2E_NAME"
