// Newline detection and conversion of a loaded text, in place, to the
// editor's internal form: LF alone separates lines, and a non-empty text ends
// with one LF that terminates its last line.
#pragma once

#include "app/textfile/TextFormat.h"

#include <cstdint>

struct SNewlineResult {
    uint8_t newline;   // the newline code found or imposed
    bool finalNewline; // the file had a final newline
};

// Detection of method 0 (detect and convert): a LF not preceded by CR
// anywhere gives Unix; otherwise the first CR LF pair (Windows) or lone CR
// (Mac, a CR as the last unit included) wins; no CR and no LF gives 0.
uint8_t DetectNewline(const wchar_t* text, uint32_t count);

// Converts text[0, count) by newlineMethod (0 detect and convert, 1 detect
// only, 2 Unix, 3 Windows, 4 Mac) and trailingMethod (0 detect, 1 none).
// The text may grow by one unit (the appended LF): text must have room for
// count + 1 units. Throws fw::Exception "TForm1::ConvertNewlines() - Invalid
// newline type" for a method outside 0 to 4.
SNewlineResult ConvertNewlines(wchar_t* text, uint32_t& count, uint8_t trailingMethod,
                               uint8_t newlineMethod, const SFormatDefaults& defaults);
