#!/usr/bin/env bash
# Start-up figures of the editor, run by scripts/bench.sh inside its Wine
# prefix and display (bin folder as $1, --quick as $2):
#   (a) a start without arguments until the welcome window is painted;
#   (b) a second start's hand-off, from the start of the second process to
#       the painted document window in the first;
#   (c) a large CR LF text file given on the command line, until its window
#       is painted, in Quillbox.exe and in Wine's notepad.exe.
# Each is the median of several runs, beside the same run's start of a
# program that does nothing (launch to exit). "Painted": a visible window
# with that caption, its process idle and no update region left (qbdrive).
#
# Every measured program is ended as a person would end it (WM_CLOSE to its
# window, then a wait for its process to end), and one helper process stays
# on Wine's desktop for the whole run. Without it, Wine ends its desktop and
# service processes whenever the last program has gone and starts them again
# with the next one; a start that meets them shutting down waits for them
# for up to 10 s (explorer.exe's "Failed to start RpcSs service") before any
# of the program's own code runs. That would time Wine, not the programs.
set -uo pipefail
bin=$(cd "$1" && pwd)
quick=${2:-}
runs=5
size_mb=50
if [ "$quick" = --quick ]; then
  runs=3
  size_mb=5
fi
tmp=$(mktemp -d /tmp/qbbench.XXXXXX)
export QB_REGISTRY_KEY="Software\\QuillboxBench\\$$"
hold="startbench-$$"
wine "$bin/qbdrive.exe" hold "$hold" 3600000 >/dev/null 2>&1 </dev/null &
holder=$!
finish() {
  wine "$bin/qbdrive.exe" release "$hold" >/dev/null 2>&1 </dev/null
  wait "$holder" 2>/dev/null
  rm -rf "$tmp"
}
trap finish EXIT
# Output through a file, not a pipe: a program that qbdrive starts inherits
# its output and would hold a pipe open for as long as it runs.
drive() {
  timeout 300 wine "$bin/qbdrive.exe" "$@" >"$tmp/drive.out" 2>/dev/null </dev/null
  tr -d '\r' <"$tmp/drive.out"
}
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# "median (minimum..maximum)" of the numbers on standard input.
spread() { sort -n | awk '{a[NR]=$1} END {printf "%s (%s..%s)", a[int((NR+1)/2)], a[1], a[NR]}'; }
winpath() { winepath -w "$1" 2>/dev/null; }

cd "$bin"
for i in $(seq $runs); do drive run qbhello.exe; done >"$tmp/hello.times"
hello=$(median <"$tmp/hello.times")

for i in $(seq $runs); do
  drive time "Quillbox" Quillbox.exe
  drive closewait "Quillbox" 20000 >/dev/null
done >"$tmp/start.times"
start=$(median <"$tmp/start.times")

mkdir -p "$tmp/docs"
printf 'a\n' >"$tmp/docs/a.txt"
printf 'b\n' >"$tmp/docs/b.txt"
(cd "$tmp/docs" && wine "$bin/Quillbox.exe" a.txt >/dev/null 2>&1 &)
drive wait "a.txt - Quillbox" 30000 >/dev/null
for i in $(seq $runs); do
  drive time "b.txt - Quillbox" Quillbox.exe "$(winpath "$tmp/docs/b.txt")"
  drive close "b.txt - Quillbox" >/dev/null
  drive gone "b.txt - Quillbox" 20000 >/dev/null 2>&1
done >"$tmp/handoff.times"
handoff=$(median <"$tmp/handoff.times")
drive closewait "a.txt - Quillbox" 20000 >/dev/null

# A text of lines of varying length with CR LF line ends (none ends with a
# blank: the editor would remove it and count the text as changed).
awk -v mb="$size_mb" 'BEGIN {
  line = "The quick brown fox jumps over the lazy dog; 0123456789 abcdefghij";
  total = mb * 1024 * 1024; n = 0; i = 0;
  while (n < total) { s = substr(line, 1, 20 + (i * 7) % 48); sub(/ +$/, "", s); printf "%s\r\n", s; n += length(s) + 2; i++ }
}' >"$tmp/docs/big.txt"
big=$(winpath "$tmp/docs/big.txt")
# The two programs take turns, so both meet the same state of the machine
# (the file in the page cache, the Wine services running).
: >"$tmp/big.times"
: >"$tmp/notepad.times"
for i in $(seq $runs); do
  drive time "big.txt - Quillbox" Quillbox.exe "$big" >>"$tmp/big.times"
  drive closewait "big.txt - Quillbox" 60000 >/dev/null
  drive time "big.txt - Notepad" notepad.exe "$big" >>"$tmp/notepad.times"
  drive closewait "big.txt - Notepad" 60000 >/dev/null
done
quillbox=$(median <"$tmp/big.times")
notepad=$(median <"$tmp/notepad.times")

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }'; }
echo "hello-world start (launch to exit):     $(spread <"$tmp/hello.times") ms"
echo "(a) start to painted welcome window:    $(spread <"$tmp/start.times") ms  ($(ratio "$start" "$hello") x hello)"
echo "(b) hand-off to painted document:       $(spread <"$tmp/handoff.times") ms  ($(ratio "$handoff" "$hello") x hello)"
echo "(c) ${size_mb} MB CR LF file, open to painted:"
echo "    Quillbox.exe ${quillbox} ms, notepad.exe ${notepad} ms, Quillbox $(ratio "$notepad" "$quillbox") x faster"
echo "    Quillbox.exe runs: $(spread <"$tmp/big.times") ms"
echo "    notepad.exe runs:  $(spread <"$tmp/notepad.times") ms"
if [ "$quick" != --quick ]; then
  if awk -v n="$notepad" -v q="$quillbox" 'BEGIN { exit !(q > 0 && n / q >= 40) }'; then
    echo "    target (at least 40 x faster): met"
  else
    echo "    target (at least 40 x faster): NOT met"
  fi
fi
