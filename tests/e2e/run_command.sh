#!/bin/bash
# The run command on a machine without a display, driven as a browser does it
# through the VNC port (tests/e2e/vncgrab.py), with a Wine prefix, documents
# folder and ports of its own. Independent of the test run's display and
# Wine prefix.
#  1. Started from inside scripts/ with relative QB_RUN_DIR and QB_BUILD_DIR:
#     the address comes once the prefix is made and carries the password;
#     the page serves noVNC; the VNC port asks for that password and refuses
#     others, the X display refuses clients without the session's cookie,
#     and the password is in no process's arguments and no file others can
#     read, wrong passwords never lock the owner out, and the documents
#     and the prefix are closed to other users. Clicks on the desktop start
#     no program (the programs openbox's own menu would start leave a mark)
#     and leave the window manager running. A second start hands its file
#     over and says so, and Ctrl+C in its terminal ends that start alone;
#     every printable character typed as a browser sends it is saved as
#     typed, Shift+F3 finds backwards and Shift+Tab in the save question
#     goes backwards. A third hands over a UTF-8 document, into which a line
#     typed from French, German and Spanish keyboards and every Latin-1
#     character are saved as typed. Ctrl+Q ends the editor and the command
#     says what it waits for; nothing is left.
#  2. Without a document, serving every machine, beside a record of a
#     session that is no session: the record is not taken for one, the
#     address names this machine and the warning comes before it; with
#     nothing unsaved one Ctrl+C stops everything.
#  3. A SIGKILL of the command ends the screen and everything on it.
#  4. A QB_RUN_WEB_PORT another program listens on is refused with
#     websockify's log, and the killed run's folder is removed.
#  5. Thirty starts hand their file over one after another while ten
#     programs connect to the screen and leave it again: each hands over,
#     none starts a screen of its own, and the first start's private folder
#     and record stay. With unsaved changes the first Ctrl+C (two at once
#     count as one) names the documents and ends nothing; once they are
#     saved the next Ctrl+C asks afresh, naming a document outside code
#     page 1252 as written ("Жẞ.txt", whose caption shows "??.txt") and
#     one with a mark that turns the line around unseen as an escape
#     ("\u202E"), and a second one ends everything without saving.
#  6. A Ctrl+C after the start's private folder was removed says so once,
#     ends nothing, and a second one ends everything.
. "$(dirname "$0")/run_lib.sh" "$1"

step "first start, from inside scripts/"
# --- 1. The first start, from inside scripts/ with relative folders --------
rel_run=$(realpath --relative-to="$root/scripts" "$work/run")
rel_build=$(realpath --relative-to="$root/scripts" "$build")
RUN_ENV=(QB_RUN_DIR="$rel_run" QB_BUILD_DIR="$rel_build")
start_run first "$root/scripts"
RUN_ENV=()
read_screen
# The address comes when the window is about to show: after the prefix.
grep -n 'making the Wine prefix\|^    http://' "$OUT" | head -1 | grep -q 'making the Wine prefix' ||
  fail "the address came before the Wine prefix was made"
case $address in
  "http://localhost:$web_port/vnc.html?autoconnect=true&resize=scale#password=$password") ;;
  *) fail "unexpected address $address" ;;
esac

page=$(exec 3<>"/dev/tcp/localhost/$web_port" &&
       printf 'GET /vnc.html HTTP/1.0\r\nHost: localhost\r\n\r\n' >&3 && cat <&3)
echo "$page" | head -1 | grep -q ' 200 ' || fail "the address does not serve vnc.html: $(echo "$page" | head -1)"
echo "$page" | grep -q 'noVNC' || fail "the page served is not noVNC"
# The page's connection: websockify hands the browser's WebSocket to the VNC
# server, whose greeting comes back in the first frame.
greeting=$(timeout 10 bash -c '
  exec 3<>"/dev/tcp/localhost/$1" || exit 1
  printf "GET /websockify HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: binary\r\n\r\n" >&3
  while IFS= read -r line <&3; do
    echo "$line"
    case $line in *RFB*) exit 0 ;; esac
  done' _ "$web_port" 2>/dev/null | tr -d '\0\r')
