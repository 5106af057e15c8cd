# shellcheck shell=bash
# Sourced by scripts/screen.sh: the keyboard of the screen the run command
# makes, so that every character of ASCII and Latin-1 and the euro sign a
# browser sends arrives in the editor, whatever the user's layout.
#
# A browser's VNC client sends the keysym of the character the user's layout
# produced, with only the modifiers really held: "(" from a French keyboard is
# parenleft without Shift, "ü" is udiaeresis. Xvnc presses a key of its
# keymap that gives that keysym at the modifiers held; failing that, one that
# gives it with Shift or AltGr pressed or released for it; failing that, it
# puts the keysym on a key without symbols at run time.
#
# Wine gives each key a virtual key when it starts (and again when the
# keymap changes): the keys of its US layout table their own, every other key
# with a character one of 29 spare ones while they last, the rest none, and a
# key without one types nothing. It turns a virtual key into a character
# through the first key that has it, with Shift and Caps Lock as the message
# says but AltGr as the last X event said, which is not the key's own when
# keys come fast. Xvnc's default keymap spends the spare keys on media keys
# and holds parenleft on a key of its own.
#
# So the screen gets, before Wine starts:
#  - a keymap of the US layout alone without AltGr levels (the key beside
#    Shift holds "<" and ">", not "|" for AltGr), with every Latin-1 keysym
#    and EuroSign on a key of its own: letters with their upper case on the
#    key's second level, signs on a key of one level that gives them whatever
#    modifiers are held. Xvnc never adds keys, and "(" without Shift is
#    Shift+9 with Shift pressed for it;
#  - on the 29 keys that get Wine's spare virtual keys, the letters (but the
#    Icelandic eth and thorn) and ß with ÿ: Wine types them as it types
#    ASCII, Shift chooses the level;
#  - for the rest (the signs U+00A0-U+00BF, × and ÷, eth, thorn and the euro
#    sign), Xlib's own input method (XMODIFIERS=@im=none) with a compose
#    table that turns each of those keysyms into its character: Wine hands
#    an input method's characters to the window as they are, with no virtual
#    key. They are posted ahead of keys still waiting in Wine's queue, so a
#    sign typed before the editor has taken the key before it (measured:
#    under 15 ms after it on an idle machine; longer on a busy one) can come
#    before that key. The input method
#    needs a UTF-8 locale; without one, Wine runs in C.UTF-8.
# ASCII keys keep Wine's own path: shortcuts, Shift+F3 and the like see the
# virtual keys they always did.
#   screen_set_keyboard <dir>   loads the keymap into $DISPLAY, writes the
#                               compose table to <dir> and exports what Wine
#                               needs to use it (XMODIFIERS, XCOMPOSEFILE and
#                               where needed LC_ALL)

# The names of the evdev keycodes that the US layout leaves without symbols,
# in keycode order (Wine gives its spare virtual keys in that order).
screen_spare_keys() {
  local code
  for code in $(seq 147 190) $(seq 208 234) $(seq 239 255); do
    echo "I$code"
  done
}

# The keysyms the input method types, as numbers (for Latin-1 the code
# point).
screen_composed_keysyms() {
  local c
  for ((c = 0xa0; c <= 0xbf; c++)); do
    echo $c
  done
  printf '%d\n' 0xd7 0xf7 0xd0 0xf0 0xde 0xfe 0x20ac
}

screen_keymap() {
  local keys c i=0
  mapfile -t keys < <(screen_spare_keys)
  printf '%s\n' 'xkb_keymap {' \
    '  xkb_keycodes { include "evdev+aliases(qwerty)" };' \
    '  xkb_types { include "complete" };' \
    '  xkb_compat { include "complete" };' \
    '  xkb_symbols {' \
    '    include "pc+us"' \
    '    key <LSGT> { type = "TWO_LEVEL", [ less, greater ] };'
  # The letters Wine types itself first, where its spare virtual keys go.
  for ((c = 0xe0; c <= 0xfd; c++)); do
    case $c in $((0xf0)) | $((0xf7))) continue ;; esac
    printf '    key <%s> { type = "TWO_LEVEL", [ 0x%x, 0x%x ] };\n' "${keys[i]}" $c $((c - 0x20))
    i=$((i + 1))
  done
  printf '    key <%s> { type = "TWO_LEVEL", [ ssharp, ydiaeresis ] };\n' "${keys[i]}"
  i=$((i + 1))
  for c in $(screen_composed_keysyms); do
    case $c in
      $((0xd0)) | $((0xde))) continue ;; # on the key of their lower case
      $((0xf0)) | $((0xfe))) printf '    key <%s> { type = "TWO_LEVEL", [ 0x%x, 0x%x ] };\n' "${keys[i]}" "$c" $((c - 0x20)) ;;
      $((0x20ac))) printf '    key <%s> { type = "ONE_LEVEL", [ EuroSign ] };\n' "${keys[i]}" ;;
      *) printf '    key <%s> { type = "ONE_LEVEL", [ 0x%x ] };\n' "${keys[i]}" "$c" ;;
    esac
    i=$((i + 1))
  done
  printf '%s\n' '  };' '  xkb_geometry { include "pc(pc105)" };' '};'
}

# One line a keysym: <U00A7> : "§", the character in UTF-8; € by name.
screen_compose_table() {
  local c
  for c in $(screen_composed_keysyms); do
    if [ "$c" = $((0x20ac)) ]; then
      printf '<EuroSign> : "\xe2\x82\xac"\n'
    else
      # The UTF-8 bytes as \xHH escapes in the format, which printf writes.
      printf "<U%04X> : \"$(printf '\\x%02x\\x%02x' $((0xc0 | c >> 6)) $((0x80 | (c & 0x3f))))\"\n" "$c"
    fi
  done
}

# Without the keymap the screen still works, with Xvnc's own: keys of other
# layouts are lost as they were, which is said.
screen_set_keyboard() {
  local dir=$1
  screen_keymap >"$dir/keymap.xkb"
  if ! xkbcomp -w 0 "$dir/keymap.xkb" "$DISPLAY" >"$dir/xkbcomp.log" 2>&1; then
    screen_fail "the screen's keymap could not be loaded (characters a US keyboard lacks may not arrive):" \
      "$dir/xkbcomp.log" || true
    return 0
  fi
  screen_compose_table >"$dir/compose"
  export XMODIFIERS=@im=none XCOMPOSEFILE="$dir/compose"
  if [ "$(locale charmap 2>/dev/null)" != UTF-8 ]; then
    export LC_ALL=C.UTF-8
  fi
}
