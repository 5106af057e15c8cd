#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine (run as root).
# Idempotent: packages that are already there are skipped, so a second run costs
# nothing but the checks.
#   scripts/install-deps.sh                    the build and the tests
#   scripts/install-deps.sh --window-manager   also a window manager (openbox)
#   scripts/install-deps.sh --screen           also a screen for machines without
#                                              one: a window manager, an X server
#                                              that is a VNC server (Xvnc) and a
#                                              VNC client served to browsers
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(cmake make g++-mingw-w64-i686-posix binutils-mingw-w64-i686
          wine wine32:i386 xvfb xdotool x11-apps imagemagick fonts-liberation fonts-wine
          googletest)
for arg in "$@"; do
  case $arg in
    --window-manager) packages+=(openbox x11-utils) ;;
    --screen) packages+=(openbox x11-utils x11-xkb-utils tigervnc-standalone-server tigervnc-tools novnc websockify) ;;
    *) echo "install-deps: unknown argument $arg" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  if ! dpkg -s "$p" >/dev/null 2>&1; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "install-deps: missing packages: ${missing[*]} (run as root to install them)" >&2
  exit 1
fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]} with what they need" \
     "(on a fresh machine about a minute and a half)"
# apt's many lines are kept back and shown only when something fails.
log=$(mktemp /tmp/quillbox-install-deps.XXXXXX)
if ! { apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"; } \
     >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  echo "install-deps: installing failed (apt's whole output: $log)" >&2
  exit 1
fi
rm -f "$log"