echo "$greeting" | head -1 | grep -q ' 101 ' || fail "no WebSocket at the address: $(echo "$greeting" | head -1)"
echo "$greeting" | grep -q 'RFB 003' || fail "no VNC greeting through the WebSocket"

step "the page, the password, the cookie"
# The session is the user's alone.
security=$(vncgrab "$vnc_port" --info --watch 0 2>&1)
echo "$security" | grep -q '^security: ' || fail "no security types from the VNC port: $security"
echo "$security" | grep -q '^security: .*\b1\b' && fail "the VNC port lets viewers in without a password: $security"
wrong=$(echo "$password" | tr 'A-Za-z0-9' 'B-Za-z0-9A')
# Wrong passwords from another connection (another user of this machine, or
# any machine when the page serves every one) never lock the owner out.
for _ in 1 2 3 4 5 6; do
  vncgrab "$vnc_port" --password "$wrong" --watch 0 2>/dev/null && fail "a wrong password was accepted"
done
name=$(vncgrab "$vnc_port" --password "$password" --info --watch 0 2>"$work/vnc.err") ||
  fail "the printed password was refused after six wrong ones: $(cat "$work/vnc.err")"
echo "$name" | grep -qx 'name: Quillbox' || fail "the desktop is not named Quillbox: $name"
DISPLAY=$screen XAUTHORITY=/dev/null xdpyinfo >/dev/null 2>&1 && fail "the X display admits clients without the cookie"
DISPLAY=$screen XAUTHORITY=$cookie xdpyinfo >/dev/null 2>&1 || fail "the session's cookie does not open the display"
for f in "$work/run/run.session" "$cookie" $(ls "$(dirname "$cookie")"/*passwd* 2>/dev/null); do
  [ "$(stat -c %a "$f")" = 600 ] || fail "$f is readable by others ($(stat -c %a "$f"))"
done
for p in /proc/[0-9]*; do
  { tr '\0' ' ' <"$p/cmdline" | grep -qF "$password"; } 2>/dev/null &&
    fail "the password shows in the arguments of $(tr '\0' ' ' <"$p/cmdline")"
done

step "the window"
wait_for 120 has_window 'Welcome.txt - Quillbox' || fail "no window 'Welcome.txt - Quillbox' on $screen"
win=$(window_on_screen 'Welcome.txt - Quillbox')
extents=$(DISPLAY=$screen XAUTHORITY=$cookie xprop -id "$win" _NET_FRAME_EXTENTS 2>/dev/null)
echo "$extents" | grep -Eq '= [0-9]+, [0-9]+, [1-9][0-9]*,' ||
  fail "the window manager gave the window no title bar: $extents"
for font in /usr/share/wine/fonts/*.ttf; do
  [ -e "$work/run/wineprefix/drive_c/windows/Fonts/${font##*/}" ] ||
    fail "Wine's font ${font##*/} is not in the prefix"
done
[ -f "$work/run/documents/Welcome.txt" ] || fail "no documents/Welcome.txt"
# The documents and the prefix (settings, the recent list) are the user's
# alone.
for f in "$work/run/documents" "$work/run/wineprefix"; do
  [ $((0$(stat -c %a "$f") & 077)) = 0 ] || fail "$f is open to others ($(stat -c %a "$f"))"
done
if [ "$(id -u)" = 0 ]; then
  # Another user, through descriptors: the test's own folders around them
  # are closed anyway.
  setpriv --reuid=nobody --regid=nogroup --clear-groups sh -c \
    'ls /dev/fd/3/ || cat /dev/fd/3/Welcome.txt || cat /dev/fd/4/user.reg' \
    3<"$work/run/documents" 4<"$work/run/wineprefix" >"$work/nobody.out" 2>&1 &&
    fail "another user reads the documents or the prefix: $(head -c 300 "$work/nobody.out")"
