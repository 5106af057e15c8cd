// A seeded random script over TestControl: one step is an edit, a cursor
// move, a scroll, a resize, a bar or focus change and so on, as a person and
// the control's API would make them. Shared by the screen-consistency
// oracle on the fake screen and the pixel comparison on a real window.
#pragma once

#include "PaintTestSupport.h"

#include <random>
#include <string>

namespace InkwellTest {

struct SScriptOptions {
    // Resize steps.
    bool resize = true;
    // Characters outside the basic plane in the text. Real fonts may draw
    // one wider than its cell (under Wine as two boxes), and a glyph that
    // reaches into the next cell is not redrawn with that cell.
    bool supplementary = true;
};

std::wstring RandomLine(std::mt19937& rng, const SScriptOptions& options = SScriptOptions());
std::wstring RandomText(std::mt19937& rng, int lines,
                        const SScriptOptions& options = SScriptOptions());
// Runs one random step and answers what it was. Failures of commands that
// refuse the state (fw::Exception) are swallowed: the screen must be right
// all the same.
std::string RandomStep(TestControl& c, std::mt19937& rng,
                       const SScriptOptions& options = SScriptOptions());

} // namespace InkwellTest
