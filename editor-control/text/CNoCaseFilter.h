// A first-unit filter for the case-insensitive search that skips the
// system's comparison only where its answer is already known.
//
// The search compares the lower-cased pattern with the text at every
// position through CompareStringW (user locale, ignoring case). That call
// can equate strings whose units differ in more ways than case (ignorable
// characters, expansions, locale contractions), so no shortcut may assume
// anything about it in general. This filter only uses what the same call
// says about single units of a small set (ASCII letters, digits and the
// space): which of them it equates and which are never ignored. Two strings
// whose first units are both in the set and fall in different classes
// cannot compare equal; every other position still goes to CompareStringW,
// so the matches found are exactly those of the plain scan. The classes are
// taken from the locale in force when the search starts.
#pragma once

namespace Inkwell {

class CNoCaseFilter {
public:
    // Every unit in no class: the filter rejects nothing.
    CNoCaseFilter();

    // Classes as CompareStringW with LOCALE_USER_DEFAULT and NORM_IGNORECASE
    // sees them now.
    static CNoCaseFilter ForUserLocale();

    // 0: unknown (always ask the system); otherwise the unit's class.
    unsigned char ClassOf(wchar_t c) const { return c < 128 ? classes[c] : 0; }

private:
    unsigned char classes[128];
};

} // namespace Inkwell
