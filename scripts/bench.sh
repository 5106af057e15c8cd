#!/usr/bin/env bash
# Installs what is missing, builds, and runs every benchmark under Wine (a
# private prefix and an Xvfb display, removed at the end). Each benchmark
# prints every figure as its median (minimum..maximum) over the runs, its
# baselines, the ratio of the medians and whether each target is met.
#   scripts/bench.sh [--quick]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}

"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"

. "$root/scripts/wine-env.sh"
qb_env_private quillbox-bench
qb_env_start "$tmp"

cd "$build/bin"
status=0
# Benchmarks that take --quick, one a line (add new ones at the end).
benches=(
  textbench
  searchbench
  inkwell_bench
  indent_bench
  pluginbench
  filewatch_bench
  filebench
  pluginhost_bench
  dispatch_bench
)
for bench in "${benches[@]}"; do
  echo "=== $bench"
  wine "$bench.exe" "$@" || status=1
done
# The frame-merge and painting benchmarks take no options.
for bench in inkview_core_bench inkview_paint_bench; do
  echo "=== $bench"
  wine "$bench.exe" || status=1
done
# The editor's start-up, hand-off and large-file opening, with their
# baselines (a program that does nothing, Wine's notepad).
echo "=== startbench"
bash "$root/app/bench/startbench.sh" "$build/bin" "$@" || status=1
exit $status
