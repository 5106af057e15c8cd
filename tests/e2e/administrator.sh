# The administrator hand-off. The elevation query is told "not elevated"
# (under Wine the token always is); the access check, the start of
# QuillboxAdmin.exe and that build's own single instance run for real.
# A pattern over a writable and a protected file opens the first here and
# the second in the administrator build; the editor keeps running. A
# protected file handed over later goes to the running administrator
# instance (still one administrator process).
. "$(dirname "$0")/lib.sh" "$1"
export QB_TEST_NOT_ELEVATED=1
mkdir -p "$E2E_TMP/docs"
printf 'w\n' >"$E2E_TMP/docs/w.txt"
printf 'r\n' >"$E2E_TMP/docs/r.txt"
chmod 444 "$E2E_TMP/docs/r.txt"
start_in "$E2E_TMP/docs" '*.txt'
editor=$LAST_PID
wait_title "w.txt - Quillbox"
wait_title "r.txt - Admin Quillbox" 30000
kill -0 "$editor" 2>/dev/null || fail "the editor ended"

printf 'r2\n' >"$E2E_TMP/docs/r2.log"
chmod 444 "$E2E_TMP/docs/r2.log"
start_in "$E2E_TMP/docs" r2.log
wait_title "r2.log - Admin Quillbox" 30000
pids=$(drive list | grep -E '"r2?\.(txt|log) - Admin Quillbox"' | awk '{print $2}' | sort -u | wc -l)
[ "$pids" = 1 ] || fail "the administrator windows belong to $pids processes"
drive alive "Quillbox 0.3" >/dev/null || fail "the editor is gone"
echo "PASS $E2E_NAME"
