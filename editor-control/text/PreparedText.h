// PreparedText: a text made ready for insertion by CText::Replace. Spaces
// directly before each newline are dropped; the spaces that end the text
// (after its last non-space unit, within its last line) are counted, and
// dropped too when nothing follows the insertion on its line.
#pragma once

#include "base/TString.h"

#include <string>

namespace Inkwell {

struct SPreparedText {
    const wchar_t* data = nullptr; // the given text's own units when nothing was dropped
    int units = 0;
    int chars = 0;
    int lines = 0;                 // 1 + newlines; 0 for an empty text
    int endSpaces = 0;             // spaces dropped from the end (only with stripEnd)
    int charsAfterLastNewline = 0; // all characters when there is no newline
    std::wstring storage;

    bool BeginsWithNewline() const { return units > 0 && data[0] == L'\n'; }
};

// Throws fw::Exception(invalidData) for text that is not valid UTF-16 and
// "Invalid arguments" for a text beyond 2^31 - 1 units.
void PrepareText(const tlib::TString& text, bool stripEnd, SPreparedText* out,
                 const char* invalidData);

} // namespace Inkwell
