/*
 * Validates a text as UTF-16 and derives its counts in one pass. It copies the text into
 * out->storage, and points data there, only when spaces must be dropped.
 */
#include "PreparedText.h"

#include "CTextCommon.h"
#include "TextScan.h"

#include <climits>

namespace Inkwell {

using namespace TextCommon;

void PrepareText(const tlib::TString& text, bool stripEnd, SPreparedText* out,
                 const char* invalidData) {
    if (text.length > static_cast<uint32_t>(INT_MAX))
        Fail("Invalid arguments");
    const int n = static_cast<int>(text.length);
    const wchar_t* p = text.GetData();
    *out = SPreparedText();
    out->data = p;
    if (n == 0)
        return;

    // One pass validates the units, counts newlines and pairs, and finds out
    // whether any spaces must be dropped.
    int newlines = 0;
    int pairs = 0;
    // run is reset by every non-space unit, so at the end it marks the spaces that end the text.
    int run = -1; // start of the current run of spaces
    bool dropBeforeNewline = false;
    for (int i = 0; i < n; ++i) {
        unsigned u = p[i];
        if (u == L' ') {
            if (run < 0)
                run = i;
            continue;
        }
        if (u == L'\n') {
            ++newlines;
            if (run >= 0)
                dropBeforeNewline = true;
        } else if (TextScan::IsSurrogate(u)) {
            if (!TextScan::IsHigh(u) || i + 1 >= n || !TextScan::IsLow(p[i + 1]))
                Fail(invalidData);
            ++i;
            ++pairs;
        }
        run = -1;
    }
    int trailing = run >= 0 ? n - run : 0;
    out->lines = newlines + 1;
    out->endSpaces = stripEnd ? trailing : 0;

    int units = n;
    if (dropBeforeNewline || out->endSpaces > 0) {
        std::wstring& s = out->storage;
        s.reserve(static_cast<size_t>(n));
        int end = n - out->endSpaces;
        for (int i = 0; i < end; ++i) {
            wchar_t u = p[i];
            if (u == L'\n') {
                // Pops the spaces just written before this newline; end already excludes the end
                // spaces.
                while (!s.empty() && s.back() == L' ')
                    s.pop_back();
            }
            s.push_back(u);
        }
        out->data = s.data();
        units = static_cast<int>(s.size());
    }
    out->units = units;
    out->chars = units - pairs;

    // Scans back to just after the last newline; with none, last reaches 0 and every character is
    // on the one line.
    int last = units;
    while (last > 0 && out->data[last - 1] != L'\n')
        --last;
    out->charsAfterLastNewline =
        last == 0 ? out->chars : TextScan::CountChars(out->data + last, units - last);
}

} // namespace Inkwell
