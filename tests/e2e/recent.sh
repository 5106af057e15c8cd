# Open Recent: files opened earlier are listed most recent first; an entry is
# opened from the welcome window by keys and from File > Open Recent; a
# deleted file gives the box and leaves the list and the file on disk.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
for n in a b c; do printf '%s\n' "$n" >"$E2E_TMP/docs/$n.txt"; done
start_in "$E2E_TMP/docs" a.txt
first=$LAST_PID
wait_title "a.txt - Quillbox"
start_in "$E2E_TMP/docs" b.txt
wait_title "b.txt - Quillbox"
start_in "$E2E_TMP/docs" c.txt
wait_title "c.txt - Quillbox"
for n in a b c; do
  keys "$n.txt - Quillbox" ctrl+q
  wait_gone "$n.txt - Quillbox"
done
wait_exit "$first"
recent_text | grep -q 'c.txt.*b.txt.*a.txt' || fail "recent list: $(recent_text)"

rm "$E2E_TMP/docs/a.txt"
start_in "$E2E_TMP/docs"
first=$LAST_PID
wait_title "Quillbox"
# The list has the focus: the third entry is a.txt.
keys "Quillbox" Down Down Down Return
texts=$(box_texts "Quillbox" | tr -d '\r')
echo "$texts" | grep -q '^Failed to open file: File not found.$' || fail "box: $texts"
drive click "Quillbox" "OK" || fail "no OK"
sleep 1
recent_text | grep -q 'a.txt' && fail "a.txt stayed in the list file"
recent_text | grep -q 'c.txt.*b.txt' || fail "recent list after the failure: $(recent_text)"

keys "Quillbox" Up Up Return
wait_title "c.txt - Quillbox"
wait_gone "Quillbox"
keys "c.txt - Quillbox" alt+f p 2
wait_title "b.txt - Quillbox"

# A double-click on the welcome window's first entry (b.txt, the most
# recent) raises its window; the welcome window hides again.
start_in "$E2E_TMP/docs"
wait_title "Quillbox"
focus "Quillbox"
read -r x y < <(drive point "Quillbox" ListBox 20 6 | tr -d '\r')
[ -n "$y" ] || fail "no list box"
xdotool mousemove "$x" "$y" click --repeat 2 --delay 80 1
wait_gone "Quillbox"
drive activate "b.txt - Quillbox" || fail "b.txt not raised"
echo "PASS $E2E_NAME"
