# Hand-offs that arrive while the running instance waits in a modal loop of
# a load, the invalid-characters question of c.txt.
# 1. c.txt given to the first start: while its question is up a second start
#    hands over p.txt and a third c.txt itself. p.txt opens at once in a
#    window of its own, the second c.txt is dropped (it is being opened
#    already), and both starts end. After the answer: two windows in one
#    process, no box, nothing written behind the user's back.
# 2. The same nested inside a hand-off, with the test plug-in loaded: c.txt
#    handed over (that start waits while the question is up), p.txt handed
#    over meanwhile. The test plug-in, used once in each window, is told of
#    every document under its key: three documents, three keys, and c.txt's
#    key is the lower one although p.txt was made inside c.txt's load.
. "$(dirname "$0")/lib.sh" "$1"
PROGRAM="$E2E_TMP/program"
docs="$E2E_TMP/docs"
mkdir -p "$PROGRAM/Plug-ins" "$docs"
cp "$E2E_BIN"/Quillbox.exe "$E2E_BIN"/*.dll "$PROGRAM/"
# The test plug-in writes down every document the host announces.
cp "$E2E_BIN/../e2e-plugins/Reverse.dll" "$PROGRAM/Plug-ins/"
log="$E2E_TMP/documents.log"
QB_E2E_DOCUMENT_LOG=$(winpath "$log")
export QB_E2E_DOCUMENT_LOG
printf 'first\001 line\r\nsecond\r\n' >"$docs/c.txt"
printf 'plain\r\n' >"$docs/p.txt"
cp "$docs/c.txt" "$E2E_TMP/c.orig"
cp "$docs/p.txt" "$E2E_TMP/p.orig"

start() {
  (cd "$docs" && exec wine "$PROGRAM/Quillbox.exe" "$@") >>"$E2E_TMP/wine.log" 2>&1 &
  E2E_PIDS+=($!)
  LAST_PID=$!
}

# No visible message box (dialog class) anywhere.
no_box() {
  ! drive list | tr -d '\r' | grep -q ' #32770 ' || fail "a box appeared: $1"
}

start c.txt
first=$LAST_PID
question=$(window_with_text "This document contains unknown or invalid characters.") ||
  fail "no invalid-characters question"
[ "$question" = Quillbox ] || fail "the question is captioned '$question'"

# p.txt arrives while the question waits: its window opens at once, and the
# second start ends as soon as the hand-off has been served.
start p.txt
wait_title "p.txt - Quillbox"
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "the second start ended with $EXIT_CODE"
# c.txt again, while its own load still waits: nothing more opens.
start c.txt
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "the third start ended with $EXIT_CODE"
window_with_text "This document contains unknown or invalid characters." 5 >/dev/null ||
  fail "the question went away"
no_box "during the question"
[ "$(drive count "p.txt - Quillbox" | tr -d '\r')" = 1 ] || fail "p.txt is not open once"

# "Remove from document" is the question's choice when it opens.
drive click Quillbox OK || fail "no OK in the question"
wait_title "c.txt* - Quillbox"
sleep 0.5
no_box "after the answer"
[ "$(drive count "c.txt* - Quillbox" | tr -d '\r')" = 1 ] || fail "c.txt is not open once"
[ "$(drive count "p.txt - Quillbox" | tr -d '\r')" = 1 ] || fail "p.txt is not open once"
pids=$(drive list | tr -d '\r' | grep -E '"(c\.txt\*|p\.txt) - Quillbox"' | awk '{print $2}' |
  sort -u | wc -l)
[ "$pids" = 1 ] || fail "the two windows belong to $pids processes"
kill -0 "$first" 2>/dev/null || fail "the first instance has ended"
cmp -s "$docs/c.txt" "$E2E_TMP/c.orig" || fail "c.txt changed on disk before a save"
cmp -s "$docs/p.txt" "$E2E_TMP/p.orig" || fail "p.txt changed on disk"
keys "c.txt* - Quillbox" ctrl+s
wait_title "c.txt - Quillbox"
printf 'first line\r\nsecond\r\n' >"$E2E_TMP/c.saved"
cmp -s "$docs/c.txt" "$E2E_TMP/c.saved" || fail "saved bytes: $(od -c "$docs/c.txt")"
keys "c.txt - Quillbox" ctrl+q
wait_gone "c.txt - Quillbox"
keys "p.txt - Quillbox" ctrl+q
wait_exit "$first"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
cmp -s "$docs/p.txt" "$E2E_TMP/p.orig" || fail "p.txt changed on disk"

# 2. c.txt handed over to a running instance, p.txt handed over while that
# hand-off waits in c.txt's question.
cp "$E2E_TMP/c.orig" "$docs/c.txt"
printf 'a\r\n' >"$docs/a.txt"
start a.txt
first=$LAST_PID
wait_title "a.txt - Quillbox"
start c.txt
handing=$LAST_PID
window_with_text "This document contains unknown or invalid characters." >/dev/null ||
  fail "no invalid-characters question for the handed-over c.txt"
start p.txt
wait_title "p.txt - Quillbox"
wait_exit "$LAST_PID"
[ "$EXIT_CODE" = 0 ] || fail "the start of p.txt ended with $EXIT_CODE"
kill -0 "$handing" 2>/dev/null || fail "the start of c.txt ended before the answer"
drive click Quillbox OK || fail "no OK in the question"
wait_title "c.txt* - Quillbox"
wait_exit "$handing"
[ "$EXIT_CODE" = 0 ] || fail "the start of c.txt ended with $EXIT_CODE"
sleep 0.5
no_box "after the nested hand-off"
# The plug-in hears of a document when it is first used on it: its command
# in each window (Reverse leaves the one-line texts alone).
for caption in "a.txt - Quillbox" "p.txt - Quillbox" "c.txt* - Quillbox"; do
  keys "$caption" alt+p Down Right Return
done
deadline=$((SECONDS + 20))
until [ "$(grep -c '^create ' "$log" 2>/dev/null)" = 3 ]; do
  [ $SECONDS -lt $deadline ] || fail "documents announced: $(cat "$log" 2>/dev/null)"
  sleep 0.2
done
creates=$(grep '^create ' "$log" | tr -d '\r')
key_of() { printf '%s\n' "$creates" | awk -v t="$1" '{ k = $2; $1 = $2 = ""; sub(/^ +/, "") } $0 == t { print k }'; }
ka=$(key_of a)
kc=$(key_of "first line")
kp=$(key_of plain)
[ -n "$ka" ] && [ -n "$kc" ] && [ -n "$kp" ] || fail "documents announced: $creates"
[ "$(printf '%s\n' "$ka" "$kc" "$kp" | sort -u | wc -l)" = 3 ] || fail "keys shared: $creates"
[ "$kc" -lt "$kp" ] || fail "c.txt's key $kc is not below p.txt's $kp: $creates"
for caption in "a.txt - Quillbox" "c.txt* - Quillbox" "p.txt - Quillbox"; do
  [ "$(drive count "$caption" | tr -d '\r')" = 1 ] || fail "'$caption' is not open once"
done
cmp -s "$docs/c.txt" "$E2E_TMP/c.orig" || fail "c.txt changed on disk"
keys "p.txt - Quillbox" ctrl+q
wait_gone "p.txt - Quillbox"
keys "a.txt - Quillbox" ctrl+q
wait_gone "a.txt - Quillbox"
keys "c.txt* - Quillbox" ctrl+q
drive click Quillbox No || fail "no close question for c.txt"
wait_exit "$first"
[ "$EXIT_CODE" = 0 ] || fail "exit code $EXIT_CODE"
cmp -s "$docs/c.txt" "$E2E_TMP/c.orig" || fail "c.txt changed on disk after No"
[ "$(grep -c '^delete ' "$log" | tr -d '\r')" = 3 ] || fail "documents closed: $(cat "$log")"
echo "PASS $E2E_NAME"
