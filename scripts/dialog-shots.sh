#!/usr/bin/env bash
# Pictures of the editor's dialogs (Options, the open dialog and Format
# Options, the file-changed dialog and its confirmation, Convert Spaces/Tabs),
# taken under Xvfb inside a Wine desktop so that frames are drawn. Builds
# first; the PNG files go to the folder given (default build/shots).
# QB_SHOTS_FILTER picks some of the pictures (a GoogleTest filter over the
# DialogShots tests).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}
out=$(mkdir -p "${1:-$build/shots}" && cd "${1:-$build/shots}" && pwd)
"$root/scripts/build.sh" --target app_window_tests >/dev/null

. "$root/scripts/wine-env.sh"
qb_env_private quillbox-shots
export TMP="$tmp/tmp" TEMP="$tmp/tmp" QB_TEST_TMP="$tmp/tmp"
mkdir -p "$tmp/tmp"
qb_env_start "$tmp"
rm -f "$out"/*.ready "$out"/*.done
export QB_SHOTS_DIR=$(winepath -w "$out")
desktop=(explorer /desktop=Quillbox,1280x1024)
[ -n "${QB_SHOTS_NO_DESKTOP:-}" ] && desktop=()
(cd "$build/bin" && exec timeout 300 wine "${desktop[@]}" \
   app_window_tests.exe --gtest_also_run_disabled_tests --gtest_filter="${QB_SHOTS_FILTER:-DialogShots.*}") &
program=$!
while kill -0 "$program" 2>/dev/null; do
  for ready in "$out"/*.ready; do
    [ -e "$ready" ] || continue
    name=$(basename "$ready" .ready)
    xwd -root -silent -display "$DISPLAY" | convert xwd:- "$out/$name.png"
    rm -f "$ready"
    touch "$out/$name.done"
    echo "$out/$name.png"
  done
  sleep 0.2
done
rm -f "$out"/*.done
