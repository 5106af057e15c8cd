# File > Options..., then OK; Ctrl+O, a path typed into the open dialog and
# Enter open the document.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'opened\n' >"$E2E_TMP/docs/o.txt"
start_in "$E2E_TMP/docs"
wait_title "Quillbox"
keys "Quillbox" n
wait_title "Untitled - Quillbox"
keys "Untitled - Quillbox" alt+f Up Up Return
wait_title "Options"
drive click "Options" "OK" || fail "no OK in Options"
wait_gone "Options"
keys "Untitled - Quillbox" ctrl+o
wait_title "Open"
sleep 0.5
xdotool type --delay 40 "$(winpath "$E2E_TMP/docs/o.txt")"
xdotool key Return
wait_title "o.txt - Quillbox"
echo "PASS $E2E_NAME"
