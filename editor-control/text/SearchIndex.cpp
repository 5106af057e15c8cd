/*
 * Maps between character indexes and UTF-16 unit offsets by walking the buffer from its start. A
 * valid pair takes two units and any other unit takes one.
 */
#include "editor-control/text/SearchIndex.h"

#include "editor-control/text/TextScan.h"

namespace Inkwell {

namespace {

using TextScan::IsHigh;
using TextScan::IsLow;

// Characters in the whole buffer: units less the pairs.
int CountCharacters(const wchar_t* text, int units) {
    int pairs = 0;
    for (int u = 1; u < units; ++u) {
        // A lone low surrogate counts as a character of its own.
        if (IsLow(text[u]) && IsHigh(text[u - 1])) {
            ++pairs;
        }
    }
    return units - pairs;
}

} // namespace

int SearchUnitFromIndex(const wchar_t* text, int units, int index) {
    if (index <= 0) {
        return index;
    }
    int u = 0;
    int i = 0;
    while (u < units && i < index) {
        u += (IsHigh(text[u]) && u + 1 < units && IsLow(text[u + 1])) ? 2 : 1;
        ++i;
    }
    // With "a", a pair, "b" (4 units, 3 characters): index 2 gives unit 3, and index 5 gives 6.
    if (i < index) { // past the end: keep the distance
        return units + (index - i);
    }
    return u;
}

int SearchIndexFromUnit(const wchar_t* text, int units, int unit) {
    if (unit <= 0) {
        return unit;
    }
    if (unit >= units) {
        return CountCharacters(text, units) + (unit - units);
    }
    int u = 0;
    int i = 0;
    while (u < unit) {
        // Unit 2 of that text, inside the pair, steps to 3 and gives index 2.
        u += (IsHigh(text[u]) && u + 1 < units && IsLow(text[u + 1])) ? 2 : 1;
        ++i;
    }
    return i;
}

} // namespace Inkwell
