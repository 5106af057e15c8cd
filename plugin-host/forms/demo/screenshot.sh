#!/usr/bin/env bash
# Takes a picture of one plug-in dialog on a Windows-like desktop under Xvfb:
#   plugin-host/forms/demo/screenshot.sh <out.png> manager|info|info-valid|menu
# The build folder is build/ or $QB_BUILD_DIR; build pluginhost_demo and the
# plug-in host tests (for the test plug-ins) first. The program ends itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${QB_BUILD_DIR:-$root/build}
out=$(realpath -m "$1")
show=${2:-manager}
. "$root/scripts/wine-env.sh"
qb_env_private pluginhost-demo
qb_env_start "$tmp"
export TMP="$tmp" TEMP="$tmp"
cd "$build/bin"
wine explorer /desktop=Quillbox,1024x768 pluginhost_demo.exe "$show" --quit-after=9000 &
demo=$!
sleep ${QB_DEMO_WAIT:-7}
xwd -root -silent -display "$DISPLAY" | convert xwd:- -crop 1024x768+0+0 +repage "$out"
wait "$demo" || true
