# Charback through the real host: "Charbackify Document" puts the decoded
# text below each code line; "Character Map" finds no charmap.exe under Wine
# and says so in a box, after which the plug-in is still enabled and a
# second Charbackify decodes again; with a charmap.exe present it is started.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
mkdir -p "$E2E_TMP/docs"
printf '0x48656C6C6F\nL0x0041\n' >"$E2E_TMP/docs/a.txt"
open_with_plugins "$E2E_TMP/docs" a.txt
# Alt+P opens Plug-ins on "Manage Plug-ins"; Down skips the separator to
# Charback, Right opens its submenu on "Charbackify Document".
keys "a.txt - Quillbox" alt+p Down Right
shot charback-menu
xdotool key --delay 60 Return
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+s
wait_title "a.txt - Quillbox"
printf '0x48656C6C6F\nHello\nL0x0041\nA\n' >"$E2E_TMP/expected.txt"
cmp -s "$E2E_TMP/docs/a.txt" "$E2E_TMP/expected.txt" ||
  fail "saved bytes differ: $(od -c "$E2E_TMP/docs/a.txt" | head -5)"
keys "a.txt - Quillbox" alt+p Down Right Down Return
box=$(window_with_text "Failed to run Character Map.") ||
  fail "no box about Character Map"
drive texts "$box" | tr -d '\r' | grep -q 'charmap.exe was not found.' ||
  fail "the box does not name the missing file: $(drive texts "$box")"
shot charback-charmap
drive click "$box" "OK" || fail "no OK button in '$box'"
wait_gone "$box"
# The document is unchanged by the box; decoding again puts a second
# decoded line below each code line.
drive count "a.txt - Quillbox" | grep -q '^1' || fail "the box changed the document"
keys "a.txt - Quillbox" alt+p Down Right Return
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+s
wait_title "a.txt - Quillbox"
printf '0x48656C6C6F\nHello\nHello\nL0x0041\nA\nA\n' >"$E2E_TMP/expected.txt"
cmp -s "$E2E_TMP/docs/a.txt" "$E2E_TMP/expected.txt" ||
  fail "saved bytes differ: $(od -c "$E2E_TMP/docs/a.txt" | head -5)"
# With a stand-in charmap.exe in the prefix's system folder (the one a
# 32-bit program sees), "Character Map" starts it and shows no box.
system="$WINEPREFIX/drive_c/windows/syswow64"
[ -d "$system" ] || system="$WINEPREFIX/drive_c/windows/system32"
[ ! -e "$system/charmap.exe" ] || fail "the prefix already has a charmap.exe"
remove_standin() {
  rm -f "$system/charmap.exe" "$system/charmap.started"
  e2e_cleanup
}
trap remove_standin EXIT
cp "$E2E_BIN/qbstandin.exe" "$system/charmap.exe"
keys "a.txt - Quillbox" alt+p Down Right Down Return
deadline=$((SECONDS + 20))
until [ -e "$system/charmap.started" ]; do
  [ $SECONDS -lt $deadline ] || fail "the stand-in charmap.exe was not started"
  sleep 0.2
done
! window_with_text "Failed to run Character Map." 2 >/dev/null || fail "a box despite the start"
[ "$(drive count 'a.txt - Quillbox' | tr -d '\r')" = 1 ] || fail "starting Character Map changed the document"
quit_program "a.txt - Quillbox"
echo "PASS $E2E_NAME"
