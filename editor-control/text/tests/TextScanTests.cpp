// The scans behind CText, on both sides of the lengths where the block-wise
// paths take over.
#include "editor-control/text/BlockIndent.h"
#include "editor-control/text/CTextIndexer.h"
#include "editor-control/text/TextScan.h"
#include "TextModel.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace Inkwell {
namespace {

TEST(TextScan, CountsMatchAUnitByUnitCount) {
    std::mt19937 rng(3);
    // The alphabet includes a lone low surrogate (0xDC00). The expected character count is every
    // unit except low surrogates, so a lone low unit is not counted as a character.
    const wchar_t units[] = {L'a', L'\n', L' ', 0xD83D, 0xDE00, 0xDC00, L'\t'};
    // The lengths fall on both sides of 8, 16 and 64.
    for (int n : {0, 1, 7, 8, 15, 16, 63, 64, 65, 200, 5000}) {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s.push_back(units[std::uniform_int_distribution<int>(0, 6)(rng)]);
        int newlines = 0, lows = 0;
        for (wchar_t u : s) {
            newlines += u == L'\n';
            lows += u >= 0xDC00 && u <= 0xDFFF;
        }
        EXPECT_EQ(TextScan::CountNewlines(s.data(), n), newlines) << n;
        EXPECT_EQ(TextScan::CountChars(s.data(), n), n - lows) << n;
    }
}

// Texts made only of matches fill each sixteen-bit counter of the
// block-wise paths to its limit, and past it if a block were not folded in
// time.
TEST(TextScan, CountsHoldWhenEveryUnitMatches) {
    // This works out to 524285 units: twice 8 × 0x7FFF, plus a 13-unit tail shorter than a block.
    const int n = 8 * 0x7FFF * 2 + 13;
    const std::wstring newlines(static_cast<size_t>(n), L'\n');
    EXPECT_EQ(TextScan::CountNewlines(newlines.data(), n), n);
    TextScan::STextFacts f;
    ASSERT_TRUE(TextScan::ScanText(newlines.data(), n, &f));
    EXPECT_EQ(f.newlines, n);
    EXPECT_EQ(f.pairs, 0);

    // 2n units that form n characters. Every unit is half of a pair, and there are no newlines.
    std::wstring pairs;
    for (int i = 0; i < n; ++i)
        pairs += L"\xD83D\xDE00";
    const int units = static_cast<int>(pairs.size());
    EXPECT_EQ(TextScan::CountChars(pairs.data(), units), n);
    ASSERT_TRUE(TextScan::ScanText(pairs.data(), units, &f));
    EXPECT_EQ(f.pairs, n);
    EXPECT_EQ(f.newlines, 0);
}

TEST(TextScan, FindUnitFindsTheFirstOne) {
    std::mt19937 rng(5);
    for (int n : {0, 1, 7, 8, 15, 16, 17, 23, 24, 63, 64, 65, 200}) {
        // at steps by 1 + n/7 from -1. With -1, no tab is placed and the expected result is n.
        for (int at = -1; at < n; at += 1 + n / 7) {
            // Tabs at and after at (none with -1), among other units.
            std::wstring s;
            for (int i = 0; i < n; ++i)
                s.push_back(L"ab \x0900\x0109"[std::uniform_int_distribution<int>(0, 4)(rng)]);
            if (at >= 0) {
                s[at] = L'\t';
                // A second tab after the first checks that the earliest one is returned.
                if (at + 3 < n)
                    s[at + 3] = L'\t';
            }
            int expected = at >= 0 ? at : n;
            EXPECT_EQ(TextScan::FindUnit(s.data(), n, L'\t'), expected) << n << " " << at;
        }
    }
}

TEST(TextScan, CheckedCountRejectsBrokenPairs) {
    int chars = -1;
    EXPECT_TRUE(TextScan::CountCharsChecked(L"a\xD83D\xDE00z", 4, &chars));
    EXPECT_EQ(chars, 3);
    EXPECT_FALSE(TextScan::CountCharsChecked(L"a\xDE00", 2, &chars));
    EXPECT_FALSE(TextScan::CountCharsChecked(L"a\xD83D", 2, &chars));
    EXPECT_FALSE(TextScan::CountCharsChecked(L"\xD83Dz", 2, &chars));
    // A pair cut by the end of the range.
    EXPECT_FALSE(TextScan::CountCharsChecked(L"\xD83D\xDE00", 1, &chars));
    // Two characters, 'a' and the pair, take three units.
    EXPECT_EQ(TextScan::UnitsOfChars(L"a\xD83D\xDE00z", 2), 3);
}

// Moves that overlap by every distance, in both directions.
TEST(TextScan, MoveAndAddOverlapsLikeMemmove) {
    for (int n : {0, 1, 3, 4, 15, 16, 17, 40}) {
        for (int shift = -5; shift <= 5; ++shift) {
            // There are six spare entries before the range and six after it, so every shift in
            // -5..5 stays inside the vector.
            std::vector<int> a(n + 12);
            std::iota(a.begin(), a.end(), 100);
            std::vector<int> expected = a;
            for (int i = 0; i < n; ++i)
                expected[6 + shift + i] = a[6 + i] + 7;
            TextScan::MoveAndAdd(a.data() + 6 + shift, a.data() + 6, n, 7);
            EXPECT_EQ(a, expected) << "n " << n << " shift " << shift;
        }
    }
}

// The indexer stopped again and again by small arrays gives what one run
// gives: the line index and the copy.
TEST(CTextIndexer, ResumesWhenTheArraysFill) {
    std::mt19937 rng(11);
    const wchar_t units[] = {L'a', L'b', L' ', L'\n', 0xD83D, L'c', L'd', L'e'};
    for (int round = 0; round < 40; ++round) {
        std::wstring s;
        int n = std::uniform_int_distribution<int>(0, 2000)(rng);
        for (int i = 0; i < n; ++i) {
            wchar_t u = units[std::uniform_int_distribution<int>(0, 7)(rng)];
            s.push_back(u);
            // A high surrogate is always followed by its low one, so the text stays valid.
            if (u == 0xD83D)
                s.push_back(0xDE00);
        }
        // Load rejects text without a final newline.
        s.push_back(L'\n');
        const int size = static_cast<int>(s.size());
        Inkwell::Test::CTextModel model;
        bool stripped = false;
        std::string error;
        ASSERT_TRUE(model.Load(s, &stripped, &error));

        std::vector<wchar_t> dst(s.size());
        // Only three entries at first, and the caller sets entry 0 itself, so long texts fill the
        // arrays many times.
        std::vector<int> starts(3), charStarts(3);
        starts[0] = charStarts[0] = 0;
        CTextIndexer indexer(s.data(), size, dst.data());
        int stops = 0;
        for (;;) {
            CTextIndexer::EResult r =
                indexer.Run(starts.data(), charStarts.data(), static_cast<int>(starts.size()));
            ASSERT_NE(r, CTextIndexer::kInvalid);
            if (r == CTextIndexer::kDone)
                break;
            ++stops;
            // Any result other than kDone or kInvalid means the arrays are full. They grow by one
            // to five entries and Run is called again to resume.
            size_t grown = starts.size() + std::uniform_int_distribution<int>(1, 5)(rng);
            starts.resize(grown);
            charStarts.resize(grown);
        }
        EXPECT_GE(static_cast<int>(starts.size()), indexer.Lines() + 2);
        // Size() may be less than the input size, since stripped spaces are not copied.
        std::wstring copy(dst.data(), indexer.Size());
        ASSERT_TRUE(copy == model.Text()) << "round " << round;
        EXPECT_EQ(indexer.Stripped(), stripped);
        ASSERT_EQ(indexer.Lines(), model.LineCount());
        std::wstring text = model.Text();
        int unit = 0;
        // The loop also reads the end line's entries (y == LineCount()), where the unit offset is
        // just after the last newline.
        for (int y = 0; y <= model.LineCount(); ++y) {
            ASSERT_EQ(charStarts[y], model.Index(0, y)) << "round " << round << " line " << y;
            ASSERT_EQ(starts[y], unit) << "round " << round << " line " << y;
            unit = static_cast<int>(text.find(L'\n', unit)) + 1;
        }
        // More than ten lines can't fit in three entries, so Run must have stopped at least once.
        if (model.LineCount() > 10) {
            EXPECT_GT(stops, 0);
        }
    }
}

// Random units from a small alphabet: newlines, spaces, tabs, letters, whole
// pairs and now and then a lone surrogate.
std::wstring RandomUnits(std::mt19937& rng, int n, bool lone) {
    std::wstring s;
    while (static_cast<int>(s.size()) < n) {
        // Out of ten draws: two give a newline, two a space, one a tab, one a pair, and the rest
        // letters. Case 6 gives a lone surrogate once in 31 draws when lone is set.
        switch (std::uniform_int_distribution<int>(0, 9)(rng)) {
        case 0:
        case 1:
            s.push_back(L'\n');
            break;
        case 2:
        case 3:
            s.push_back(L' ');
            break;
        case 4:
            s.push_back(L'\t');
            break;
        case 5:
            s += L"\xD83D\xDE00";
            break;
        case 6:
            if (lone && std::uniform_int_distribution<int>(0, 30)(rng) == 0) {
                s.push_back(std::uniform_int_distribution<int>(0, 1)(rng) ? 0xD800 : 0xDC00);
                break;
            }
            // fall through
        default:
            s.push_back(
                static_cast<wchar_t>(L'a' + std::uniform_int_distribution<int>(0, 25)(rng)));
        }
    }
    s.resize(static_cast<size_t>(n)); // may cut a pair: broken at the end
    return s;
}

// The lengths on both sides of the block-wise paths, and long ones.
const int kLengths[] = {0,  1,  2,  7,  8,  9,  15, 16,  17,  31,
                        32, 33, 40, 63, 64, 65, 71, 100, 257, 5000};

TEST(TextScan, ScanTextMatchesAUnitByUnitScan) {
    std::mt19937 rng(5);
    for (int round = 0; round < 30; ++round) {
        for (int n : kLengths) {
            // Every third round allows lone surrogates.
            std::wstring s = RandomUnits(rng, n, round % 3 == 0);
            if (round % 5 == 1) {
                // Without surrogates, or without spaces, the faster branches.
                for (wchar_t& u : s) {
                    // The mask 0xF800 equal to 0xD800 catches every surrogate from D800 to DFFF.
                    if ((u & 0xF800) == 0xD800 || (round % 10 == 1 && u == L' '))
                        u = L'x';
                }
            }
            int chars = 0;
            // The expected validity comes from CountCharsChecked, and pairs are the units it does
            // not count as characters.
            bool valid = TextScan::CountCharsChecked(s.data(), n, &chars);
            int newlines = 0;
            bool drop = false;
            for (int i = 0; i < n; ++i) {
                if (s[i] == L'\n') {
                    ++newlines;
                    // Any newline directly after a space sets the flag.
                    drop = drop || (i > 0 && s[i - 1] == L' ');
                }
            }
            TextScan::STextFacts f;
            ASSERT_EQ(TextScan::ScanText(s.data(), n, &f), valid)
                << "round " << round << " n " << n;
            // Facts are compared only when the text is valid.
            if (!valid)
                continue;
            EXPECT_EQ(f.newlines, newlines) << n;
            EXPECT_EQ(f.pairs, n - chars) << n;
            EXPECT_EQ(f.spaceBeforeNewline, drop) << n;
        }
    }
}

TEST(TextScan, IndexNewlinesWritesTheEntriesOfEachNewlineAndCopies) {
    std::mt19937 rng(6);
    for (int round = 0; round < 30; ++round) {
        for (int n : kLengths) {
            std::wstring s = RandomUnits(rng, n, false);
            int chars = 0;
            // A pair cut by the length is repaired. Even rounds then remove every surrogate.
            if (!TextScan::CountCharsChecked(s.data(), n, &chars))
                s[n - 1] = L'x'; // a pair cut by the end
            if (round % 2 == 0) {
                for (wchar_t& u : s) {
                    if ((u & 0xF800) == 0xD800)
                        u = L'y';
                }
            }
            ASSERT_TRUE(TextScan::CountCharsChecked(s.data(), n, &chars));
            std::vector<int> starts, charStarts;
            int lows = 0;
            for (int i = 0; i < n; ++i) {
                if (s[i] == L'\n') {
                    // Each newline gives the unit and character starts of the line after it,
                    // shifted by the bases 1000 and 500. lows is bumped only after the check, so
                    // it counts the lows before i.
                    starts.push_back(1000 + i + 1);
                    charStarts.push_back(500 + i + 1 - lows);
                }
                lows += s[i] >= 0xDC00 && s[i] <= 0xDFFF;
            }
            const int newlines = static_cast<int>(starts.size());
            // Sentinels after the entries: nothing beyond them is written.
            std::vector<int> gotStarts(newlines + 4, -7), gotChars(newlines + 4, -7);
            // The newline and pair counts are passed in, computed in advance.
            TextScan::IndexNewlines(s.data(), n, newlines, n - chars, gotStarts.data(),
                                    gotChars.data(), 1000, 500);
            starts.resize(newlines + 4, -7);
            charStarts.resize(newlines + 4, -7);
            ASSERT_EQ(gotStarts, starts) << "round " << round << " n " << n;
            ASSERT_EQ(gotChars, charStarts) << "round " << round << " n " << n;
            // The same entries with the copy made in the same pass.
            std::vector<int> copyStarts(newlines + 4, -7), copyChars(newlines + 4, -7);
            std::vector<wchar_t> copy(n + 4, L'#');
            TextScan::CopyAndIndexNewlines(copy.data(), s.data(), n, newlines, n - chars,
                                           copyStarts.data(), copyChars.data(), 1000, 500);
            ASSERT_EQ(copyStarts, starts) << "round " << round << " n " << n;
            ASSERT_EQ(copyChars, charStarts) << "round " << round << " n " << n;
            // The four trailing '#' units must survive: the copy writes exactly n units.
            ASSERT_TRUE(std::wstring(copy.data(), n + 4) == s + L"####") << n;
        }
    }
}

// Blocks of whole lines: empty lines in runs, lines of one unit, long lines,
// lines that begin with tabs.
std::wstring RandomLines(std::mt19937& rng, int units) {
    std::wstring s;
    while (static_cast<int>(s.size()) < units) {
        int kind = std::uniform_int_distribution<int>(0, 5)(rng);
        // Kind 0 gives an empty line and kind 1 a line of one unit; the others give up to kind ×
        // 12 units. The text may pass the requested length, since only whole lines are added.
        int len = kind == 0   ? 0
                  : kind == 1 ? 1
                              : std::uniform_int_distribution<int>(0, kind * 12)(rng);
        std::wstring line;
        // One non-empty line in three begins with a tab.
        if (len > 0 && std::uniform_int_distribution<int>(0, 2)(rng) == 0)
            line.push_back(L'\t');
        while (static_cast<int>(line.size()) < len)
            line.push_back(
                static_cast<wchar_t>(L'a' + std::uniform_int_distribution<int>(0, 25)(rng)));
        s += line + L"\n";
    }
    return s;
}

TEST(BlockIndent, IndentAndUnindentMatchALineByLineEdit) {
    std::mt19937 rng(8);
    for (int round = 0; round < 60; ++round) {
        for (int target : kLengths) {
            std::wstring s = target == 0 ? std::wstring() : RandomLines(rng, target);
            const int n = static_cast<int>(s.size());
            std::wstring indented, unindented;
            int nonEmpty = 0;
            for (size_t i = 0; i < s.size();) {
                // Each line ends with a newline, so e is never npos.
                size_t e = s.find(L'\n', i);
                if (e > i) {
                    ++nonEmpty;
                    // Indent puts a tab before each non-empty line. Unindent drops the first unit
                    // of each non-empty line, whatever that unit is: "ab\n\n" gives "\tab\n\n" and
                    // "b\n\n".
                    indented += L"\t" + s.substr(i, e - i + 1);
                    unindented += s.substr(i + 1, e - i);
                } else {
                    indented += L"\n";
                    unindented += L"\n";
                }
                i = e + 1;
            }
            ASSERT_EQ(BlockIndent::CountNonEmptyLines(s.data(), n), nonEmpty) << n;
            // Exactly the units of the result, then sentinels.
            std::vector<wchar_t> out(indented.size() + 20, L'#');
            BlockIndent::Indent(s.data(), n, out.data());
            ASSERT_TRUE(std::wstring(out.data(), indented.size()) == indented)
                << "round " << round << " n " << n;
            ASSERT_TRUE(std::wstring(out.data() + indented.size(), 20) == std::wstring(20, L'#'));
            std::vector<wchar_t> back(unindented.size() + 20, L'#');
            BlockIndent::Unindent(s.data(), n, back.data());
            ASSERT_TRUE(std::wstring(back.data(), unindented.size()) == unindented)
                << "round " << round << " n " << n;
            ASSERT_TRUE(std::wstring(back.data() + unindented.size(), 20) ==
                        std::wstring(20, L'#'));
        }
    }
}

} // namespace
} // namespace Inkwell
