# Reflow through the real host: a line of 200 letters is cut into lines of
# 90, 90 and 20 letters; two words of 60 letters with a space between them,
# too long together, become one line each.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
mkdir -p "$E2E_TMP/docs"
letters() { head -c "$2" </dev/zero | tr '\0' "$1"; }
{
  letters a 200
  printf '\n'
  letters b 60
  printf ' '
  letters c 60
  printf '\nshort line\n'
} >"$E2E_TMP/docs/r.txt"
{
  letters a 90
  printf '\n'
  letters a 90
  printf '\n'
  letters a 20
  printf '\n'
  letters b 60
  printf '\n'
  letters c 60
  printf '\nshort line\n'
} >"$E2E_TMP/expected"
open_with_plugins "$E2E_TMP/docs" r.txt
# The cursor at the end of the long line: the view scrolls right.
keys "r.txt - Quillbox" End
# Plug-ins: Manage Plug-ins, separator, Charback, Compatibility, Linesift,
# Reflow (a single command).
keys "r.txt - Quillbox" alt+p Down Down Down Down Return
wait_title "r.txt* - Quillbox"
# The view shows the reflowed text, not the blank columns where the long
# line ended.
shot reflow-after
keys "r.txt* - Quillbox" ctrl+s
wait_title "r.txt - Quillbox"
cmp -s "$E2E_TMP/docs/r.txt" "$E2E_TMP/expected" ||
  fail "saved as: $(awk '{print length($0)": "substr($0,1,12)}' "$E2E_TMP/docs/r.txt")"
quit_program "r.txt - Quillbox"
echo "PASS $E2E_NAME"
