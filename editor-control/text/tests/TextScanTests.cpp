// The scans behind CText, on both sides of the lengths where the block-wise
// paths take over.
#include "editor-control/text/CTextIndexer.h"
#include "editor-control/text/TextScan.h"
#include "TextModel.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <random>
#include <string>
#include <vector>

namespace Inkwell {
namespace {

TEST(TextScan, CountsMatchAUnitByUnitCount) {
    std::mt19937 rng(3);
    const wchar_t units[] = {L'a', L'\n', L' ', 0xD83D, 0xDE00, 0xDC00, L'\t'};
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

TEST(TextScan, CheckedCountRejectsBrokenPairs) {
    int chars = -1;
    EXPECT_TRUE(TextScan::CountCharsChecked(L"a\xD83D\xDE00z", 4, &chars));
    EXPECT_EQ(chars, 3);
    EXPECT_FALSE(TextScan::CountCharsChecked(L"a\xDE00", 2, &chars));
    EXPECT_FALSE(TextScan::CountCharsChecked(L"a\xD83D", 2, &chars));
    EXPECT_FALSE(TextScan::CountCharsChecked(L"\xD83Dz", 2, &chars));
    // A pair cut by the end of the range.
    EXPECT_FALSE(TextScan::CountCharsChecked(L"\xD83D\xDE00", 1, &chars));
    EXPECT_EQ(TextScan::UnitsOfChars(L"a\xD83D\xDE00z", 2), 3);
}

// Moves that overlap by every distance, in both directions.
TEST(TextScan, MoveAndAddOverlapsLikeMemmove) {
    for (int n : {0, 1, 3, 4, 15, 16, 17, 40}) {
        for (int shift = -5; shift <= 5; ++shift) {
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
            if (u == 0xD83D)
                s.push_back(0xDE00);
        }
        s.push_back(L'\n');
        const int size = static_cast<int>(s.size());
        Inkwell::Test::CTextModel model;
        bool stripped = false;
        std::string error;
        ASSERT_TRUE(model.Load(s, &stripped, &error));

        std::vector<wchar_t> dst(s.size());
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
            size_t grown = starts.size() + std::uniform_int_distribution<int>(1, 5)(rng);
            starts.resize(grown);
            charStarts.resize(grown);
        }
        EXPECT_GE(static_cast<int>(starts.size()), indexer.Lines() + 2);
        std::wstring copy(dst.data(), indexer.Size());
        ASSERT_TRUE(copy == model.Text()) << "round " << round;
        EXPECT_EQ(indexer.Stripped(), stripped);
        ASSERT_EQ(indexer.Lines(), model.LineCount());
        std::wstring text = model.Text();
        int unit = 0;
        for (int y = 0; y <= model.LineCount(); ++y) {
            ASSERT_EQ(charStarts[y], model.Index(0, y)) << "round " << round << " line " << y;
            ASSERT_EQ(starts[y], unit) << "round " << round << " line " << y;
            unit = static_cast<int>(text.find(L'\n', unit)) + 1;
        }
        if (model.LineCount() > 10) {
            EXPECT_GT(stops, 0);
        }
    }
}

} // namespace
} // namespace Inkwell
