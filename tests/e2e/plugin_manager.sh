# Plug-ins > Manage Plug-ins lists the four delivered plug-ins as enabled with
# their names, descriptions and versions, and each one's information dialog
# calls it a valid DLL plug-in of its architecture.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
mkdir -p "$E2E_TMP/docs"
printf 'text\n' >"$E2E_TMP/docs/a.txt"
open_with_plugins "$E2E_TMP/docs" a.txt
# Alt+P opens Plug-ins on its first entry, "Manage Plug-ins".
keys "a.txt - Quillbox" alt+p Return
wait_title "Plug-in Manager"
# Rows: status picture (2 stands for enabled), name, description, version.
tab=$'\t'
cat >"$E2E_TMP/expected" <<ROWS
2${tab}${tab}Charback${tab}Converts hex numbers to characters.${tab}1.0
2${tab}${tab}Compatibility${tab}Allows converting tabs to spaces when saving.${tab}1.0
2${tab}${tab}Linesift${tab}${tab}0.0
2${tab}${tab}Reflow${tab}Breaks up long lines to make a document easier to read.${tab}1.0
ROWS
drive rows "Plug-in Manager" | tr -d '\r' >"$E2E_TMP/rows" || fail "cannot read the list"
diff "$E2E_TMP/expected" "$E2E_TMP/rows" >&2 || fail "the manager lists other rows"
shot plugin-manager

# One information dialog per row: name, architecture, saves.
row=0
while IFS='|' read -r name architecture saves; do
  drive select "Plug-in Manager" "$row" || fail "cannot select row $row"
  drive click "Plug-in Manager" "Plug-in Info" || fail "no Plug-in Info button"
  wait_title "Plug-in Information"
  drive texts "Plug-in Information" | tr -d '\r' >"$E2E_TMP/texts"
  for text in "Valid Quillbox plug-in." "DLL plug-in" "$name" "$architecture" "$saves"; do
    grep -qxF -- "$text" "$E2E_TMP/texts" ||
      fail "$name's information lacks '$text': $(tr '\n' '|' <"$E2E_TMP/texts")"
  done
  [ "$row" = 0 ] && shot plugin-info-charback
  drive click "Plug-in Information" "OK" || fail "no OK button"
  wait_gone "Plug-in Information"
  row=$((row + 1))
done <<'INFO'
Charback|0.3|Plug-in does not handle save events.
Compatibility|0.3|Plug-in handles save events.
Linesift|0.0|Plug-in does not handle save events.
Reflow|0.3|Plug-in does not handle save events.
INFO
drive close "Plug-in Manager"
wait_gone "Plug-in Manager"
quit_program "a.txt - Quillbox"
echo "PASS $E2E_NAME"
