// Reflow's line breaker for one line, apart from the kit.
//
// NextBreak walks the line once, counting display columns (a TAB moves to
// the next multiple of 4) and runs of text and of spaces, and returns each
// cut: before the word that passes the width, after the spaces that ran past
// it, inside a word longer than the width (pieces of width columns), or
// before a TAB that passes it. Each cut is given as a character index and as
// a unit position (LastBreak), so pieces are cut from the units directly and
// a line of n units costs O(n).
#pragma once

#include "base/TString.h"

#include <cstdint>
#include <vector>

namespace Reflow {

class CTextWrapper {
public:
    CTextWrapper(const tlib::TString& line, int32_t width);

    // False with *index set to the next cut's character index; true when no
    // cut is left.
    bool NextBreak(int32_t* index);
    // The unit position of the cut NextBreak returned last (0 at start).
    int32_t LastBreak() const { return lastBreak; }

private:
    enum ERun { rNone = 0, rText = 1, rSpaces = 2, rEnd = 3 };

    tlib::TString line;
    int32_t length; // units
    int32_t width;
    int32_t position;
    int32_t index;
    int32_t column;
    int32_t state;
    int32_t runKind, runStart, runStartIndex;
    int32_t prevKind, prevStart, prevStartIndex;
    int32_t lastBreak;

    void SetRun(int32_t kind);
    void Advance();
    void StepBack();
};

// The pieces of line for the given width, built from its units. The pieces
// joined give the line back; every line gives at least one piece.
std::vector<tlib::TString> WrapLine(const tlib::TString& line, int32_t width);

} // namespace Reflow
