# A second start from another folder with a relative file hands it to the
# running instance, which opens a second window; the second process ends at
# once and one process holds both windows. Hostile hand-off records sent from
# another process are ignored and leave the program running; a valid one
# afterwards still opens its file.
. "$(dirname "$0")/lib.sh" "$1"
mkdir -p "$E2E_TMP/one" "$E2E_TMP/two"
printf 'a\n' >"$E2E_TMP/one/a.txt"
printf 'b\n' >"$E2E_TMP/two/b.txt"
printf 'c\n' >"$E2E_TMP/two/c.txt"
start_in "$E2E_TMP/one" a.txt
first=$LAST_PID
wait_title "a.txt - Quillbox"
start_in "$E2E_TMP/two" b.txt
second=$LAST_PID
wait_title "b.txt - Quillbox"
wait_exit "$second"
[ "$EXIT_CODE" = 0 ] || fail "the second start ended with $EXIT_CODE"
kill -0 "$first" 2>/dev/null || fail "the first instance ended"
pids=$(drive list | grep -E '"(a|b)\.txt - Quillbox"' | awk '{print $2}' | sort -u | wc -l)
[ "$pids" = 1 ] || fail "the two windows belong to $pids processes"

for kind in nulldata size0 size7 odd nhuge nhalf ntoomany mshort mlong nuldir nulline n32768; do
  answer=$(drive handoff "Quillbox 0.3" "$kind" | tr -d '\r')
  [ "$answer" = 0 ] || fail "record $kind answered '$answer'"
done
kill -0 "$first" 2>/dev/null || fail "a hostile record ended the program"
[ "$(drive count Quillbox | tr -d '\r')" = 0 ] || fail "a hostile record showed a window"

dir=$(winpath "$E2E_TMP/two")
answer=$(drive handoff "Quillbox 0.3" "valid:$dir|Quillbox.exe c.txt" | tr -d '\r')
[ "$answer" = 1 ] || fail "the valid record answered '$answer'"
wait_title "c.txt - Quillbox"
echo "PASS $E2E_NAME"
