# An interface-0.3 plug-in whose menu command shows its own modal dialog
# (owned by the document window) and whose dialog procedure faults at a
# timer 300 ms after the dialog came: the command fails with its box, the
# dialog is gone, and the document window has the keyboard again at once:
# keys typed without activating any window reach it, and Ctrl+S writes the
# text typed before and after the fault.
. "$(dirname "$0")/lib.sh" "$1"
program_with_hostile
mkdir -p "$E2E_TMP/docs"
printf 'old\n' >"$E2E_TMP/docs/a.txt"

export QB_HOSTILE=dialoglater
open_with_plugins "$E2E_TMP/docs" a.txt
unset QB_HOSTILE
type_text "a.txt - Quillbox" "X"
wait_title "a.txt* - Quillbox"
# Plug-ins > Hostile (the one plug-in, after Manage Plug-ins).
keys "a.txt* - Quillbox" alt+p Down Return
answer_fault_box "Quillbox" "The plug-in has caused an error and will be disabled." "Hostile dialog"
# No window is activated here: the keys go where the program put the focus.
sleep 0.5
xdotool type --delay 60 "Y"
xdotool key ctrl+s
wait_title "a.txt - Quillbox"
expect_file "$E2E_TMP/docs/a.txt" "XYold"
drive list | tr -d '\r' | grep -qF '"Hostile dialog"' && fail "the plug-in's dialog came back"
quit_program "a.txt - Quillbox"
echo "PASS $E2E_NAME"