fi

# What a browser shows is what the VNC server sends: a picture of the
# screen with the window's contents (not a black one).
sleep 1
vncgrab "$vnc_port" --password "$password" --out "$work/first.ppm" || fail "the VNC port does not answer"
colours=$(convert "$work/first.ppm" -format '%k' info:)
[ "${colours:-0}" -gt 20 ] || fail "the VNC picture has only ${colours:-0} colours"

step "clicks on the desktop"
# The desktop launches nothing: each button on the desktop left of the
# window, then a left click on each place below where a menu's entry would
# be (openbox's stock menu starts a terminal there, a browser, its settings
# and restarts or ends itself).
wm_before=$(DISPLAY=$screen XAUTHORITY=$cookie xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)
geometry=$(DISPLAY=$screen XAUTHORITY=$cookie xdotool getwindowgeometry --shell "$win")
window_x=$(echo "$geometry" | sed -n 's/^X=//p')
[ "${window_x:-0}" -ge 60 ] || fail "no desktop left of the window (X=$window_x)"
clicks=()
for button in 3 2 1; do
  for ((y = 112; y <= 360; y += 16)); do
    clicks+=(--click "4,90,$button" --pause 0.1 --click "40,$y,1" --pause 0.1)
  done
done
# Escape closes the menu the last click opened.
vncgrab "$vnc_port" --password "$password" --click 4,90,3 --pause 0.3 --out "$work/desktop-menu.ppm" \
  "${clicks[@]}" --key 0xff1b --watch 0.5 || fail "no clicks through VNC"
[ -z "$(ls -A "$work/marks")" ] || fail "a desktop click started $(ls "$work/marks")"
[ "$(DISPLAY=$screen XAUTHORITY=$cookie xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" = "$wm_before" ] ||
  fail "the window manager ended or restarted"

step "a second start hands its file over"
# A second start, from elsewhere, hands its file over.
: >"$work/typed.txt"
first_pid=$RUN_PID
start_run handoff "$work" "$work/typed.txt"
handoff_pid=$RUN_PID
RUN_PID=$first_pid OUT=$work/first.out
wait_for 60 has_window 'typed.txt - Quillbox' || fail "the handed file did not open"
expect_handed_over "$handoff_pid"
grep -q 'already runs at .*: handing .*typed.txt to it' "$work/handoff.out" ||
  fail "the second start did not say it hands its file over"
grep -q 'starting Quillbox.exe' "$work/handoff.out" && fail "the second start said it starts Quillbox.exe"
grep -q 'handed over' "$work/handoff.out" || fail "the second start did not say it handed the file over"

# Ctrl+C in the terminal of a start that is handing its file over ends that
# start alone, never the editor it hands to.
start_run interrupted "$work" "$work/typed.txt"
interrupted_pid=$RUN_PID
RUN_PID=$first_pid OUT=$work/first.out
for ((i = 0; i < 1200; i++)); do
  grep -q 'handing' "$work/interrupted.out" && break
  sleep 0.05
done
kill -INT -- "-$interrupted_pid"
deadline=$((SECONDS + 30))
while kill -0 "$interrupted_pid" 2>/dev/null; do
  [ $SECONDS -lt $deadline ] || fail "the interrupted handing start did not end"
  sleep 0.1
done
wait "$interrupted_pid"
echo "the interrupted handing start ended with $? (130: the Ctrl+C came while it handed over)"
# Whatever would end the editor has happened by now.
sleep 2
kill -0 "$first_pid" 2>/dev/null || fail "Ctrl+C in a handing start ended the first start"
has_window 'typed.txt - Quillbox' || fail "Ctrl+C in a handing start closed the editor it handed to"

