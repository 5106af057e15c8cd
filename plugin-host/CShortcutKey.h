// A shortcut key that the user assigned to a plug-in's menu item, stored
// field by field in Plugin.dat: kind 0 none, 1 Ctrl (+Alt) plus a letter,
// 2 a function key (with Ctrl and/or Shift). Fields a kind does not use are
// zero.
#pragma once

#include <cstdint>

enum EShortcutKind : uint32_t {
    SHORTCUT_NONE = 0,
    SHORTCUT_LETTER = 1,
    SHORTCUT_FUNCTION = 2,
};

class CShortcutKey {
public:
    CShortcutKey() : kind(SHORTCUT_NONE), first(0), second(0), number(0) {}
    // Ctrl (+Alt) + letter 'A'..'Z'.
    CShortcutKey(bool alt, uint8_t letter)
        : kind(SHORTCUT_LETTER), first(alt ? 1 : 0), second(letter), number(0) {}
    // (Ctrl+)(Shift+)F1..F12.
    CShortcutKey(bool ctrl, bool shift, uint32_t number)
        : kind(SHORTCUT_FUNCTION), first(ctrl ? 1 : 0), second(shift ? 1 : 0), number(number) {}

    // Raises "CShortcutKey::operator ==() - Invalid shortcut keys" for a kind
    // outside 0 to 2 on either side.
    bool operator==(const CShortcutKey& other) const;
    bool operator!=(const CShortcutKey& other) const { return !(*this == other); }

    // The kind and its fields are in range: kind 0 to 2, a letter 'A'..'Z',
    // a function key 1 to 12.
    bool IsWellFormed() const;

    uint32_t kind;
    // Kind 1: Alt is held as well. Kind 2: Ctrl is held.
    uint8_t first;
    // Kind 1: the letter. Kind 2: Shift is held.
    uint8_t second;
    // Kind 2: 1 to 12.
    uint32_t number;
};

// Keys the editor keeps for itself, which no plug-in item may take: Ctrl
// plus A C E G H J N O Q S V X Z without Alt, F1, F3 and F5 without
// modifiers, and Shift+F3. The menu dialog offers none of them and the
// database reader drops stored ones.
bool IsReservedShortcutKey(const CShortcutKey& key);
