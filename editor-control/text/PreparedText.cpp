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
    // whether any spaces before a newline must be dropped.
    TextScan::STextFacts facts;
    if (!TextScan::ScanText(p, n, &facts))
        Fail(invalidData);
    int trailing = 0; // spaces that end the text
    while (trailing < n && p[n - 1 - trailing] == L' ')
        ++trailing;
    out->lines = facts.newlines + 1;
    out->endSpaces = stripEnd ? trailing : 0;

    const int end = n - out->endSpaces;
    int units = end;
    if (facts.spaceBeforeNewline) {
        // A copy without the runs of spaces that end lines; what is left of
        // the text is taken as it is.
        std::wstring& s = out->storage;
        s.resize(static_cast<size_t>(end));
        wchar_t* const base = &s[0];
        wchar_t* d = base;
        for (int i = 0; i < end; ++i) {
            wchar_t u = p[i];
            if (u == L'\n') {
                while (d > base && d[-1] == L' ')
                    --d;
            }
            *d++ = u;
        }
        units = static_cast<int>(d - base);
        s.resize(static_cast<size_t>(units));
        out->data = s.data();
    }
    out->units = units;
    out->chars = units - facts.pairs;

    int last = units;
    while (last > 0 && out->data[last - 1] != L'\n')
        --last;
    out->charsAfterLastNewline =
        last == 0 ? out->chars : TextScan::CountChars(out->data + last, units - last);
}

} // namespace Inkwell