step "typing"
# Every printable character as a browser on a US keyboard sends it.
printable=$("$python" -c 'print("".join(map(chr, range(32, 127))), end="")')
vncgrab "$vnc_port" --password "$password" --type "$printable" --pause 0.5 --key 0xffe3+0x73 --watch 1 ||
  fail "no keys through VNC"
wait_for 20 has_window 'typed.txt - Quillbox' || fail "typed.txt was not saved"
[ "$(cat "$work/typed.txt")" = "$printable" ] || fail "typed: $(cat "$work/typed.txt")"

# Shift+F3 finds backwards: in "qq qq qq", Enter twice goes to the third,
# Shift+F3 back to the second, where Escape leaves the cursor.
vncgrab "$vnc_port" --password "$password" --key 0xff0d --type "qq qq qq" --key 0xffe3+0xff50 \
  --key 0xffe3+0x65 --pause 0.5 --type qq --pause 0.5 --key 0xff0d --pause 0.5 --key 0xff0d \
  --pause 0.5 --key 0xffe1+0xffc0 --pause 0.5 --key 0xff1b --pause 0.3 --type '#' --pause 0.3 \
  --key 0xffe3+0x73 --watch 1 || fail "no keys through VNC"
wait_for 20 has_window 'typed.txt - Quillbox' || fail "typed.txt was not saved"
[ "$(sed -n 2p "$work/typed.txt" | tr -d '\r')" = 'qq #qq qq' ] ||
  fail "Shift+F3 did not find backwards: $(sed -n 2p "$work/typed.txt")"

# Shift+Tab in the save question goes from "Yes" back to "Cancel".
vncgrab "$vnc_port" --password "$password" --type '!' --key 0xffe3+0x71 --watch 0 || fail "no keys through VNC"
wait_for 20 has_window Quillbox --onlyvisible || fail "no question when closing a changed document"
vncgrab "$vnc_port" --password "$password" --key 0xffe1+0xff09 --pause 0.3 --key 0x20 --watch 0.5 ||
  fail "no keys through VNC"
wait_for 20 no_window Quillbox --onlyvisible || fail "the question stayed"
has_window 'typed.txt\* - Quillbox' || fail "Shift+Tab went forwards to No: the document closed"

step "the end"
# Saved and closed, then the last document: the editor ends, and the
# command says what it waits for before the prompt returns.
vncgrab "$vnc_port" --password "$password" --key 0xffe3+0x73 --pause 0.5 --key 0xffe3+0x71 --watch 0 ||
  fail "no keys through VNC"
wait_for 20 no_window 'typed.txt - Quillbox' || fail "typed.txt did not close"

step "other layouts"
# Keys as browsers send them from French, German and Spanish keyboards (the
# character the layout made, with the modifiers held for it), then every
# Latin-1 character and the euro sign without modifiers and with Shift for
# the upper-case letters, into a UTF-8 document: each arrives as typed. At
# a fast typist's pace, but for a sign that comes through the screen's input
# method after a key: the input method hands it over at once, ahead of keys
# the editor has not taken yet, so the test lets the editor take the key
# first, which a busy test machine may not do within the pace.
printf '\xef\xbb\xbf' >"$work/layouts.txt"
start_run layouts "$work" "$work/layouts.txt"
layouts_pid=$RUN_PID
RUN_PID=$first_pid OUT=$work/first.out
wait_for 60 has_window 'layouts.txt - Quillbox' || fail "layouts.txt did not open"
expect_handed_over "$layouts_pid"
line='()-_éèçàù&"'"'"'!:üöäßÜÖÄñ§°²µ£€@{}[]\|~<>'
latin1=$("$python" -c 'print("".join(map(chr, range(0xA0, 0x100))) + "\u20ac", end="")')
enter=(--key 0xff0d --pause 0.05)
# The vncgrab actions that type TEXT, each ended by a NUL: a pause before
# each run of the input method's signs that follows a key (or Enter).
signs=$(. "$root/scripts/screen-keyboard.sh" && screen_composed_keysyms | tr '\n' ' ')
typing() {
  # shellcheck disable=SC2086 # one code point per word
  "$python" -c '
import sys
text, signs = sys.argv[1], {int(n) for n in sys.argv[2:]}
words, run, after_key = [], "", True
for c in text:
    if ord(c) in signs and after_key:
        words += ["--type", run] if run else []
        words += ["--pause", "0.3"]
        run = ""
    after_key = ord(c) not in signs
    run += c
sys.stdout.write("".join(w + "\0" for w in words + ["--type", run]))
' "$1" $signs
}
mapfile -d '' type_line < <(typing "$line")
mapfile -d '' type_latin1 < <(typing "$latin1")
vncgrab "$vnc_port" --password "$password" --pace 0.05 --layout fr "${type_line[@]}" "${enter[@]}" \
  --layout de "${type_line[@]}" "${enter[@]}" --pause 0.5 --out "$work/layouts.ppm" || fail "no keys through VNC"
