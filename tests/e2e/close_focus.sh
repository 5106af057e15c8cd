# When a document window closes while others stay, the next one takes the
# keyboard: a letter typed right after the close, into whatever the X server
# has focused (nobody brings a window forward), lands in its editor. Every
# road is taken once: no question, "No" by the key N and by a mouse click,
# Yes with a save (and with Save As for a new document), Cancel (the closing
# window keeps the keyboard), and the
# file-changed dialog's Close; by Ctrl+Q, Alt+F4 and WM_CLOSE as the close
# box sends it.
#
# Twice: on the bare display of the test run, where Wine hands no window to
# a window manager, and as the run command shows the editor, with openbox
# running and Wine's windows handed to it. There a box over the closing
# window once left the keyboard nowhere: openbox asked the closing window to
# take the focus back just as it went away, and nobody had it.
. "$(dirname "$0")/lib.sh" "$1"
. "$(dirname "$0")/../../scripts/screen.sh"
docs="$E2E_TMP/docs"
WM_PID=

managed() {
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$1" /f >/dev/null 2>&1 ||
    fail "cannot set Wine's Managed to $1"
}

stop_window_manager() {
  [ -n "$WM_PID" ] || return 0
  kill "$WM_PID" 2>/dev/null || true
  wait "$WM_PID" 2>/dev/null || true
  WM_PID=
  # The test run's prefix hands no window to a window manager.
  managed N
}
trap 'stop_window_manager; e2e_cleanup' EXIT

# openbox with the run command's own configuration (no menu or key of its
# own starts a program; Alt+F4 reaches the editor).
start_window_manager() {
  command -v openbox >/dev/null 2>&1 ||
    fail "openbox is not installed (scripts/install-deps.sh --window-manager installs it)"
  screen_write_window_manager_config "$E2E_TMP"
  openbox --sm-disable --config-file "$E2E_TMP/openbox-rc.xml" >"$E2E_TMP/openbox.log" 2>&1 &
  WM_PID=$!
  local deadline=$((SECONDS + 10))
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$WM_PID" 2>/dev/null || fail "openbox ended: $(cat "$E2E_TMP/openbox.log")"
    [ $SECONDS -lt $deadline ] || fail "openbox did not start"
    sleep 0.1
  done
  managed Y
}

# The keyboard is in the editor of document $1: it is the foreground window,
# and "k" then Ctrl+S, typed without bringing any window forward, reach it:
# the file then holds $2.
expect_keyboard() {
  local name=$1 bytes=$2
  expect_foreground "$name - Quillbox" "$name* - Quillbox"
  xdotool type --delay 60 k
  drive wait "$name* - Quillbox" 5000 >/dev/null 2>&1 ||
    fail "$ROUND: typing did not reach $name (X focus: $(xdotool getwindowfocus getwindowname 2>&1))"
  xdotool key ctrl+s
  wait_title "$name - Quillbox" 5000
  expect_file "$docs/$name" "$bytes"
}

# The close question over document $1, as the box shows it.
expect_question() {
  box_texts "Quillbox" | tr -d '\r' | grep -qxF "Save changes to $1?" ||
    fail "$ROUND: no question for $1"
}

round() {
  ROUND=$1
  echo "round $ROUND" >&2
  rm -rf "$docs"
  mkdir -p "$docs"
  local name
  for name in one two three four five six; do
    printf '%s\n' "$name" >"$docs/$name.txt"
  done
  # Opened one after another: each new window is in front of the earlier ones,
  # so closing one leaves the one opened before it in front.
  start_in "$docs" one.txt
  local program=$LAST_PID
  wait_title "one.txt - Quillbox"
  for name in two three four five six; do
    start_in "$docs" "$name.txt"
    wait_title "$name.txt - Quillbox"
  done

  # Yes to the question over a new document, then Save As.
  keys "six.txt - Quillbox" ctrl+n
  wait_title "Untitled - Quillbox"
  type_text "Untitled - Quillbox" "new"
  keys "Untitled* - Quillbox" ctrl+q
  expect_question Untitled
  xdotool key y
  wait_title "Save As"
  sleep 0.5
  xdotool type --delay 40 "$(winpath "$docs/new.txt")"
  xdotool key Return
  wait_gone "Untitled* - Quillbox"
  expect_file "$docs/new.txt" "new"
  expect_keyboard six.txt "ksix"

  # No question.
  keys "six.txt - Quillbox" ctrl+q
  wait_gone "six.txt - Quillbox"
  expect_keyboard five.txt "kfive"

  # No by the key N.
  type_text "five.txt - Quillbox" "x"
  keys "five.txt* - Quillbox" ctrl+q
  expect_question five.txt
  xdotool key n
  wait_gone "five.txt* - Quillbox"
  expect_file "$docs/five.txt" "kfive"
  expect_keyboard four.txt "kfour"

  # No by a mouse click, after Alt+F4.
  type_text "four.txt - Quillbox" "x"
  keys "four.txt* - Quillbox" alt+F4
  expect_question four.txt
  local x y
  read -r x y < <(drive center "Quillbox" "No" | tr -d '\r') || fail "$ROUND: no button No"
  xdotool mousemove "$x" "$y" click 1
  wait_gone "four.txt* - Quillbox"
  expect_file "$docs/four.txt" "kfour"
  expect_keyboard three.txt "kthree"

  # Yes, which saves.
  type_text "three.txt - Quillbox" "x"
  keys "three.txt* - Quillbox" ctrl+q
  expect_question three.txt
  xdotool key y
  wait_gone "three.txt* - Quillbox"
  expect_file "$docs/three.txt" "kxthree"
  expect_keyboard two.txt "ktwo"

  # Cancel of a close asked for as the close box does: the window stays
  # and keeps the keyboard.
  type_text "two.txt - Quillbox" "x"
  drive close "two.txt* - Quillbox" || fail "$ROUND: no two.txt*"
  expect_question two.txt
  xdotool key Escape
  wait_gone "Quillbox"
  expect_keyboard two.txt "kxktwo"

  # The file-changed dialog's Close.
  sleep 0.5
  printf 'outside\n' >"$docs/two.txt"
  wait_title "Quillbox"
  drive choose "Quillbox" 2 || fail "$ROUND: no Close choice"
  drive click "Quillbox" "OK" || fail "$ROUND: no OK"
  wait_gone "two.txt - Quillbox"
  wait_gone "Quillbox"
  expect_keyboard one.txt "kone"

  keys "one.txt - Quillbox" ctrl+q
  wait_exit "$program"
  [ "$EXIT_CODE" = 0 ] || fail "$ROUND: exit code $EXIT_CODE"
}

round "without a window manager"
start_window_manager
round "with openbox"
stop_window_manager
echo "PASS $E2E_NAME"
