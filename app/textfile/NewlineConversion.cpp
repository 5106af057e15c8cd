/*
 * Detects and converts a loaded text's newlines in place so that LF alone separates lines, then
 * settles the final newline. ConvertNewlines chooses the handling by method, using LoadScan for
 * method 0 and the helpers here for the others. Only after that, on the possibly shortened count,
 * does it decide whether to append a LF.
 */
#include "app/textfile/NewlineConversion.h"

#include "app/textfile/LoadScan.h"
#include "framework/Exception.h"

uint8_t DetectNewline(const wchar_t* text, uint32_t count) {
    uint8_t found = 0;
    for (uint32_t i = 0; i < count; i++) {
        wchar_t c = text[i];
        if (c == L'\n') {
            // i == 0 is tested first so text[-1] is never read; the first lone LF ends the scan as
            // Unix.
            if (i == 0 || text[i - 1] != L'\r')
                return nlUnix;
        } else if (c == L'\r' && found == 0) {
            // Only the first CR decides: "\r\n\r" gives Windows.
            found = i + 1 < count && text[i + 1] == L'\n' ? nlWindows : nlMac;
        }
    }
    return found;
}

namespace {

// CR LF → LF, lone LF → CR, lone CR stays.
uint32_t FromWindows(wchar_t* text, uint32_t count) {
    uint32_t w = 0;
    for (uint32_t r = 0; r < count; r++) {
        wchar_t c = text[r];
        if (c == L'\r' && r + 1 < count && text[r + 1] == L'\n') {
            r++;
            c = L'\n';
        } else if (c == L'\n') {
            // A lone LF becomes CR, so it does not split a line; a lone CR stays and is not a line
            // break either.
            c = L'\r';
        }
        text[w++] = c;
    }
    return w;
}

void SwapCrLf(wchar_t* text, uint32_t count) {
    for (uint32_t i = 0; i < count; i++) {
        // CR LF becomes LF CR: the LF ends the line and the CR remains as text.
        if (text[i] == L'\r')
            text[i] = L'\n';
        else if (text[i] == L'\n')
            text[i] = L'\r';
    }
}

bool HasCrLf(const wchar_t* text, uint32_t count) {
    for (uint32_t i = 0; i + 1 < count; i++)
        if (text[i] == L'\r' && text[i + 1] == L'\n')
            return true;
    return false;
}

} // namespace

SNewlineResult ConvertNewlines(wchar_t* text, uint32_t& count, uint8_t trailingMethod,
                               uint8_t newlineMethod, const SFormatDefaults& defaults) {
    SNewlineResult result = {nlUnix, false};
    switch (newlineMethod) {
    case 0:
        // Detection and conversion in one pass; a text without CR or LF
        // is left as it is.
        result.newline = LoadScan::DetectAndConvert(text, count);
        if (result.newline == 0)
            result.newline = defaults.newline;
        break;
    case 1:
        result.newline = HasCrLf(text, count) ? nlWindows : nlUnix;
        break;
    case 2:
        result.newline = nlUnix;
        break;
    case 3:
        result.newline = nlWindows;
        count = FromWindows(text, count);
        break;
    case 4:
        result.newline = nlMac;
        SwapCrLf(text, count);
        break;
    default:
        throw fw::Exception("TForm1::ConvertNewlines() - Invalid newline type");
    }
    // count == 0 is tested before text[count - 1] is read, which would wrap. With trailingMethod 1
    // a LF is always appended, also after a LF: "a\n" becomes "a\n\n" with finalNewline false.
    if (trailingMethod == 0 && count == 0) {
        result.finalNewline = defaults.trailingNewline;
    } else if (trailingMethod == 0 && text[count - 1] == L'\n') {
        result.finalNewline = true;
    } else {
        result.finalNewline = false;
        text[count++] = L'\n';
    }
    return result;
}
