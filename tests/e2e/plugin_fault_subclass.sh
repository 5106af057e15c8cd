# An interface-0.3 plug-in whose menu command subclasses a window of the
# editor's (as a plug-in adding key handling does) with a procedure that
# faults, reached from the key handling before a key's dispatch:
# - the editor control, faulting at WM_GETDLGCODE, which Escape brings;
# - the document window, faulting at WM_SETTEXT, which the caption update
#   after Ctrl+S brings (the file is written before).
# Only that message's handling by the plug-in ends (the key and the save go
# on): the user is told once that the plug-in is disabled, and the text
# typed before and after is saved.
. "$(dirname "$0")/lib.sh" "$1"
program_with_hostile
mkdir -p "$E2E_TMP/docs"

# Runs the plug-in's command with QB_HOSTILE=$1 on document $2, then
# presses the keys $3 that reach the faulting procedure; the file then holds
# $4 (the text typed before, when the keys saved it).
fault_in_subclass() {
  local place=$1 file=$2 key=$3 after=$4 caption
  echo "-- a subclassing procedure faults: $place"
  # The command subclasses and returns.
  run_hostile_command "$E2E_TMP/docs" "$file" "$place"
  sleep 0.5
  keys "$file* - Quillbox" "$key"
  answer_fault_box "Quillbox 0.3" "A plug-in has caused an error and will be disabled." "Hostile window"
  sleep 1
  drive list | tr -d '\r' | grep -qF ' #32770 ' && fail "$place: a second box"
  expect_file "$E2E_TMP/docs/$file" "$after"
  # The save ended as it would have without the plug-in: caption included.
  caption="$file* - Quillbox"
  [ "$after" = old ] || caption="$file - Quillbox"
  wait_title "$caption"
  type_text "$caption" "Y"
  wait_title "$file* - Quillbox"
  keys "$file* - Quillbox" ctrl+s
  wait_title "$file - Quillbox"
  expect_file "$E2E_TMP/docs/$file" "XYold"
  quit_program "$file - Quillbox"
}

fault_in_subclass subclass a.txt Escape old
fault_in_subclass subclassframe b.txt ctrl+s Xold
echo "PASS $E2E_NAME"
