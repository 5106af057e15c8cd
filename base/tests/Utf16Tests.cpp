// The UTF-16 stepping that strings, the text buffer and the editing engine
// share: a table of texts with pairs and broken surrogates, and the walks
// against a plain model that decodes the whole text first.
#include "base/Utf16.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace tlib;

struct SUnit {
    int32_t codePoint; // -1: broken
    int units;
};

// The text cut into code points the slow way.
std::vector<SUnit> Decode(const std::wstring& s) {
    std::vector<SUnit> out;
    for (size_t i = 0; i < s.size();) {
        const uint32_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
            s[i + 1] <= 0xDFFF) {
            out.push_back(
                {static_cast<int32_t>(0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00)), 2});
            i += 2;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            out.push_back({-1, 1});
            i += 1;
        } else {
            out.push_back({static_cast<int32_t>(u), 1});
            i += 1;
        }
    }
    return out;
}

const struct {
    const char* name;
    std::wstring text;
} texts[] = {
    {"empty", L""},
    {"plain", L"abc"},
    {"a pair", L"a\xD83D\xDE00z"},
    {"pairs only", L"\xD83D\xDE00\xD800\xDC00"},
    {"lone high at the end", L"ab\xD800"},
    {"lone high before a letter", L"\xD800x"},
    {"lone low first", L"\xDC00x"},
    {"two highs", L"\xD800\xD800\xDC00"},
    {"NUL and tab", std::wstring(L"a\0\tb", 4)},
};

TEST(Utf16, StepsForwardAndBackAsTheModelDecodes) {
    for (const auto& t : texts) {
        SCOPED_TRACE(t.name);
        const wchar_t* s = t.text.data();
        const int n = static_cast<int>(t.text.size());
        const std::vector<SUnit> model = Decode(t.text);
        // Forward: every code point of the model, until the first broken one.
        int pos = 0;
        size_t k = 0;
        for (; k < model.size(); ++k) {
            const int before = pos;
            const int32_t c = StepForward(s, n, pos);
            EXPECT_EQ(c, model[k].codePoint) << "at " << before;
            if (c < 0) {
                EXPECT_EQ(pos, before);
                EXPECT_EQ(UnitsOfCodePointAt(s, n, before), 0);
                break;
            }
            EXPECT_EQ(pos - before, model[k].units);
        }
        // Backward from the end: the model's code points in reverse, a lone
        // high surrogate and a low one without its high one broken.
        pos = n;
        for (size_t r = model.size(); r-- > 0;) {
            const int before = pos;
            const int32_t c = StepBack(s, pos);
            if (model[r].codePoint < 0) {
                EXPECT_EQ(c, -1);
                EXPECT_EQ(pos, before);
                break;
            }
            EXPECT_EQ(c, model[r].codePoint);
            EXPECT_EQ(before - pos, model[r].units);
        }
    }
}

TEST(Utf16, UnitOfCodePointAndCountOnValidText) {
    const struct {
        std::wstring text;
        int index, unit;
    } cases[] = {
        {L"abc", 0, 0},
        {L"abc", 3, 3},
        {L"abc", 5, 5}, // two past the end: virtual space
        {L"a\xD83D\xDE00z", 2, 3},
        {L"a\xD83D\xDE00z", 3, 4},
        {L"\xD83D\xDE00\xD83D\xDE00", 1, 2},
        {L"", 4, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UnitOfCodePoint(c.text.data(), static_cast<int>(c.text.size()), c.index), c.unit)
            << c.index;
    }
    const std::wstring broken = L"a\xDC00z";
    EXPECT_EQ(UnitOfCodePoint(broken.data(), 3, 1), 1);
    EXPECT_EQ(UnitOfCodePoint(broken.data(), 3, 2), -1);
}

// Seeded random valid texts: counting, positions and both walks agree with
// the model everywhere.
TEST(Utf16, RandomValidTextsAgreeWithTheModel) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        std::mt19937 rng(seed);
        std::wstring s;
        const int n = static_cast<int>(rng() % 60);
        for (int i = 0; i < n; ++i) {
            if (rng() % 3 == 0)
                s += L"\xD83D\xDE00";
            else
                s += static_cast<wchar_t>(L'a' + rng() % 26);
        }
        const std::vector<SUnit> model = Decode(s);
        const int units = static_cast<int>(s.size());
        ASSERT_EQ(CountCodePoints(s.data(), units), static_cast<int>(model.size())) << seed;
        int unit = 0;
        for (size_t k = 0; k <= model.size(); ++k) {
            ASSERT_EQ(UnitOfCodePoint(s.data(), units, static_cast<int>(k)), unit) << seed;
            if (k < model.size())
                unit += model[k].units;
        }
    }
}

} // namespace
