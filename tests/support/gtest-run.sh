#!/usr/bin/env bash
# Runs one GoogleTest program for ctest (qb_add_test in the root
# CMakeLists.txt): the arguments are its command line (Wine, the program,
# the program's own arguments). The test passes only when the program exits
# with status 0 and has printed GoogleTest's closing summary
# ("[==========] N tests from M test suites ran."): a program that ends
# before the summary, however it ends (an exit with status 0 from inside a
# test, a crash whose status says 0), never counts as passed, and neither
# does one that prints it and then ends with another status. The program's
# output (standard error joined to standard output) goes through unchanged;
# a verdict of this script's own is said in a line starting "gtest-run:".
set -u

log=$(mktemp "${TMP:-/tmp}/gtest-run.XXXXXX") || exit 1
trap 'rm -f "$log"' EXIT

"$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

if [ "$status" -ne 0 ]; then
  echo "gtest-run: $*: exit status $status"
  exit "$status"
fi
if ! grep -Eq '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran\.' "$log"; then
  echo "gtest-run: $*: ended (exit status 0) before GoogleTest's summary; not a pass"
  exit 1
fi
exit 0
