/*
 * Route joins surrogate pairs from the character messages and chooses an action. It keeps only one
 * piece of state between calls: the high surrogate it is waiting on. The checks run in a fixed
 * order: mouse button, surrogates, system character, Ctrl+Enter, Ctrl, typing. Reordering them
 * changes which of two matching rules wins.
 */
#include "CCharRouter.h"

#include "editor-control/text/TextScan.h"

namespace Inkwell {

namespace {

bool IsAltCommand(int code) {
    return code == '[' || code == ']' || code == '{' || code == '}';
}

} // namespace

SCharRouting CCharRouter::Route(const SCharInput& input) {
    SCharRouting r;
    // This test runs before surrogate handling, so it looks at the raw unit rather than at a
    // joined code point.
    if (input.leftButton) {
        pendingHigh = 0;
        r.action = input.system && !IsAltCommand(static_cast<int>(input.unit & 0xFFFF))
                       ? ECharAction::PassToDefault
                       : ECharAction::Ignored;
        return r;
    }
    const unsigned unit = input.unit & 0xFFFF;
    int code;
    // A second high unit replaces a pending one, so only the later high half can be joined.
    if (TextScan::IsHigh(unit)) {
        pendingHigh = unit;
        r.action = ECharAction::Pending;
        return r;
    }
    if (TextScan::IsLow(unit)) {
        // A low unit with no high unit before it is dropped, or passed on when it is a system
        // character.
        if (pendingHigh == 0) {
            r.action = input.system ? ECharAction::PassToDefault : ECharAction::Ignored;
            return r;
        }
        // Example: pending 0xD83D, then 0xDE00, gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        code = 0x10000 + ((static_cast<int>(pendingHigh) - 0xD800) << 10) +
               (static_cast<int>(unit) - 0xDC00);
        pendingHigh = 0;
    } else {
        // A high surrogate not followed by its low half is dropped.
        pendingHigh = 0;
        code = static_cast<int>(unit);
    }
    r.code = code;

    if (input.system) {
        if (IsAltCommand(code)) {
            r.action = ECharAction::Command;
            r.modifiers = fw::ssAlt;
        } else {
            r.action = ECharAction::PassToDefault;
        }
        return r;
    }
    // This check comes before the Ctrl check below, so Ctrl+Enter's 10 never becomes a command.
    if (input.ctrl && code == 10 && input.afterEnter) {
        r.action = ECharAction::Ignored;
        return r;
    }
    // When Alt is also held and the code is 32 or more, the character falls through to typing.
    if (input.ctrl && !(input.alt && code >= 32)) {
        r.action = ECharAction::Command;
        r.modifiers = fw::ssCtrl | (input.shift ? fw::ssShift : 0u);
        return r;
    }
    if (code == 8 || code == 9 || code == 13 || code >= 32) {
        r.action = ECharAction::Type;
        r.shift = input.shift;
        // A repeat count of zero or less still types once.
        r.repeat = input.repeat < 1 ? 1 : input.repeat;
        return r;
    }
    r.action = ECharAction::Ignored;
    return r;
}

} // namespace Inkwell
