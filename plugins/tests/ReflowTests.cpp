// Reflow's line breaker: a table of cuts, and random lines against a slow
// reference that walks code points by index and cuts with Substring.
#include "plugins/reflow/CTextWrapper.h"
#include "tests/support/TStringText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::T;
using testsupport::W;
std::wstring Rep(const std::wstring& s, int n) {
    std::wstring r;
    for (int i = 0; i < n; i++)
        r += s;
    return r;
}
// Runs the wrapper under test and converts each piece back to std::wstring for comparison.
std::vector<std::wstring> Wrap(const std::wstring& line, int width) {
    std::vector<std::wstring> out;
    for (const tlib::TString& piece : Reflow::WrapLine(T(line), width))
        out.push_back(W(piece));
    return out;
}

// The rule walked literally over code points by index, with the pieces cut
// by character index through Substring.
class ReferenceWrapper {
public:
    // Decodes the line into code points once, so a surrogate pair is one entry and counts as one
    // column.
    ReferenceWrapper(const tlib::TString& line, int width) : width(width) {
        for (int32_t it = 0; it < static_cast<int32_t>(line.length); line.Next(it))
            chars.push_back(line.GetChar(it));
    }
    // Returns true when no cut is left. Otherwise it stores the next cut's code-point index in
    // *out and returns false. Each call resumes from the saved pos, column and run state.
    bool NextBreak(int* out) {
        int length = static_cast<int>(chars.size());
        if (pos >= length)
            return true;
        for (;;) {
            // The line's end, or passing the width with no space run open, closes the current run.
            // SetRun(0) moves it into prevKind and prevStart. A space run is never closed by the
            // width, so spaces past it stay on their line.
            if (pos >= length || (kind != 2 && column > width))
                SetRun(0);
            if (kind == 0) {
                // With no run open, reaching the width exactly cuts there. In "abcdefg\tX" at
                // width 8, the tab ends at column 8 and the cut falls before "X".
                if (column == width && pos < length) {
                    *out = pos;
                    column = 0;
                    last = pos;
                    return false;
                }
                if (column > width)
                    break;
                if (pos >= length)
                    return true;
            }
            uint32_t c = chars[pos];
            // A tab moves to the next multiple of 4: column 5 gives (5/4+1)*4 = 8.
            column = c == '\t' ? (column / 4 + 1) * 4 : column + 1;
            // state is the previous character's class (0 at the start or after a tab, 1 in a word,
            // 2 in spaces). A word or space run opens only on a change of class.
            if (state == 0) {
                if (c == ' ') {
                    SetRun(2);
                    state = 2;
                } else if (c == '\t') {
                    SetRun(3);
                } else {
                    SetRun(1);
                    state = 1;
                }
            } else if (state == 1) {
                if (c == ' ') {
                    SetRun(2);
                    state = 2;
                } else if (c == '\t') {
                    SetRun(3);
                    state = 0;
                }
            } else {
                if (c == '\t') {
                    SetRun(3);
                    state = 0;
                } else if (c != ' ') {
                    SetRun(1);
                    state = 1;
                }
            }
            pos++;
        }
        // A space run passed the width and reached the line's end. The cut falls at the end and
        // leaves an empty last piece, as in the trailing-spaces case.
        if (prevKind == 2) {
            *out = pos;
            last = pos;
            column = 0;
            return false;
        }
        // A word overflowed. If it began at the last cut, it is longer than the width: the cut
        // falls before the overflowing letter, so 200 letters at width 90 cut at 90 and 180.
        // Otherwise the cut moves back to the word's start. Either way the character at the cut is
        // consumed again as column 1 of a word.
        if (prevKind == 1) {
            if (prevStart == last) {
                pos--;
                start = pos;
            } else {
                pos = prevStart;
            }
            *out = pos;
            last = pos;
            pos++;
            column = 1;
            state = 1;
            kind = 1;
            return false;
        }
        // The overflow came with no word open, as at a tab. The cut falls before that character:
        // 89 letters and a tab reach column 92 at width 90, so the cut is at 89.
        pos--;
        *out = pos;
        last = pos;
        column = 0;
        state = 0;
        kind = 0;
        return false;
    }

private:
    std::vector<uint32_t> chars;
    int width;
    // last is the previous cut. start and prevStart index the open run and the last closed run.
    // kind is the open run: 0 none, 1 word, 2 spaces.
    int pos = 0, column = 0, state = 0, kind = 0, start = 0, prevKind = 0, prevStart = 0, last = 0;

    // Closing a run records it in prevKind, and prevStart changes only when a run was open. Kinds
    // 0 and 3 both leave no run open, so a tab ends any run.
    void SetRun(int k) {
        prevKind = kind;
        if (kind != 0)
            prevStart = start;
        if (k == 1 || k == 2) {
            kind = k;
            start = pos;
        } else {
            kind = 0;
        }
    }
};

