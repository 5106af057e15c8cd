# A program folder of its own whose Plug-ins folder holds one plug-in of
# interface 0.3 that reverses the order of the lines. A UTF-8 file with a
# byte-order mark, CR LF line ends and non-ASCII text is opened, the command
# is run from the Plug-ins menu with the keyboard, and the saved file holds
# the lines in reverse order with its encoding, mark and line ends kept.
. "$(dirname "$0")/lib.sh" "$1"
PROGRAM="$E2E_TMP/program"
mkdir -p "$PROGRAM/Plug-ins" "$E2E_TMP/docs"
cp "$E2E_BIN"/Quillbox.exe "$E2E_BIN"/*.dll "$PROGRAM/"
cp "$E2E_BIN/../e2e-plugins/Reverse.dll" "$PROGRAM/Plug-ins/"
printf '\xef\xbb\xbfone \xe2\x82\xac\r\nna\xc3\xafve\r\nthree \xce\xa9\r\n' >"$E2E_TMP/docs/a.txt"
printf '\xef\xbb\xbfthree \xce\xa9\r\nna\xc3\xafve\r\none \xe2\x82\xac\r\n' >"$E2E_TMP/expected.txt"
(cd "$E2E_TMP/docs" && exec wine "$PROGRAM/Quillbox.exe" a.txt) >>"$E2E_TMP/wine.log" 2>&1 &
E2E_PIDS+=($!)
LAST_PID=$!
wait_title "a.txt - Quillbox"
# Alt+P opens Plug-ins on "Manage Plug-ins"; Down skips the separator to
# the plug-in's entry, Right opens its submenu on its first command.
keys "a.txt - Quillbox" alt+p Down Right Return
wait_title "a.txt* - Quillbox"
if [ -n "${QB_E2E_SCREENSHOT:-}" ]; then
  keys "a.txt* - Quillbox" alt+p Down Right
  sleep 1
  xwd -root -silent -display "$DISPLAY" | convert xwd:- "$QB_E2E_SCREENSHOT"
  xdotool key Escape Escape Escape
fi
keys "a.txt* - Quillbox" ctrl+s
wait_title "a.txt - Quillbox"
cmp -s "$E2E_TMP/docs/a.txt" "$E2E_TMP/expected.txt" ||
  fail "saved bytes differ: $(od -c "$E2E_TMP/docs/a.txt" | head -5)"
keys "a.txt - Quillbox" ctrl+q
wait_exit "$LAST_PID"
echo "PASS $E2E_NAME"
