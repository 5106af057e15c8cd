// What one search worker found in its quarter of the text, and the choice of
// the match to show once all four quarters have reported. All positions are
// unit offsets into the text.
#pragma once

namespace Inkwell {

struct SSearchQuarter {
    int start = 0; // the quarter [start, end)
    int end = 0;
    int count = 0; // matches that start in the quarter
    int first = 0; // first and last of them (valid when count > 0)
    int last = 0;
    bool hasAfter = false; // a match at or after the cursor lies in this quarter
    int matchAfter = 0;
    bool hasBefore = false; // a match at or before the cursor lies in this quarter
    int matchBefore = 0;
};

struct SSearchChoice {
    bool found = false;
    int match = 0;
};

// Picks, over quarters 0..3 in order, the first match at or after `cursor`
// (forward) or the last match at or before it (backwards), wrapping around
// the text when there is none on that side.
SSearchChoice ChooseSearchMatch(const SSearchQuarter (&quarters)[4], int cursor, bool backwards);

} // namespace Inkwell