// Pieces are cut at code-point indices, and the last piece is always added, so an empty line gives
// one empty piece.
std::vector<std::wstring> ReferenceWrap(const std::wstring& text, int width) {
    tlib::TString line = T(text);
    ReferenceWrapper wrapper(line, width);
    std::vector<std::wstring> pieces;
    int start = 0, cut = 0;
    while (!wrapper.NextBreak(&cut)) {
        pieces.push_back(W(line.Substring(start, cut - start)));
        start = cut;
    }
    pieces.push_back(W(line.Substring(start)));
    return pieces;
}

TEST(ReflowWrap, CutsAtTheRightPlaces) {
    const std::wstring a90 = Rep(L"a", 90);
    struct Case {
        const char* what;
        int width;
        std::wstring line;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {"empty", 90, L"", {L""}},
        {"exactly the width", 90, a90, {a90}},
        {"one letter more", 90, a90 + L"a", {a90, L"a"}},
        {"200 letters", 90, Rep(L"b", 200), {Rep(L"b", 90), Rep(L"b", 90), Rep(L"b", 20)}},
        {"two words of 60",
         90,
         Rep(L"x", 60) + L" " + Rep(L"y", 60),
         {Rep(L"x", 60) + L" ", Rep(L"y", 60)}},
        {"a word ending at the width stays",
         90,
         Rep(L"x", 85) + L" abcd" + L" e",
         {Rep(L"x", 85) + L" abcd ", L"e"}},
        {"trailing spaces past the width",
         90,
         Rep(L"a", 85) + Rep(L" ", 10),
         {Rep(L"a", 85) + Rep(L" ", 10), L""}},
        {"cut before a TAB past the width",
         90,
         Rep(L"a", 89) + L"\tbbb",
         {Rep(L"a", 89), L"\tbbb"}},
        {"long word after a short one",
         90,
         L"ab " + Rep(L"c", 100),
         {L"ab ", Rep(L"c", 90), Rep(L"c", 10)}},
        {"leading spaces, then a long word",
         90,
         L"   " + Rep(L"c", 100),
         {L"   ", Rep(L"c", 90), Rep(L"c", 10)}},
        {"surrogate pairs count as one column",
         90,
         Rep(L"\U0001F600", 91),
         {Rep(L"\U0001F600", 90), L"\U0001F600"}},
        {"a TAB ending at the width", 8, L"abcdefg\tX", {L"abcdefg\t", L"X"}},
        {"spaces then a word past the width", 10, L"abcdefgh   xyz", {L"abcdefgh   ", L"xyz"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Wrap(c.line, c.width), c.pieces) << c.what;
        EXPECT_EQ(ReferenceWrap(c.line, c.width), c.pieces) << c.what << " (reference)";
    }
}

TEST(ReflowWrap, RandomLinesMatchTheReferencePieceForPiece) {
    // A fixed seed makes a failing round reproducible, and each failure message carries the seed
    // and the round.
    const unsigned seed = 6104;
    std::mt19937 random(seed);
    const std::wstring alphabet[] = {L"a", L"b", L"Q", L" ", L"  ", L"\t", L"\U0001F600", L"xyz"};
    for (int round = 0; round < 400; round++) {
        // Every fourth round uses width 90; the others draw a width from 8 to 120.
        int width = round % 4 == 0 ? 90 : 8 + static_cast<int>(random() % 113);
        int length = static_cast<int>(random() % 2001);
        std::wstring line;
        int chars = 0;
        while (chars < length) {
            const std::wstring& part = alphabet[random() % 8];
            // A third of the 'a' picks become a run of up to 149 letters, so many words are longer
            // than the width.
            if (random() % 3 == 0 && part == L"a") {
                line += Rep(L"a", static_cast<int>(random() % 150)); // long words
                chars = static_cast<int>(line.size());
                continue;
            }
            line += part;
            chars++;
        }
        std::vector<std::wstring> pieces = Wrap(line, width);
        ASSERT_EQ(pieces, ReferenceWrap(line, width))
            << "seed " << seed << " round " << round << " width " << width;
        std::wstring joined;
        // Beyond matching the reference, only the last piece may be empty, and the joined pieces
        // must give back the line.
        for (size_t i = 0; i < pieces.size(); i++) {
            joined += pieces[i];
            if (i + 1 < pieces.size()) {
                ASSERT_FALSE(pieces[i].empty()) << "seed " << seed << " round " << round;
            }
        }
        ASSERT_EQ(joined, line) << "seed " << seed << " round " << round;
    }
}

} // namespace
