#!/usr/bin/env bash
# The rules of tests/support/gtest-run.sh, through which ctest runs every
# GoogleTest program, tried with small stand-in programs (bash scripts in
# place of Wine and a test program): a program passes only when it prints
# GoogleTest's closing summary and then exits with status 0. Each row gives
# the stand-in's body, the status the wrapper must end with, and whether it
# must add a verdict line ("gtest-run: ..."). Every stand-in gets the same
# arguments, one of them with a space, and its output must come through
# unchanged (standard error joined to standard output, in order).
set -euo pipefail
wrapper=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/gtest-run.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/gtest-run-tests.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The wrapper's own temporary file goes here: none may be left.
mkdir "$work/tmp"

start_line='[==========] Running 2 tests from 1 test suite.'
summary='[==========] 2 tests from 1 test suite ran. (3 ms total)'
failures=0
# The arguments, separated by commas.
joined() {
  local first=$1
  shift
  printf '%s' "$first" "${@/#/, }"
}

# row <case> <expected status> <verdict line: yes|no> <stand-in body>
row() {
  local name=$1 expected=$2 verdict=$3 body=$4 status=0 problems=()
  printf '%s\n' "ulimit -c 0" "$body" >"$work/program.sh"
  # What the program writes itself, without the wrapper (and without this
  # shell's word on a program killed by a signal).
  { (cd "$work" && bash program.sh --gtest_color=no 'two words' >expected.out 2>&1) || true; } 2>/dev/null
  (cd "$work" && TMP="$work/tmp" bash "$wrapper" bash program.sh --gtest_color=no 'two words' \
     >wrapper.out 2>&1) || status=$?
  [ "$status" = "$expected" ] || problems+=("exit status $status (expected $expected)")
  grep -v '^gtest-run: ' "$work/wrapper.out" >"$work/program.out" || true
  cmp -s "$work/program.out" "$work/expected.out" ||
    problems+=("the program's output did not come through unchanged")
  local lines
  lines=$(grep -c '^gtest-run: ' "$work/wrapper.out" || true)
  case $verdict:$lines in
    yes:1 | no:0) ;;
    *) problems+=("$lines verdict lines (expected: $verdict)") ;;
  esac
  [ -z "$(ls -A "$work/tmp")" ] || problems+=("left in the temporary folder: $(ls -A "$work/tmp")")
  if [ ${#problems[@]} = 0 ]; then
    echo "ok   $name"
  else
    failures=$((failures + 1))
    echo "FAIL $name: $(joined "${problems[@]}")"
    sed 's/^/       | /' "$work/wrapper.out"
  fi
}

#   case                                        status verdict stand-in
row "passes: the summary, then status 0"          0   no  "echo '$start_line'; echo 'out'; echo 'err' >&2; echo '$summary'"
row "a single test's summary"                     0   no  "echo '[==========] 1 test from 1 test suite ran. (0 ms total)'"
row "its arguments arrive as given"               0   no  "[ \$# = 2 ] && [ \"\$2\" = 'two words' ] && echo '$summary'"
row "status 0 before the summary"                 1   yes "echo '$start_line'; echo '[ RUN      ] A.B'; exit 0"
row "status 0 and no output at all"               1   yes ":"
row "the summary as part of another line"         1   yes "echo 'expected: $summary'"
row "a failure status after the summary"          3   yes "echo '$summary'; exit 3"
row "a failing test: status 1 after the summary"  1   yes "echo '[  FAILED  ] A.B'; echo '$summary'; exit 1"
row "killed by a signal before the summary"     137   yes "echo '$start_line'; kill -KILL \$\$"
row "a crash after the summary"                 139   yes "echo '$summary'; kill -SEGV \$\$"
row "a status over 128 after the summary"       255   yes "echo '$summary'; exit 255"

if [ $failures != 0 ]; then
  echo "$failures of the wrapper's rules broken"
  exit 1
fi
