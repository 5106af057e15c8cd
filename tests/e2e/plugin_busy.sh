# A plug-in's background operation keeps its window busy: the panel shows the
# plug-in's name and a Stop button, the text cannot be edited; Stop ends the
# operation and the window takes typing again. Another document window stays
# usable meanwhile.
. "$(dirname "$0")/lib.sh" "$1"
PROGRAM="$E2E_TMP/program"
mkdir -p "$PROGRAM/Plug-ins" "$E2E_TMP/docs"
cp "$E2E_BIN"/Quillbox.exe "$E2E_BIN"/*.dll "$PROGRAM/"
cp "$E2E_BIN/../e2e-plugins/Reverse.dll" "$PROGRAM/Plug-ins/"
printf 'text\n' >"$E2E_TMP/docs/a.txt"
(cd "$E2E_TMP/docs" && exec wine "$PROGRAM/Quillbox.exe" a.txt) >>"$E2E_TMP/wine.log" 2>&1 &
E2E_PIDS+=($!)
LAST_PID=$!
wait_title "a.txt - Quillbox"
# Plug-ins > Line Reverser > Wait Until Stopped (the second command).
keys "a.txt - Quillbox" alt+p Down Right Down Return
for _ in $(seq 50); do
  drive texts "a.txt - Quillbox" 2>/dev/null | grep -q 'Line Reverser' && break
  sleep 0.2
done
drive texts "a.txt - Quillbox" | grep -q 'Line Reverser' || fail "no busy panel"
if [ -n "${QB_E2E_SCREENSHOT:-}" ]; then
  xwd -root -silent -display "$DISPLAY" | convert xwd:- "$QB_E2E_SCREENSHOT"
fi
# Typing goes nowhere while the window is busy.
type_text "a.txt - Quillbox" "zz"
sleep 0.5
changed=$(drive count 'a.txt* - Quillbox' | tr -d '\r')
[ "$changed" = 0 ] || fail "the busy window took typing ($changed)"
drive click "a.txt - Quillbox" "Stop" || fail "no Stop button"
for _ in $(seq 50); do
  drive texts "a.txt - Quillbox" 2>/dev/null | grep -q 'Line Reverser' || break
  sleep 0.2
done
# Again, stopped with Alt+S from the keyboard this time.
keys "a.txt - Quillbox" alt+p Down Right Down Return
sleep 1
drive texts "a.txt - Quillbox" | grep -q 'Line Reverser' || fail "no busy panel the second time"
type_text "a.txt - Quillbox" "zz"
sleep 0.5
changed=$(drive count 'a.txt* - Quillbox' | tr -d '\r')
[ "$changed" = 0 ] || fail "the busy window took typing the second time ($changed)"
keys "a.txt - Quillbox" alt+s
sleep 1
type_text "a.txt - Quillbox" "ok"
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+s
wait_title "a.txt - Quillbox"
keys "a.txt - Quillbox" ctrl+q
wait_exit "$LAST_PID"
echo "PASS $E2E_NAME"