vncgrab "$vnc_port" --password "$password" --pace 0.05 --layout es "${type_line[@]}" "${enter[@]}" \
  --layout bare "${type_latin1[@]}" "${enter[@]}" --layout us "${type_latin1[@]}" --pause 0.5 \
  --key 0xffe3+0x73 --watch 1 || fail "no keys through VNC"
wait_for 20 has_window 'layouts.txt - Quillbox' || fail "layouts.txt was not saved"
# Compared character by character: the first difference of each line.
"$python" - "$work/layouts.txt" "$line" "$line" "$line" "$latin1" "$latin1" <<'EOF' || fail "typed in other layouts: see above"
import sys
data = open(sys.argv[1], "rb").read()
if not data.startswith(b"\xef\xbb\xbf"):
    sys.exit("layouts.txt is no longer UTF-8: %r" % data[:20])
lines = data[3:].decode("utf-8").replace("\r\n", "\n").split("\n")
names = ["French", "German", "Spanish", "Latin-1 without modifiers", "Latin-1 with Shift"]
failed = False
for name, expected, got in zip(names, sys.argv[2:], lines + [""] * 5):
    if got != expected:
        at = next((i for i, (a, b) in enumerate(zip(expected, got)) if a != b), min(len(expected), len(got)))
        print("%s: character %d: expected %r, got %r (line %r)"
              % (name, at + 1, expected[at:at + 1], got[at:at + 1], got), file=sys.stderr)
        failed = True
sys.exit(1 if failed else 0)
EOF
vncgrab "$vnc_port" --password "$password" --key 0xffe3+0x71 --watch 0 || fail "no keys through VNC"
wait_for 20 no_window 'layouts.txt - Quillbox' || fail "layouts.txt did not close"
vncgrab "$vnc_port" --password "$password" --key 0xffe3+0x71 --watch 0 || fail "no keys through VNC"
ended=$SECONDS
expect_all_stopped
echo "the editor's end to the command's end: $((SECONDS - ended)) s"
[ "$RUN_STATUS" = 0 ] || fail "the run command ended with $RUN_STATUS"
grep -q "Quillbox ended; the screen is closed, Wine's own processes end" "$OUT" ||
  fail "the command did not say what it waits for after the editor ended"
if [ -n "${QB_E2E_SHOTS:-}" ]; then
  mkdir -p "$QB_E2E_SHOTS"
  convert "$work/first.ppm" "$QB_E2E_SHOTS/run_command.png"
  convert "$work/desktop-menu.ppm" "$QB_E2E_SHOTS/run_command_desktop_click.png"
  convert "$work/layouts.ppm" "$QB_E2E_SHOTS/run_command_layouts.png"
fi

