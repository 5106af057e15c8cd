# The file-changed dialog while a document window waits in a dialog or box
# of its own: the user leaves the program for another one, changes the file
# there and comes back, and the dialog comes up over the window's dialog.
# The action chosen for that document waits until the window's dialog has
# ended, and then applies: nothing crashes and no text goes astray.
# 1. File > Save As is up, Close is chosen, then the dialog saves b.txt:
#    the window stays while its dialog is up, b.txt holds the text, then the
#    window closes (the last one: the program ends normally).
# 2. File > Save As is up, Reload is chosen, then the dialog saves c.txt:
#    c.txt holds the text the window had, not the other program's.
# 3. The read-only question of File > Save is up, Close is chosen, then Yes
#    and the Save As dialog cancelled: the window closes, r.txt keeps the
#    other program's text.
# 4. Another program closes a window with unsaved text while its Save As
#    dialog is up: no close question meanwhile; the dialog saves d.txt, and
#    then the window closes (nothing left unsaved, so without a question).
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"

# Leaves the program for another one, writes $2 into the file $1 there and
# comes back to the program's window captioned $3; waits for the
# file-changed dialog.
change_while_away() {
  local file=$1 text=$2 back=$3 away deadline
  drive away "Elsewhere" 3000 &
  away=$!
  expect_foreground "Elsewhere"
  printf '%s\n' "$text" >"$file"
  wait "$away" || fail "the other program never had the foreground"
  drive activate "$back" || fail "cannot come back to '$back'"
  deadline=$((SECONDS + 20))
  until drive radios "Quillbox" >/dev/null 2>&1; do
    [ $SECONDS -lt $deadline ] || fail "no file-changed dialog over '$back'"
    sleep 0.2
  done
}

# Presses OK in the file-changed dialog with choice $1 (0 Reload ... 3
# Ignore) for its one row, and waits until the dialog has gone.
apply_choice() {
  local deadline
  drive choose "Quillbox" "$1" || fail "no choice $1"
  drive click "Quillbox" "OK" || fail "no OK in the file-changed dialog"
  deadline=$((SECONDS + 20))
  while drive list | tr -d '\r' | grep -v ' #32770 ' | grep -q ' "Quillbox"$'; do
    [ $SECONDS -lt $deadline ] || fail "the file-changed dialog stays"
    sleep 0.2
  done
  sleep 1
}

# Saves through the Save As dialog that is up under the Windows path $1.
save_in_dialog() {
  focus "Save As"
  xdotool key --delay 40 Home shift+End
  xdotool type --delay 40 "$1"
  xdotool key Return
  wait_gone "Save As"
}

# Opens a.txt ("one") and its Save As dialog; then another program writes
# "theirs" into a.txt while the editor is away.
save_as_then_changed() {
  printf 'one\n' >"$docs/a.txt"
  start_in "$docs" a.txt
  program=$LAST_PID
  wait_title "a.txt - Quillbox"
  keys "a.txt - Quillbox" alt+f a
  wait_title "Save As"
  change_while_away "$docs/a.txt" theirs "Save As"
}

# 1. Save As, Close, save.
save_as_then_changed
shot file_changed_in_modal_over_save_as
apply_choice 2
[ "$(drive count "a.txt - Quillbox" | tr -d '\r')" = 1 ] ||
  fail "Close took the window away under its Save As dialog"
shot file_changed_in_modal_close_waits
save_in_dialog "$(winpath "$docs/b.txt")"
wait_exit "$program"
[ "$EXIT_CODE" = 0 ] || fail "round 1 ended with exit code $EXIT_CODE"
expect_file "$docs/b.txt" "one"
expect_file "$docs/a.txt" "theirs"

# 2. Save As, Reload, save.
save_as_then_changed
apply_choice 0
save_in_dialog "$(winpath "$docs/c.txt")"
wait_title "c.txt - Quillbox"
expect_file "$docs/c.txt" "one"
expect_file "$docs/a.txt" "theirs"
[ "$(window_text "c.txt - Quillbox")" = "one" ] || fail "c.txt's window shows another text"
quit_program "c.txt - Quillbox"
[ "$EXIT_CODE" = 0 ] || fail "round 2 ended with exit code $EXIT_CODE"

# 3. The read-only question, Close, Yes, Save As cancelled.
printf 'one\n' >"$docs/r.txt"
chmod 444 "$docs/r.txt"
start_in "$docs" r.txt
program=$LAST_PID
wait_title "r.txt - Quillbox"
keys "r.txt - Quillbox" ctrl+s
box_texts "Quillbox" | tr -d '\r' | grep -qF "This file is read-only and cannot be saved." ||
  fail "no read-only question"
change_while_away "$docs/r.txt" theirs "Quillbox"
apply_choice 2
[ "$(drive count "r.txt - Quillbox" | tr -d '\r')" = 1 ] ||
  fail "Close took the window away under its read-only question"
drive click "Quillbox" "Yes" || fail "no Yes in the read-only question"
wait_title "Save As"
sleep 0.5
drive click "Save As" "Cancel" || fail "no Cancel in the Save As dialog"
wait_exit "$program"
[ "$EXIT_CODE" = 0 ] || fail "round 3 ended with exit code $EXIT_CODE"
expect_file "$docs/r.txt" "theirs"

# 4. WM_CLOSE from another program under the Save As dialog.
printf 'one\n' >"$docs/a.txt"
start_in "$docs" a.txt
program=$LAST_PID
wait_title "a.txt - Quillbox"
type_text "a.txt - Quillbox" "x"
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" alt+f a
wait_title "Save As"
drive close "a.txt* - Quillbox" || fail "cannot post WM_CLOSE"
sleep 1
drive list | tr -d '\r' | grep -qF ' #32770 "Quillbox"' &&
  fail "a close question came up over the Save As dialog"
[ "$(drive count "a.txt* - Quillbox" | tr -d '\r')" = 1 ] ||
  fail "the window closed under its Save As dialog"
save_in_dialog "$(winpath "$docs/d.txt")"
wait_exit "$program"
[ "$EXIT_CODE" = 0 ] || fail "round 4 ended with exit code $EXIT_CODE"
expect_file "$docs/d.txt" "xone"
expect_file "$docs/a.txt" "one"
echo "PASS $E2E_NAME"
