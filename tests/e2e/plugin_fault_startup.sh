# An interface-0.0 plug-in whose ItemName writes to address 0 (read when the
# plug-in folder is scanned at the first document): "Quillbox.exe a.txt"
# still opens its window, the manager lists the plug-in as an invalid DLL,
# and a document handed over afterwards opens too.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
cp "$E2E_BIN/../e2e-plugins/hostile00/Hostile.dll" "$PROGRAM/Plug-ins/"
mkdir -p "$E2E_TMP/docs"
printf 'text\n' >"$E2E_TMP/docs/a.txt"
printf 'other\n' >"$E2E_TMP/docs/b.txt"
export QB_HOSTILE=itemname
open_with_plugins "$E2E_TMP/docs" a.txt
# A second start hands b.txt over to the running program.
(cd "$E2E_TMP/docs" && exec wine "$PROGRAM/Quillbox.exe" b.txt) >>"$E2E_TMP/wine.log" 2>&1 &
E2E_PIDS+=($!)
wait_title "b.txt - Quillbox"
unset QB_HOSTILE

keys "a.txt - Quillbox" alt+p Return
wait_title "Plug-in Manager"
drive rows "Plug-in Manager" | tr -d '\r' >"$E2E_TMP/rows" || fail "cannot read the list"
# Rows sort by name: Charback, Compatibility, Hostile (invalid: picture 0,
# its file name, nothing else), Linesift, Reflow.
tab=$'\t'
[ "$(sed -n 3p "$E2E_TMP/rows")" = "0${tab}${tab}Hostile${tab}${tab}" ] ||
  fail "no invalid Hostile row: $(tr '\n' '|' <"$E2E_TMP/rows")"
[ "$(grep -c "^2${tab}" "$E2E_TMP/rows")" = 4 ] || fail "the delivered plug-ins are not all enabled"
drive select "Plug-in Manager" 2 || fail "cannot select the Hostile row"
drive click "Plug-in Manager" "Plug-in Info" || fail "no Plug-in Info button"
wait_title "Plug-in Information"
drive texts "Plug-in Information" | tr -d '\r' | grep -qxF "Invalid: Invalid DLL file." ||
  fail "the information does not call it an invalid DLL"
drive click "Plug-in Information" "OK" || fail "no OK button"
wait_gone "Plug-in Information"
drive close "Plug-in Manager"
wait_gone "Plug-in Manager"
keys "b.txt - Quillbox" ctrl+q
wait_gone "b.txt - Quillbox"
quit_program "a.txt - Quillbox"
echo "PASS $E2E_NAME"
