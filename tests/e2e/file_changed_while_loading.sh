# A change another program makes while a large file loads is noticed. The
# load is held after its first block (QB_TEST_LOAD_HOLD names the events of
# the hold), so the change lands inside the load every time: the file is
# replaced by a rename, or rewritten shorter in place. Once the window is up
# the file-changed dialog offers Reload, OK reloads, and typing plus Ctrl+S
# writes the new content with the typing: the old text never reaches the
# file.
. "$(dirname "$0")/lib.sh" "$1"
docs="$E2E_TMP/docs"
mkdir -p "$docs"
for change in rename shorten; do
  # 4 MiB, lines without blanks: a line cut by the change keeps no trailing
  # blank (which the editor would drop, marking the text changed).
  yes old-line | head -c $((4 * 1024 * 1024)) >"$docs/big.txt"
  hold="qbe2e-hold-$$-$change"
  export QB_TEST_LOAD_HOLD="$hold"
  start_in "$docs" big.txt
  unset QB_TEST_LOAD_HOLD
  drive signalled "$hold.reached" 30000 || fail "$change: the load did not reach its hold"
  case $change in
  rename)
    printf 'NEW CONTENT\n' >"$docs/big.new"
    mv "$docs/big.new" "$docs/big.txt"
    ;;
  shorten)
    printf 'NEW CONTENT\n' >"$docs/big.txt"
    ;;
  esac
  drive signal "$hold.go" || fail "$change: cannot let the load go on"
  wait_title "big.txt - Quillbox" 30000
  wait_title "Quillbox"
  texts=$(drive texts "Quillbox" | tr -d '\r')
  echo "$texts" | grep -qx 'big.txt' && echo "$texts" | grep -qx 'Modified' ||
    fail "$change: dialog text: $texts"
  shot "file_changed_while_loading-$change"
  drive click "Quillbox" "OK" || fail "$change: no OK"
  wait_gone "Quillbox"
  keys "big.txt - Quillbox" ctrl+Home
  type_text "big.txt - Quillbox" "x"
  wait_title "big.txt* - Quillbox"
  keys "big.txt* - Quillbox" ctrl+s
  wait_title "big.txt - Quillbox"
  expect_file "$docs/big.txt" "xNEW CONTENT"
  quit_program "big.txt - Quillbox"
done
echo "PASS $E2E_NAME"
