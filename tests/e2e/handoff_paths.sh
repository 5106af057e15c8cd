# A path handed to the running editor means what it meant to the program
# that was started. The editor runs in the root of drive M:; second starts
# come from \sub of drive L: and hand over a path relative to drive L:'s
# current folder ("L:one.txt"), one relative to the current drive's root
# ("\dir\two.txt") and a Unix path (which Wine takes as a path on its Z:
# drive): each opens its file. A path that names nothing is reported with
# the full path it had for the starter.
. "$(dirname "$0")/lib.sh" "$1"
home="$E2E_TMP/home"
root="$E2E_TMP/drive"
mkdir -p "$home" "$root/sub" "$root/dir" "$E2E_TMP/unix/x"
printf 'home\n' >"$home/home.txt"
printf 'one\n' >"$root/sub/one.txt"
printf 'two\n' >"$root/dir/two.txt"
printf 'three\n' >"$E2E_TMP/unix/x/three.txt"

# Two drive letters of this scenario's own: L: for the starters' folders,
# M: for the editor's.
letters=()
handoff_paths_cleanup() {
  drive killapp "Quillbox 0.3" >/dev/null 2>&1 || true
  local l
  for l in "${letters[@]}"; do
    rm -f "$WINEPREFIX/dosdevices/$l:"
  done
}
trap 'handoff_paths_cleanup; e2e_cleanup' EXIT
for folder in "$root" "$home"; do
  for l in l m k j i h g f e n o p; do
    if [ ! -e "$WINEPREFIX/dosdevices/$l:" ] && [ ! -L "$WINEPREFIX/dosdevices/$l:" ]; then
      ln -s "$folder" "$WINEPREFIX/dosdevices/$l:"
      letters+=("$l")
      break
    fi
  done
done
[ "${#letters[@]}" = 2 ] || fail "no two free drive letters in the Wine prefix"
L=${letters[0]^^}
M=${letters[1]^^}
[ "$(winpath "$root/sub")" = "$L:\\sub" ] || fail "Wine names the starters' folder $(winpath "$root/sub")"
[ "$(winpath "$home")" = "$M:\\" ] || fail "Wine names the editor's folder $(winpath "$home")"

start_in "$home" home.txt
first=$LAST_PID
wait_title "home.txt - Quillbox"
for spelling in "$L:one.txt" "\\dir\\two.txt" "$E2E_TMP/unix/x/three.txt"; do
  name=${spelling##*[\\/:]}
  start_in "$root/sub" "$spelling"
  drive wait "$name - Quillbox" 10000 ||
    fail "$spelling did not open $name: $(drive texts Quillbox | tr -d '\r')"
  wait_exit "$LAST_PID"
  [ "$(window_text "$name - Quillbox")" = "${name%.txt}" ] || fail "$name's window shows another text"
done
start_in "$root/sub" "\\dir\\missing.txt"
texts=$(box_texts Quillbox | tr -d '\r')
echo "$texts" | grep -qxF "Unable to find file: '$L:\\dir\\missing.txt'" || fail "the box says: $texts"
drive click Quillbox OK || fail "no OK"
wait_exit "$LAST_PID"
echo "PASS $E2E_NAME"
