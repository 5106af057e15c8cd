#!/bin/bash
# Takes a picture of a document window with the Plug-ins menu open inside a
# Windows-like desktop: the e2e plug-in's submenu with its command, a
# separator, a check item and a radio group. Not a test: run it by hand after
# a build and look at the picture.
#   tests/e2e/plugin_menu_shot.sh [output.png]   (default: plugin-menu.png)
exec "$(dirname "$0")/menu_shot.sh" "${1:-plugin-menu.png}" alt+p Down Right
