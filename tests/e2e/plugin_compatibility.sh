# Compatibility through the real host, on real files. With a size checked the
# indentation is held as TABs while editing and written back as spaces, so a
# file indented in whole steps is saved with its own bytes, except for a line
# indented once more with the Tab key, which gains one step of spaces. A file
# with TABs at odd places shows the rules for what is not whole steps. The
# check mark outlives a rebuild of the Plug-ins menu.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
mkdir -p "$E2E_TMP/docs"
docs="$E2E_TMP/docs"

# check <file> <item>: opens the file and checks the size's item of the
# Compatibility submenu (Down from its first item "&2 Spaces/Tab" to reach
# "&4 Spaces/Tab"), then waits for the conversion to mark the document.
check() {
  local file=$1
  shift
  open_with_plugins "$docs" "$file"
  keys "$file - Quillbox" alt+p Down Down Right "$@" Return
  wait_title "$file* - Quillbox"
}

# indent_and_save <file> <line>: Tab at the start of that line (1-based),
# then Ctrl+S.
indent_and_save() {
  local file=$1 line=$2 downs=()
  for _ in $(seq 2 "$line"); do downs+=(Down); done
  keys "$file* - Quillbox" ctrl+Home "${downs[@]}" Home Tab ctrl+s
  wait_title "$file - Quillbox"
}

expect_bytes() {
  cmp -s "$docs/$1" "$E2E_TMP/expected" ||
    fail "$1 saved as: $(od -c "$docs/$1" | head -8)"
}

# Four spaces a step, CR LF line ends; the third line gains four spaces.
printf 'int f() {\r\n    if (x) {\r\n        y();\r\n    }\r\n  odd\r\n}\r\n' >"$docs/four.txt"
printf 'int f() {\r\n    if (x) {\r\n            y();\r\n    }\r\n  odd\r\n}\r\n' >"$E2E_TMP/expected"
check four.txt Down
keys "four.txt* - Quillbox" alt+p Down Down Right
shot compatibility-menu-4-checked
xdotool key Escape Escape Escape
indent_and_save four.txt 3
expect_bytes four.txt
quit_program "four.txt - Quillbox"

# Two spaces a step, UTF-8 with a byte-order mark and LF; the second line
# gains two spaces.
printf '\xef\xbb\xbfa \xce\xa9\n  b \xe2\x82\xac\n    c\n   d\n' >"$docs/two.txt"
printf '\xef\xbb\xbfa \xce\xa9\n    b \xe2\x82\xac\n    c\n   d\n' >"$E2E_TMP/expected"
check two.txt
indent_and_save two.txt 2
expect_bytes two.txt
quit_program "two.txt - Quillbox"

# Size 2 on TABs that are not whole steps: a leading TAB, or one right after
# whole steps, becomes spaces; a TAB after any other character, a leftover
# space included, stays. The last line is indented with Tab as well.
printf '\tx\n  \ty\nx\tz\n   \tw\nlast\n' >"$docs/odd.txt"
printf '  x\n    y\nx\tz\n   \tw\n  last\n' >"$E2E_TMP/expected"
check odd.txt
indent_and_save odd.txt 5
expect_bytes odd.txt
quit_program "odd.txt - Quillbox"
# The size stays checked, and saves still convert, after the Plug-ins menu
# is built again because another plug-in was disabled in the manager.
printf 'a\n  b\n' >"$docs/keep.txt"
printf 'a\n    b\n' >"$E2E_TMP/expected"
check keep.txt
keys "keep.txt* - Quillbox" alt+p Return
wait_title "Plug-in Manager"
drive select "Plug-in Manager" 0 || fail "cannot select Charback"
drive click "Plug-in Manager" "Plug-in Info" || fail "no Plug-in Info button"
wait_title "Plug-in Information"
drive texts "Plug-in Information" | tr -d '\r' | grep -qx Charback || fail "not Charback's dialog"
drive click "Plug-in Information" "Enabled" || fail "no Enabled box"
drive click "Plug-in Information" "OK" || fail "no OK button"
wait_gone "Plug-in Information"
drive close "Plug-in Manager"
wait_gone "Plug-in Manager"
# Charback has left the menu: Compatibility follows the separator.
keys "keep.txt* - Quillbox" alt+p Down Right
shot compatibility-menu-after-rebuild
xdotool key Escape Escape Escape
indent_and_save keep.txt 2
expect_bytes keep.txt
quit_program "keep.txt - Quillbox"
echo "PASS $E2E_NAME"
