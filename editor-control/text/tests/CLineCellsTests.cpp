// CLineCells against a walk over a plain string: seeded random conversions
// around a place that wanders along long lines (so that a line is read only
// in part), and changes of the line there, in virtual space and over its
// end, with and without surrogate pairs.
#include "editor-control/text/CLineCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace InkwellTest {
namespace {

bool IsLowUnit(wchar_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// The line as characters: a pair is one, a tab advances to the next
// multiple of 4, everything else takes one cell.
struct SWalkedLine {
    std::wstring units;

    int Length() const {
        return static_cast<int>(
            std::count_if(units.begin(), units.end(), [](wchar_t u) { return !IsLowUnit(u); }));
    }
    std::vector<bool> TabFlags() const {
        std::vector<bool> tabs;
        for (wchar_t u : units) {
            if (!IsLowUnit(u))
                tabs.push_back(u == L'\t');
        }
        return tabs;
    }
    int CellOf(int ip) const {
        std::vector<bool> tabs = TabFlags();
        int cell = 0;
        for (int i = 0; i < ip; ++i)
            cell += i < static_cast<int>(tabs.size()) && tabs[i] ? 4 - cell % 4 : 1;
        return cell;
    }
    Inkwell::CLineCells::SChar CharAt(int cell) const {
        std::vector<bool> tabs = TabFlags();
        int cp = 0;
        for (int i = 0;; ++i) {
            int w = i < static_cast<int>(tabs.size()) && tabs[i] ? 4 - cp % 4 : 1;
            if (cell < cp + w)
                return Inkwell::CLineCells::SChar{i, cp, w};
            cp += w;
        }
    }
};

class CellsRun {
public:
    // pairs: percent of the units of the first line, then of the inserted
    // pieces, that are surrogate pairs.
    CellsRun(unsigned seed, int firstPairs, int pairs) : rng(seed), pairs(firstPairs) {
        int n = 3000 + R(9000);
        for (int i = 0; i < n; ++i)
            line.units += Unit();
        this->pairs = pairs;
        Strip();
        cells.Reset(line.units.data(), Units(), line.Length());
    }

    int R(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    std::wstring Unit() {
        if (R(100) < pairs)
            return L"\xD83D\xDE00";
        return std::wstring(1, L"abcdefg \t\tz"[R(11)]);
    }

    int Units() const { return static_cast<int>(line.units.size()); }

    void Strip() {
        while (!line.units.empty() && line.units.back() == L' ')
            line.units.pop_back();
    }

    // Unit offset of insert point ip within the line (ip <= its length).
    int UnitOf(int ip) const {
        int unit = 0;
        for (int c = 0; c < ip; ++c)
            unit += line.units[unit] >= 0xD800 && line.units[unit] <= 0xDBFF ? 2 : 1;
        return unit;
    }

    void Query(int place) {
        cells.SetSource(line.units.data());
        if (R(2) == 0) {
            ASSERT_EQ(line.CellOf(place), cells.CellOf(place)) << "ip " << place;
        } else {
            Inkwell::CLineCells::SChar want = line.CharAt(place), got = cells.CharAt(place);
            ASSERT_EQ(want.ip, got.ip) << "cell " << place;
            ASSERT_EQ(want.first, got.first) << "cell " << place;
            ASSERT_EQ(want.cells, got.cells) << "cell " << place;
        }
    }

    void Change(int place) {
        const int length = line.Length();
        int start = place, end = place + R(5);
        if (R(8) == 0)
            end = length + R(3); // over the line's end
        if (end < start)
            std::swap(start, end);
        std::wstring text;
        for (int i = R(6); i > 0; --i)
            text += Unit();
        if (R(10) == 0)
            text = L"   ";
        // As the text stores it: virtual space before inserted text becomes
        // spaces, and no line ends with spaces.
        const int from = std::min(start, length), to = std::min(end, length);
        std::wstring before = line.units.substr(0, UnitOf(from));
        if (start > length && !text.empty())
            before += std::wstring(start - length, L' ');
        line.units = before + text + line.units.substr(UnitOf(to));
        Strip();
        cells.SetSource(line.units.data());
        if (!cells.Replace(from, to, line.Length(), Units(), text.data(),
                           static_cast<int>(text.size()), start)) {
            ++resets;
            cells.Reset(line.units.data(), Units(), line.Length());
        }
        ++changes;
    }

    void Run(int steps) {
        int place = R(50);
        for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i) {
            SCOPED_TRACE(testing::Message() << "step " << i);
            // The place wanders, now and then jumping far.
            place = std::max(0, place + R(41) - 20);
            if (R(20) == 0)
                place = R(line.Length() + 10);
            int what = R(10);
            if (what < 6)
                Query(place);
            else if (what < 9)
                Change(place);
            else if (R(4) == 0) {
                cells.SetSource(line.units.data());
                ASSERT_EQ(line.CellOf(line.Length()), cells.Width());
            }
        }
    }

    std::mt19937 rng;
    int pairs;
    SWalkedLine line;
    Inkwell::CLineCells cells;
    int changes = 0, resets = 0;
};

TEST(CLineCells, MatchesTheWalkOnLongLinesReadInPart) {
    for (unsigned seed = 1; seed <= 16; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        CellsRun run(seed, 0, 0);
        run.Run(600);
    }
}

TEST(CLineCells, MatchesTheWalkWithSurrogatePairs) {
    for (unsigned seed = 100; seed < 106; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        CellsRun run(seed, 5, 2);
        run.Run(400);
    }
}

// A line read in part gets its first pair, before, within or after the part
// read: it is read again, at once, and converts as walked from then on.
TEST(CLineCells, FirstPairOfALineReadInPart) {
    int resets = 0;
    for (unsigned seed = 200; seed < 280; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        CellsRun run(seed, 0, 10);
        run.Run(120);
        resets += run.resets;
    }
    EXPECT_GT(resets, 20);
}

} // namespace
} // namespace InkwellTest