step "second start"
# --- 2. No document, served to every machine; Ctrl+C ----------------------
# A process whose arguments name scripts/run.sh, recorded as an earlier
# start used to record itself, is not a session to hand files to.
# One process (no child to outlive it) that holds no output of the test's.
"$python" -c 'import time; time.sleep(60)' scripts/run.sh </dev/null >/dev/null 2>&1 &
HELPER_PIDS+=($!)
echo "$! :99 http://localhost:1/vnc.html" >"$work/run/run.session"
RUN_ENV=(QB_RUN_WEB_HOST=0.0.0.0)
start_run second "$work" --no-document
RUN_ENV=()
wait_for 240 grep -q '^    http://' "$OUT" || fail "no address printed"
grep -q '^    http://localhost:' "$OUT" && fail "the address for other machines names localhost"
grep -q 'whoever has this address has the editor' "$OUT" || fail "no warning for an address other machines reach"
# The warning comes where it is read: before the address.
grep 'whoever has this address\|^    http://' "$OUT" | head -1 | grep -q 'whoever' ||
  fail "the warning comes after the address: $(cat "$OUT")"
grep -q 'already runs' "$OUT" && fail "a record of no session was taken for a running one"
read_screen
wait_for 60 has_window Quillbox || fail "no welcome window 'Quillbox' on $screen"
no_window 'Welcome.txt - Quillbox' || fail "a document opened"
# Nothing unsaved: one Ctrl+C ends it all at once.
interrupted=$SECONDS
kill -INT -- "-$RUN_PID"
expect_all_stopped
echo "Ctrl+C to the command's end: $((SECONDS - interrupted)) s"
grep -q 'Ctrl+C again' "$OUT" && fail "Ctrl+C without unsaved changes asked again: $(cat "$OUT")"

step "third start, killed"
# --- 3. A SIGKILL of the command ends the screen ---------------------------
start_welcome_session third
killed_folder=$run_folder
kill -KILL "$RUN_PID"
wait "$RUN_PID" 2>/dev/null
RUN_PID=""
deadline=$((SECONDS + 30))
while [ -n "$(tagged)" ]; do
  [ $SECONDS -lt $deadline ] ||
    fail "processes left after a SIGKILL: $(for p in $(tagged); do tr '\0' ' ' <"/proc/$p/cmdline"; echo; done 2>/dev/null)"
  sleep 0.3
done

KILLED_WINE='wine-[^/]*'

step "fourth start, on a taken port"
# --- 4. A taken port; the killed run's leftovers -----------------------------
# Another program listens on every address of the port.
"$python" -c '
import socket, time
s = socket.create_server(("", 0), family=socket.AF_INET6, dualstack_ipv6=True)
print(s.getsockname()[1], flush=True)
time.sleep(60)' >"$work/listener" 2>/dev/null </dev/null &
HELPER_PIDS+=($!)
wait_for_listener() { [ -s "$work/listener" ]; }
RUN_PID=$$ wait_for 10 wait_for_listener || fail "the test's listener did not start"
taken=$(cat "$work/listener")
RUN_ENV=(QB_RUN_WEB_PORT="$taken")
start_run fourth "$work" --no-document
RUN_ENV=()
expect_all_stopped
[ "$RUN_STATUS" != 0 ] || fail "a start on a taken QB_RUN_WEB_PORT succeeded"
grep -q "websockify could not listen on port $taken (QB_RUN_WEB_PORT)" "$OUT" ||
  fail "the taken port was not named"
grep -q '^    http://' "$OUT" && fail "an address was printed for a port of another program"
[ ! -e "$killed_folder" ] || fail "the folder of the killed run is left: $killed_folder"
step "fifth start: Ctrl+C with unsaved changes"
# --- 5. Ctrl+C while documents have unsaved changes ---------------------------
printf 'kept\r\n' >"$work/kept.txt"
start_run fifth "$work" "$work/kept.txt"
fifth_pid=$RUN_PID
read_screen
wait_for 60 has_window 'kept.txt - Quillbox' || fail "no window 'kept.txt - Quillbox' on $screen"

