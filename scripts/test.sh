#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through ctest under
# Wine, with a fresh Wine prefix, one Wine server and an Xvfb display that are
# all removed at the end. The exit status is ctest's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}

# With the screen of the run command, which a test starts without a display.
"$root/scripts/install-deps.sh" --screen
mkdir -p "$(dirname "$build")"
"$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
qb_env_private quillbox-test
export TMP="$tmp/tmp" TEMP="$tmp/tmp" QB_TEST_TMP="$tmp/tmp"
mkdir -p "$tmp/tmp"
qb_env_start "$tmp"

set +e
(cd "$build" && ctest --output-on-failure -j "${QB_TEST_JOBS:-4}" "$@")
status=$?
set -e
exit $status
