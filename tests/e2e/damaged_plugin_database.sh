# A damaged plug-in database never leaves a plug-in broken. In a Plugin.dat
# the program wrote, Reflow's stored version gets the use count 0xF1 and the
# folder-form flag 0x75 (neither 0 nor 1): the version is dropped, the start
# finds Reflow.dll afresh, the manager lists the four plug-ins valid and
# Reflow runs. Then PluginList.dat names Reflow twice: the first record
# counts, the program starts as before and the list is written back with
# each plug-in once.
. "$(dirname "$0")/lib.sh" "$1"
program_with_plugins
mkdir -p "$E2E_TMP/docs"
letters() { head -c "$2" </dev/zero | tr '\0' "$1"; }

# The bytes of a file as one hex string.
hex() { od -An -v -tx1 "$1" | tr -d ' \n'; }

# Starts on a.txt holding one line of 100 letters, checks the manager, runs
# Reflow and checks that it wrapped the line at 90.
start_and_check() {
  local what=$1
  letters a 100 >"$E2E_TMP/docs/a.txt"
  printf '\n' >>"$E2E_TMP/docs/a.txt"
  open_with_plugins "$E2E_TMP/docs" a.txt
  keys "a.txt - Quillbox" alt+p Return
  wait_title "Plug-in Manager"
  drive rows "Plug-in Manager" | tr -d '\r' | cut -f1,3,5 >"$E2E_TMP/rows" ||
    fail "$what: cannot read the list"
  printf '2\t%s\t1.0\n2\t%s\t1.0\n2\t%s\t0.0\n2\t%s\t1.0\n' \
    Charback Compatibility Linesift Reflow >"$E2E_TMP/expected"
  diff "$E2E_TMP/expected" "$E2E_TMP/rows" >&2 || fail "$what: the manager lists other rows"
  drive close "Plug-in Manager"
  wait_gone "Plug-in Manager"
  # Plug-ins: Manage Plug-ins, separator, Charback, Compatibility,
  # Linesift, Reflow.
  keys "a.txt - Quillbox" alt+p Down Down Down Down Return
  wait_title "a.txt* - Quillbox"
  keys "a.txt* - Quillbox" ctrl+s
  wait_title "a.txt - Quillbox"
  { letters a 90; printf '\n'; letters a 10; printf '\n'; } >"$E2E_TMP/expected"
  cmp -s "$E2E_TMP/docs/a.txt" "$E2E_TMP/expected" || fail "$what: Reflow did not run"
  quit_program "a.txt - Quillbox"
}

# A first start writes the database.
printf 'x\n' >"$E2E_TMP/docs/a.txt"
open_with_plugins "$E2E_TMP/docs" a.txt
quit_program "a.txt - Quillbox"
users="$WINEPREFIX/drive_c/users"
plugins=$(find "$users" -path '*Roaming/Quillbox/0.3/Plugin.dat' | head -1)
list=$(find "$users" -path '*Local/Quillbox/0.3/PluginList.dat' | head -1)
[ -n "$plugins" ] && [ -n "$list" ] || fail "the database was not written"
good=$(hex "$plugins")

# Reflow's stored version: its name (u32 6, "Reflow") ends at offset 276,
# its order index and version count follow, then the version's use count
# (offset 284) and folder-form flag (offset 288).
reflow=$(printf 'R\0e\0f\0l\0o\0w\0' | od -An -v -tx1 | tr -d ' \n')
[ "${good:528:24}" = "$reflow" ] || fail "Reflow is not where expected: $good"
[ "${good:568:10}" = "0100000000" ] || fail "Reflow's version is not where expected"
printf '\xf1' | dd of="$plugins" bs=1 seek=284 conv=notrunc status=none
printf '\x75' | dd of="$plugins" bs=1 seek=288 conv=notrunc status=none
start_and_check "the damaged Plugin.dat"
# The file was written again, with this computer's single use of Reflow.
[ "$(hex "$plugins" | cut -c569-578)" = "0100000000" ] ||
  fail "Plugin.dat keeps the damage: $(hex "$plugins")"

# PluginList.dat with Reflow's record twice (the first one kept).
python3 - "$list" <<'PY' || fail "cannot double Reflow's record"
import struct, sys
path = sys.argv[1]
data = open(path, 'rb').read()
count = struct.unpack_from('<I', data, 0)[0]
at, records = 4, []
for _ in range(count):
    n = struct.unpack_from('<I', data, at)[0]
    name = data[at + 4:at + 4 + 2 * n].decode('utf-16-le')
    end = at + 4 + 2 * n + 1
    end += 4 if data[end - 1] else 4 + 4 + 1 + 8
    records.append((name, data[at:end]))
    at = end
reflow = [r for name, r in records if name == 'Reflow'][0]
# The copy says "invalid, reason 7": kept, it would make Reflow invalid.
copy = reflow[:4 + 12] + b'\x01' + struct.pack('<I', 7)
out = struct.pack('<I', count + 1) + b''.join(r for _, r in records) + copy
open(path, 'wb').write(out)
PY
start_and_check "PluginList.dat naming Reflow twice"
[ "$(od -An -tu4 -N4 "$list" | tr -d ' ')" = 4 ] || fail "PluginList.dat still names Reflow twice"
echo "PASS $E2E_NAME"
