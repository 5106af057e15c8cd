#!/usr/bin/env bash
# Installs what is missing, builds, and starts the editor control's demo: a
# window with the Inkwell control on a sample text (Ctrl+E opens the search
# bar, Ctrl+G the go-to-line bar). Needs a display ($DISPLAY); uses a Wine
# prefix of its own in the build folder, never ~/.wine.
#   scripts/demo.sh [--edit | --goto]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

if [ -z "${DISPLAY:-}" ]; then
  echo "demo: no display; editor-control/view/demo/screenshot.sh takes a picture instead" >&2
  exit 1
fi
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"
cd "$build/bin"
exec wine inkwell_demo.exe "${@:---edit}"
