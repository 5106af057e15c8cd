#!/usr/bin/env bash
# Builds, then runs the fuzzer of the editor control under Wine (a private
# prefix and an Xvfb display, removed at the end). Arguments go to
# inkwell_fuzz.exe; without any it runs seeds 1..20 for 60 minutes:
#   scripts/fuzz.sh [--seed S] [--seeds N] [--minutes M] [--steps K] ...
# A fault prints its seed, episode and shrunk steps; the status is the
# fuzzer's (0 no fault, 1 fault, 3 hang, 4 crash).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}

if [ -z "${QB_FUZZ_NO_BUILD:-}" ]; then
  "$root/scripts/install-deps.sh"
  "$root/scripts/build.sh" --target inkwell_fuzz
fi

tmp=$(mktemp -d /tmp/quillbox-fuzz.XXXXXX)
. "$root/scripts/wine-env.sh"
cleanup() {
  qb_env_stop
  rm -rf "$tmp"
}
trap cleanup EXIT
qb_env_start "$tmp"

[ $# -gt 0 ] || set -- --seed 1 --seeds 20 --minutes 60
cd "$build/bin"
set +e
wine inkwell_fuzz.exe "$@"
status=$?
set -e
exit $status
