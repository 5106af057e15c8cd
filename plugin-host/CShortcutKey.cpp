/*
 * Compares shortcut keys, checks that their fields are in range, and decides which keys the editor
 * keeps for itself.
 */
#include "plugin-host/CShortcutKey.h"

#include "framework/Exception.h"

#include <cstring>

// Compares only the fields each kind uses, and compares flags by whether they are nonzero: kind-1
// keys with `first` 1 and `first` 2 are equal, and any two kind-0 keys are equal.
bool CShortcutKey::operator==(const CShortcutKey& other) const {
    if (kind > SHORTCUT_FUNCTION || other.kind > SHORTCUT_FUNCTION)
        throw fw::Exception("CShortcutKey::operator ==() - Invalid shortcut keys");
    if (kind != other.kind)
        return false;
    switch (kind) {
    case SHORTCUT_LETTER:
        return (first != 0) == (other.first != 0) && second == other.second;
    case SHORTCUT_FUNCTION:
        return (first != 0) == (other.first != 0) && (second != 0) == (other.second != 0) &&
               number == other.number;
    default:
        return true;
    }
}

bool CShortcutKey::IsWellFormed() const {
    switch (kind) {
    case SHORTCUT_NONE:
        return true;
    case SHORTCUT_LETTER:
        return second >= 'A' && second <= 'Z';
    case SHORTCUT_FUNCTION:
        return number >= 1 && number <= 12;
    default:
        return false;
    }
}

bool IsReservedShortcutKey(const CShortcutKey& key) {
    if (key.kind == SHORTCUT_LETTER)
        return !key.first && key.second != 0 && std::strchr("ACEGHJNOQSVXZ", key.second);
    if (key.kind == SHORTCUT_FUNCTION) {
        bool ctrl = key.first != 0, shift = key.second != 0;
        // Every Ctrl+function key is free. With Shift alone, only F3 is reserved, so Shift+F5 is
        // free.
        if (ctrl)
            return false;
        if (!shift)
            return key.number == 1 || key.number == 3 || key.number == 5;
        return key.number == 3;
    }
    return false;
}
