#!/usr/bin/env bash
# Starts the editor (Quillbox.exe) under Wine on the sample document: installs
# what is missing, builds what running needs and opens Welcome.txt from a
# documents folder of its own in the build folder (build/documents), where
# Save As of a new document proposes to save too. Settings and the recent list
# live in a Wine prefix in the build folder (build/wineprefix), so they last
# from one run to the next; the repository is never written.
#   scripts/run.sh                  the sample document
#   scripts/run.sh FILE             this file instead (a pattern such as
#                                   'notes/*.txt' opens every match)
#   scripts/run.sh --no-document    no document: the welcome window
#   QB_PROGRAM=QuillboxAdmin.exe scripts/run.sh    the administrator build
# Without a display (DISPLAY unset) it starts a screen of its own and prints
# the address that shows it in a browser: Xvfb, the window manager openbox,
# the VNC server x11vnc (for this machine only) and noVNC served by
# websockify; all of them stop when the editor ends or on Ctrl+C. A second
# start meanwhile hands its file to the running editor on that screen.
# With a display that has no window manager it starts openbox there.
#   QB_RUN_WEB_PORT, QB_RUN_VNC_PORT  the ports (default: the first free ones
#                                     from 6080 and 5900)
#   QB_RUN_SCREEN                     the screen's size (default 1280x800)
#   QB_RUN_WEB_HOST                   where the page is served (default
#                                     localhost; 0.0.0.0 serves every machine
#                                     that reaches this one, without password)
#   QB_RUN_DIR                        the folder of wineprefix and documents
#                                     (default: the build folder)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QB_BUILD_DIR:-$root/build}
run_dir=${QB_RUN_DIR:-$build}
program=${QB_PROGRAM:-Quillbox.exe}
. "$root/scripts/screen.sh"

say() { echo "run: $*"; }

no_document=0
files=()
while [ $# -gt 0 ]; do
  case $1 in
    --no-document) no_document=1 ;;
    -h | --help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    --) shift; files+=("$@"); break ;;
    -*) echo "run: unknown option $1 (files starting with - go after --)" >&2; exit 2 ;;
    *) files+=("$1") ;;
  esac
  shift
