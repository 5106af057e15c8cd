#!/bin/bash
# Takes a picture of a document window with one of its menus open, inside a
# Windows-like desktop. Not a test: run it by hand after a build and look at
# the picture.
#   tests/e2e/menu_shot.sh output.png [keys...]
# The keys (xdotool names) open the menu; the default alt+f opens File. The
# document is the sample text, and the delivered plug-ins are left out; the
# e2e test plug-in is installed so that its menu can be shown too.
# Under Xvfb a root-window capture shows Wine's open menus black, so each
# menu window is captured on its own and laid over the picture.
set -eu
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QB_BUILD_DIR:-$root/build}
out=$(realpath -m "${1:-menu.png}")
shift || true
[ $# -gt 0 ] || set -- alt+f
tmp=$(mktemp -d /tmp/qbshot.XXXXXX)
. "$root/scripts/wine-env.sh"
cleanup() {
  wine "$build/bin/qbdrive.exe" killapp "Quillbox 0.3" >/dev/null 2>&1 || true
  qb_env_stop >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
qb_env_start "$tmp" >/dev/null 2>&1
export QB_REGISTRY_KEY='Software\QuillboxShot'
program=$tmp/program
mkdir -p "$program/Plug-ins" "$tmp/docs"
cp "$build"/bin/Quillbox.exe "$build"/bin/*.dll "$program/"
cp "$build/e2e-plugins/Reverse.dll" "$program/Plug-ins/"
cp "$root/app/sample/Welcome.txt" "$tmp/docs/"
(cd "$tmp/docs" && wine explorer /desktop=Quillbox,1024x768 "$program/Quillbox.exe" Welcome.txt \
  >/dev/null 2>&1 &)
# The window lives on the desktop of explorer: look for it from X.
for _ in $(seq 100); do
  xdotool search --name '^Welcome.txt - Quillbox$' >/dev/null 2>&1 && break
  sleep 0.2
done
sleep 1
desktop=$(xdotool search --name 'Quillbox - Wine desktop' | head -1)
xdotool windowfocus --sync "$desktop" 2>/dev/null || true
xdotool key --delay 150 "$@"
sleep 2
xwd -root -silent -display "$DISPLAY" | convert xwd:- "$tmp/root.png"
xwininfo -root -tree >"$tmp/tree.txt"
# The menus are the unnamed windows of the program, innermost last.
for w in $(grep 'has no name): ("quillbox' "$tmp/tree.txt" | awk '{print $1}' | tac); do
  pos=$(grep "^ *$w " "$tmp/tree.txt" | grep -o '+[0-9]*+[0-9]*$')
  xwd -id "$w" -silent -display "$DISPLAY" | convert xwd:- "$tmp/menu.png"
  convert "$tmp/root.png" "$tmp/menu.png" -geometry "$pos" -composite "$tmp/root.png"
done
xdotool key Escape Escape Escape
convert "$tmp/root.png" -crop 1024x768+0+0 "$out"
echo "$out"
