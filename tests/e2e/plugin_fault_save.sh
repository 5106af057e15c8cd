# An interface-0.3 plug-in with save events that faults (a write to address
# 0) while a document is saved, started on a.txt and typed into. Nothing of
# the user's text is lost and the program carries on:
# - in PluginInitialise (the library is loaded for the save): the plug-in is
#   reported as invalid and the save goes on without it;
# - in its save handler's work: the save fails with the file untouched, the
#   typed text stays in the window, and the next save works without it.
# Each start after a fault is clean.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
cp "$E2E_BIN/../e2e-plugins/hostile03/Hostile.dll" "$PROGRAM/Plug-ins/"
mkdir -p "$E2E_TMP/docs"
printf 'old\n' >"$E2E_TMP/docs/a.txt"

# No box may be up a moment after the window is there.
expect_no_box() {
  sleep 2
  if drive list | tr -d '\r' | grep -q ' #32770 '; then
    fail "a box at the start"
  fi
}

export QB_HOSTILE=initialise
open_with_plugins "$E2E_TMP/docs" a.txt
type_text "a.txt - Quillbox" "x"
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+s
box_texts "Quillbox" | tr -d '\r' |
  grep -qF "A plug-in has changed or is invalid. The document may not have saved correctly." ||
  fail "no word of the invalid plug-in"
drive click "Quillbox" "OK" || fail "no OK"
wait_title "a.txt - Quillbox"
expect_file "$E2E_TMP/docs/a.txt" "xold"
quit_program "a.txt - Quillbox"
unset QB_HOSTILE

export QB_HOSTILE=process
open_with_plugins "$E2E_TMP/docs" a.txt
expect_no_box
type_text "a.txt - Quillbox" "y"
wait_title "a.txt* - Quillbox"
keys "a.txt* - Quillbox" ctrl+s
box_texts "Quillbox 0.3" | tr -d '\r' | grep -qxF "Failed to save document." ||
  fail "no failed save"
drive click "Quillbox 0.3" "OK" || fail "no OK"
wait_title "a.txt* - Quillbox"
expect_file "$E2E_TMP/docs/a.txt" "xold"
# The plug-in is disabled now: the same save works, and writes the text that
# was typed before the fault.
keys "a.txt* - Quillbox" ctrl+s
wait_title "a.txt - Quillbox"
expect_file "$E2E_TMP/docs/a.txt" "yxold"
quit_program "a.txt - Quillbox"
unset QB_HOSTILE

open_with_plugins "$E2E_TMP/docs" a.txt
expect_no_box
quit_program "a.txt - Quillbox"
echo "PASS $E2E_NAME"
