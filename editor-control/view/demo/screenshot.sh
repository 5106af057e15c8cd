#!/usr/bin/env bash
# Takes a picture of inkwell_demo on a Windows-like desktop under Xvfb:
#   editor-control/view/demo/screenshot.sh <out.png> [--goto | --edit]
# The build folder is build/ or $QB_BUILD_DIR. The program closes itself.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${QB_BUILD_DIR:-$root/build}
out=$(realpath -m "$1")
shift
tmp=$(mktemp -d /tmp/inkwell-demo.XXXXXX)
. "$root/scripts/wine-env.sh"
cleanup() {
  qb_env_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
qb_env_start "$tmp"
cd "$build/bin"
wine explorer /desktop=Quillbox,1024x768 inkwell_demo.exe "$@" --quit-after=12000 &
demo=$!
# The demo needs about three seconds to type and settle; Wine's desktop a
# few more to start.
sleep 8
xwd -root -silent -display "$DISPLAY" | convert xwd:- -crop 1024x768+0+0 +repage "$out"
wait "$demo" || true
