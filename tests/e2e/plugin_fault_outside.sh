# Code an interface-0.3 plug-in leaves running after its menu command has
# returned faults later: the procedure of its modeless window at the
# window's timer, a thread the plug-in started itself, or a thread the C
# runtime started for it (_beginthreadex) that faults inside the runtime's
# strlen. The editor keeps
# running: the window (or the thread) goes, the user is told once that the
# plug-in is disabled, the manager lists it as invalid, and the text typed
# before and after is kept and saved.
. "$(dirname "$0")/lib.sh" "$1"
program_with_hostile
mkdir -p "$E2E_TMP/docs"

# Runs the plug-in's command with QB_HOSTILE=$1 on document $2.
fault_later() {
  local place=$1 file=$2 tab=$'\t'
  echo "-- the plug-in's code faults later: $place"
  run_hostile_command "$E2E_TMP/docs" "$file" "$place"
  answer_fault_box "Quillbox 0.3" "A plug-in has caused an error and will be disabled." "Hostile window"
  sleep 1
  drive list | tr -d '\r' | grep -qF ' #32770 ' && fail "$place: a second box"
  keys "$file* - Quillbox" alt+p Return
  wait_title "Plug-in Manager"
  drive rows "Plug-in Manager" | tr -d '\r' | grep -qxF "0${tab}${tab}Hostile${tab}${tab}" ||
    fail "$place: the manager does not list the plug-in as invalid"
  drive close "Plug-in Manager"
  wait_gone "Plug-in Manager"
  type_text "$file* - Quillbox" "Y"
  keys "$file* - Quillbox" ctrl+s
  wait_title "$file - Quillbox"
  expect_file "$E2E_TMP/docs/$file" "XYold"
  quit_program "$file - Quillbox"
}

fault_later modeless a.txt
fault_later thread b.txt
fault_later runtimethread c.txt
echo "PASS $E2E_NAME"