done
if [ $no_document = 1 ] && [ ${#files[@]} -gt 0 ]; then
  echo "run: --no-document and a file do not go together" >&2
  exit 2
fi
if [ ${#files[@]} -gt 1 ]; then
  # The editor opens the first argument of its command line only.
  echo "run: one file per start; start run.sh again for the next one while" \
       "the editor runs, and it opens there too" >&2
  exit 2
fi

# A start without a display meets the editor of an earlier start that still
# runs on a screen of its own: its file goes to that editor.
session_file=$run_dir/run.session
session_pid="" session_display="" session_address=""
if [ -z "${DISPLAY:-}" ] && [ -r "$session_file" ]; then
  read -r session_pid session_display session_address <"$session_file" || true
  if ! tr '\0' ' ' <"/proc/$session_pid/cmdline" 2>/dev/null | grep -q 'scripts/run.sh'; then
    session_pid=""
  fi
fi

# What is missing: the build and Wine; without a display a screen of one's
# own; on a display without a window manager, openbox.
"$root/scripts/install-deps.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "$session_pid" ]; then
  "$root/scripts/install-deps.sh" --screen
elif [ -n "${DISPLAY:-}" ] && ! screen_window_manager_runs; then
  "$root/scripts/install-deps.sh" --window-manager ||
    say "openbox is not installed: windows will have no frames"
fi
if [ -n "${DISPLAY:-}" ] && command -v xprop >/dev/null 2>&1 && ! xprop -root >/dev/null 2>&1; then
  echo "run: the display $DISPLAY cannot be reached (without DISPLAY, Quillbox" \
       "shows in a browser instead)" >&2
  exit 1
fi

targets=(Quillbox QuillboxAdmin Inkwell Framework Charback Compatibility Reflow Linesift)
mkdir -p "$build" "$run_dir"
if [ -e "$build/bin/$program" ]; then
  say "bringing the build up to date (log: $build/run-build.log)"
else
  say "building the editor, its two DLLs and the four plug-ins into $build" \
      "(the first time: about a minute; log: $build/run-build.log)"
fi
if ! "$root/scripts/build.sh" --target "${targets[@]}" >"$build/run-build.log" 2>&1; then
  tail -n 30 "$build/run-build.log" >&2
  echo "run: the build failed (the whole log: $build/run-build.log)" >&2
  exit 1
fi

export WINEPREFIX="$run_dir/wineprefix" WINEDEBUG=-all
# No Mono or Gecko installer dialogs, and no crash debugger.
export WINEDLLOVERRIDES="mscoree,mshtml=;winedbg.exe=d"

# The Wine server keeps its socket in a folder named after the prefix's
# device and inode, inside a folder of its own in the temporary folder;
# nothing removes them when the server ends.
remove_server_folder() {
  local name d
  name=$(printf 'server-%x-%x' $(stat -c '%d %i' "$WINEPREFIX")) || return 0
  for d in "${TMPDIR:-/tmp}"/wine-*/"$name" "/tmp/.wine-$(id -u)/$name"; do
    [ -d "$d" ] || continue
    rm -rf "$d"
    rmdir "$(dirname "$d")" 2>/dev/null || true
  done
}

tmp=""
editor=""
own_session=0
cleanup() {
  trap - EXIT INT TERM HUP
  if [ -n "$editor" ] && kill -0 "$editor" 2>/dev/null; then
    # Stopped from outside (Ctrl+C): the editor and whatever Wine still runs
    # in this prefix end with it; unsaved text is lost.
    kill "$editor" 2>/dev/null || true
    wineserver -k >/dev/null 2>&1 || true
    wait "$editor" 2>/dev/null || true
  fi
  if [ ${#SCREEN_PIDS[@]} -gt 0 ]; then
    # Wine's own processes leave a few seconds after the last program;
    # they use the display, which stays until then. The server's socket
    # folder goes with them.
    if timeout 15 wineserver -w >/dev/null 2>&1; then
      remove_server_folder
    fi
    screen_stop
  fi
  [ $own_session = 0 ] || rm -f "$session_file"
  [ -z "$tmp" ] || rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

managed=Y
if [ -n "$session_pid" ]; then
  export DISPLAY=$session_display
  say "Quillbox already runs at $session_address: this start hands its file to it"
elif [ -z "${DISPLAY:-}" ]; then
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-run.XXXXXX")
  screen_start_display "$tmp"
  screen_start_window_manager "$tmp" || screen_fail "openbox did not start:" "$tmp/openbox.log"
  screen_start_vnc "$tmp"
  address="http://localhost:$SCREEN_WEB_PORT/vnc.html?autoconnect=true&resize=scale"
  echo "$$ $DISPLAY $address" >"$session_file"
  own_session=1
  say "no display here: Quillbox shows on a screen of its own ($DISPLAY; a VNC viewer" \
      "on this machine reaches it at localhost:$SCREEN_VNC_PORT)"
  say "open this address in a browser:"
  echo
  echo "    $address"
  echo
elif ! screen_window_manager_runs; then
  tmp=$(mktemp -d "${TMPDIR:-/tmp}/quillbox-run.XXXXXX")
  if screen_start_window_manager "$tmp"; then
    say "no window manager ran on $DISPLAY: openbox frames the windows until Quillbox ends"
  else
    managed=N
    say "no window manager on $DISPLAY: Quillbox's windows have no frames, so no" \
        "captions (no \"*\" for unsaved changes), and they can be neither moved nor" \
        "switched with the mouse; start one (for example openbox) to get them"
  fi
fi

# The registry files appear only when the Wine server writes them, so a
# finished prefix is marked.
if [ ! -e "$WINEPREFIX/.quillbox-prefix" ]; then
  say "making the Wine prefix $WINEPREFIX (once, a few seconds)"
  mkdir -p "$WINEPREFIX"
  wineboot -i >/dev/null 2>&1
  touch "$WINEPREFIX/.quillbox-prefix"
fi
# Wine's own fonts (Marlett draws the caption buttons, Tahoma the dialogs):
# this Wine does not look for them where Debian installs them.
if [ -d /usr/share/wine/fonts ]; then
  for font in /usr/share/wine/fonts/*.ttf; do
    [ -e "$WINEPREFIX/drive_c/windows/Fonts/${font##*/}" ] ||
      cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/"
  done
fi
# Windows are handed to the window manager where one runs; without one Wine
# would wait two seconds at every hide and destroy of a shown window.
if [ "$(cat "$WINEPREFIX/.quillbox-managed" 2>/dev/null)" != "$managed" ]; then
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d "$managed" /f \
    >/dev/null 2>&1
  echo "$managed" >"$WINEPREFIX/.quillbox-managed"
fi

documents=$run_dir/documents
mkdir -p "$documents"
if [ ! -e "$documents/Welcome.txt" ]; then
  cp "$root/app/sample/Welcome.txt" "$documents/Welcome.txt"
fi
if [ $no_document = 0 ] && [ ${#files[@]} -eq 0 ]; then
  files=("$documents/Welcome.txt")
fi
args=()
for f in "${files[@]}"; do
  args+=("$(winepath -w "$(realpath -m "$f")" 2>/dev/null)")
done

# Wine's own messages go to a log; it is shown when the editor fails.
wine_log=$run_dir/run-wine.log
say "starting $program (Wine's messages: $wine_log)"
cd "$documents"
# In the background, so that Ctrl+C reaches this script at once.
# Appended to: a second start writes beside the first; a large log starts anew.
if [ "$(stat -c %s "$wine_log" 2>/dev/null || echo 0)" -gt 1000000 ]; then
  : >"$wine_log"
fi
wine "$build/bin/$program" "${args[@]}" >>"$wine_log" 2>&1 &
editor=$!
status=0
wait "$editor" || status=$?
editor=""
if [ $status != 0 ]; then
  tail -n 20 "$wine_log" >&2
  echo "run: $program ended with exit code $status" >&2
fi
exit $status
