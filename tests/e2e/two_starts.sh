# Two starts at the same moment with two files: one process, two document
# windows, and no "Mutex conflict" box.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/docs"
printf 'x\n' >"$E2E_TMP/docs/x.txt"
printf 'y\n' >"$E2E_TMP/docs/y.txt"
start_in "$E2E_TMP/docs" x.txt
p1=$LAST_PID
start_in "$E2E_TMP/docs" y.txt
p2=$LAST_PID
wait_title "x.txt - Quillbox" 30000
wait_title "y.txt - Quillbox" 30000
[ "$(drive count Quillbox | tr -d '\r')" = 0 ] || fail "a box appeared"
pids=$(drive list | grep -E '"(x|y)\.txt - Quillbox"' | awk '{print $2}' | sort -u | wc -l)
[ "$pids" = 1 ] || fail "the two windows belong to $pids processes"
alive=0
kill -0 "$p1" 2>/dev/null && alive=$((alive + 1))
kill -0 "$p2" 2>/dev/null && alive=$((alive + 1))
[ "$alive" = 1 ] || fail "$alive processes still run"
echo "PASS $E2E_NAME"