# Thirty hand-offs while ten programs connect to the screen and leave it
# (each time one leaves, a descriptor of the X server closes): the session
# is never taken for a dead one.
step "thirty hand-offs while programs come and go on the screen"
session_record=$(cat "$work/run/run.session")
fifth_folder=$(sed -n 's/^folder=//p' "$work/run/run.session")
[ -d "$fifth_folder" ] || fail "the session's record names no folder: $fifth_folder"
loops=()
for ((i = 0; i < 10; i++)); do
  (while :; do DISPLAY=$screen XAUTHORITY=$cookie xdotool getdisplaygeometry >/dev/null 2>&1; done) &
  loops+=($!)
done
HELPER_PIDS+=("${loops[@]}")
started=$SECONDS
for ((n = 1; n <= 30; n++)); do
  start_run handoffs "$work" "$work/kept.txt"
  handing=$RUN_PID
  RUN_PID=$fifth_pid OUT=$work/fifth.out
  deadline=$((SECONDS + 60))
  while kill -0 "$handing" 2>/dev/null; do
    grep -q 'starting a screen of its own' "$work/handoffs.out" &&
      fail "hand-off $n of 30 took the running session for a dead one: $(cat "$work/handoffs.out")"
    [ $SECONDS -lt $deadline ] || fail "hand-off $n of 30 did not end"
    sleep 0.1
  done
  wait "$handing" || fail "hand-off $n of 30 failed: $(cat "$work/handoffs.out")"
  grep -q 'handed over' "$work/handoffs.out" ||
    fail "hand-off $n of 30 did not hand over: $(cat "$work/handoffs.out")"
  [ -d "$fifth_folder" ] || fail "hand-off $n of 30 removed the first start's folder"
done
echo "thirty hand-offs: $((SECONDS - started)) s"
kill "${loops[@]}" 2>/dev/null
wait "${loops[@]}" 2>/dev/null
[ "$(cat "$work/run/run.session" 2>/dev/null)" = "$session_record" ] ||
  fail "the session's record changed: $(cat "$work/run/run.session" 2>/dev/null)"
[ "$(grep -c 'starting a screen of its own' "$OUT")" = 1 ] || fail "the first start started another screen"
has_window 'kept.txt - Quillbox' || fail "kept.txt closed during the hand-offs"
vncgrab "$vnc_port" --password "$password" --key 0xffe3+0xff57 --type saved --watch 0.3 ||
  fail "no keys through VNC"
wait_for 20 has_window 'kept.txt\* - Quillbox' || fail "the typing did not mark kept.txt as changed"
# Two at once: the second comes while the first looks for unsaved changes,
# before anything was said, and counts as the first.
kill -INT -- "-$RUN_PID"
kill -INT -- "-$RUN_PID"
wait_for 20 grep -q 'Ctrl+C again' "$OUT" ||
  fail "the first Ctrl+C did not say how to go on: $(cat "$OUT")"
grep -qx 'run:     kept.txt' "$OUT" || fail "the first Ctrl+C did not name kept.txt: $(cat "$OUT")"
sed -n '/unsaved changes/,/Ctrl+C again/p' "$OUT"
# Whatever would end it has happened by now.
sleep 2
kill -0 "$RUN_PID" 2>/dev/null || fail "the first Ctrl+C ended the run command"
has_window 'kept.txt\* - Quillbox' || fail "the first Ctrl+C closed the document"
[ "$(tr -d '\r' <"$work/kept.txt")" = kept ] || fail "kept.txt changed on disk: $(cat "$work/kept.txt")"

# Saved in the browser: the run command notices, and the next Ctrl+C is a
# first one again, which names what is unsaved by then.
vncgrab "$vnc_port" --password "$password" --key 0xffe3+0x73 --watch 0.3 || fail "no keys through VNC"
wait_for 20 has_window 'kept.txt - Quillbox' || fail "kept.txt was not saved"
wait_for 20 grep -q 'every document is saved' "$OUT" ||
  fail "the command did not notice that everything was saved: $(cat "$OUT")"
