#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor (Quillbox.exe)
# under Wine on a sample document copied into the build folder. Settings and
# the recent list live in a Wine prefix kept in the build folder, so they
# last from one run to the next; the repository is never written.
#   scripts/run.sh [file ...]     other files instead of the sample
#   QB_PROGRAM=QuillboxAdmin.exe scripts/run.sh   the administrator build
# Needs a display ($DISPLAY).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

if [ -z "${DISPLAY:-}" ]; then
  echo "run: no display (set DISPLAY, or start Xvfb and a VNC viewer)" >&2
  exit 1
fi
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
mkdir -p "$build/sample"
if [ ! -e "$build/sample/Welcome.txt" ]; then
  cp "$root/app/sample/Welcome.txt" "$build/sample/Welcome.txt"
fi
files=("$@")
if [ ${#files[@]} -eq 0 ]; then
  files=("$build/sample/Welcome.txt")
fi
args=()
for f in "${files[@]}"; do
  args+=("$(winepath -w "$(realpath "$f")" 2>/dev/null)")
done
cd "$build/bin"
exec wine "${QB_PROGRAM:-Quillbox.exe}" "${args[@]}"
