// What the search found in one part of the text, and the choice of the match
// to show once every part is scanned. All positions are unit offsets into
// the text.
#pragma once

namespace Inkwell {

struct SSearchPart {
    int start = 0; // the part [start, end)
    int end = 0;
    int count = 0; // matches that start in the part
    int first = 0; // first and last of them (valid when count > 0)
    int last = 0;
    bool hasAfter = false; // a match at or after the cursor lies in this part
    int matchAfter = 0;
    bool hasBefore = false; // a match at or before the cursor lies in this part
    int matchBefore = 0;
};

struct SSearchChoice {
    bool found = false;
    int match = 0;
};

// Picks, over parts[0 .. count) in the order of the text, the first match at
// or after `cursor` (forward) or the last match at or before it (backwards),
// wrapping around the text when there is none on that side.
SSearchChoice ChooseSearchMatch(const SSearchPart* parts, int count, int cursor, bool backwards);

} // namespace Inkwell