vncgrab "$vnc_port" --password "$password" --type lost --pause 0.3 --key 0xffe3+0x6e --pause 1 \
  --type new --watch 0.3 || fail "no keys through VNC"
wait_for 20 has_window 'kept.txt\* - Quillbox' || fail "the typing did not mark kept.txt as changed"
wait_for 20 has_window 'Untitled\* - Quillbox' || fail "no changed new document"
# Hands the new file $work/$1 over to the fifth start and types into it; its
# window's caption starts with the pattern $2.
hand_over_and_type() {
  local handing
  printf 'other\r\n' >"$work/$1"
  start_run handing "$work" "$work/$1"
  handing=$RUN_PID
  RUN_PID=$fifth_pid OUT=$work/fifth.out
  wait_for 60 has_window "$2 - Quillbox" || fail "$1 did not open"
  expect_handed_over "$handing"
  vncgrab "$vnc_port" --password "$password" --type more --watch 0.3 || fail "no keys through VNC"
  wait_for 20 has_window "$2\\* - Quillbox" || fail "the typing did not mark $1 as changed"
}
# A name outside code page 1252: its caption shows "??.txt", the terminal
# its name as written.
named=$'\xd0\x96\xe1\xba\x9e.txt'
hand_over_and_type "$named" '\?\?\.txt'
# A mark that turns the rest of the line around (U+202E): its caption
# shows "ab?cd.txt", the terminal the mark as an escape.
marked=$'ab\xe2\x80\xaecd.txt'
hand_over_and_type "$marked" 'ab\?cd\.txt'
kill -INT -- "-$RUN_PID"
warned() { [ "$(grep -c 'Ctrl+C again' "$OUT")" = 2 ]; }
wait_for 20 warned || fail "the Ctrl+C after saving did not ask again: $(cat "$OUT")"
for document in kept.txt Untitled "$named" 'ab\u202Ecd.txt'; do
  sed -n '/every document is saved/,$p' "$OUT" | grep -qxF "run:     $document" ||
    fail "the question after saving did not name $document: $(cat "$OUT")"
done
sleep 2
kill -0 "$RUN_PID" 2>/dev/null || fail "the first Ctrl+C after saving ended the run command"

# The second Ctrl+C ends everything without saving.
kill -INT -- "-$RUN_PID"
expect_all_stopped
[ "$(tr -d '\r' <"$work/kept.txt")" = $'kept\nsaved' ] ||
  fail "kept.txt does not hold what was saved: $(cat "$work/kept.txt")"
[ "$(tr -d '\r' <"$work/$named")" = other ] || fail "$named changed on disk: $(cat "$work/$named")"
[ "$(tr -d '\r' <"$work/$marked")" = other ] || fail "$marked changed on disk"

step "sixth start: Ctrl+C after the private folder went"
# --- 6. Ctrl+C without the private folder ---------------------------------------
start_welcome_session sixth
sixth_folder=$run_folder
rm -rf "$sixth_folder"
kill -INT -- "-$RUN_PID"
wait_for 20 grep -q 'private folder .* is gone' "$OUT" ||
  fail "the Ctrl+C did not say that the folder is gone: $(cat "$OUT")"
# The question stands: what looks every two seconds says nothing more.
sleep 5
kill -0 "$RUN_PID" 2>/dev/null || fail "the first Ctrl+C without the folder ended the run command"
[ "$(grep -c 'is gone' "$OUT")" = 1 ] || fail "the missing folder was told more than once: $(cat "$OUT")"
grep -q 'No such file\|line [0-9]*:' "$OUT" && fail "the shell's own errors: $(cat "$OUT")"
sed -n '/is gone/p' "$OUT"
kill -INT -- "-$RUN_PID"
expect_all_stopped
[ "$RUN_STATUS" = 130 ] || fail "the second Ctrl+C ended the run command with $RUN_STATUS"
echo "PASS run_command"
