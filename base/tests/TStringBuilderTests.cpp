/*
 * Tests the builder that collects UTF-16 units for a string. Shape holds its three counters:
 * capacity and length in units, and count in code points. Capacity starts at 0, becomes 8 on the
 * first append and then doubles, or grows to exactly what is needed when doubling is not enough.
 * Failed appends that are checked up front leave all three counters unchanged. AppendData keeps
 * whatever it appended before a bad unit.
 */
#include "base/tests/TestSupport.h"

#include "base/TStringBuilder.h"

#include <climits>
#include <vector>

using basetest::RefCountOf;
using basetest::S;
using basetest::Units;
using basetest::W;
using tlib::TString;
using tlib::TStringBuilder;

namespace {

struct Shape {
    uint32_t capacity, length, count;
};

void ExpectShape(const TStringBuilder& b, Shape s) {
    EXPECT_EQ(b.GetCapacity(), s.capacity);
    EXPECT_EQ(b.GetLength(), s.length);
    EXPECT_EQ(b.GetCount(), s.count);
}

} // namespace

// An untouched builder has no buffer, and ToString returns the empty form, whose counter is 0.
TEST(TStringBuilder, NewBuilderIsEmptyAndAllocatesNothing) {
    TStringBuilder b;
    ExpectShape(b, {0, 0, 0});
    TString s = b.ToString();
    EXPECT_TRUE(s.IsEmpty());
    EXPECT_EQ(RefCountOf(s), 0u);
}

TEST(TStringBuilder, AppendCharEncodesPairs) {
    TStringBuilder b;
    b.AppendChar(0x41);
    ExpectShape(b, {8, 1, 1});
    b.AppendChar(0x10000);
    // A pair adds two units but only one code point.
    ExpectShape(b, {8, 3, 2});
    b.AppendChar(0x10FFFF);
    ExpectShape(b, {8, 5, 3});
    EXPECT_EQ(b.ToString(), Units({0x41, 0xD800, 0xDC00, 0xDBFF, 0xDFFF}));
}

TEST(TStringBuilder, InvalidCharactersChangeNothing) {
    TStringBuilder b;
    b.AppendChar('x');
    for (int32_t bad : {0xD800, 0xDBFF, 0xDC00, 0xDFFF, -1, 0x110000}) {
        EXPECT_THROW_TEXT(b.AppendChar(bad), L"TStringBuilder::AppendChar() - Invalid character");
        EXPECT_THROW_TEXT(b.AppendChars(bad, 2),
                          L"TStringBuilder::AppendChars() - Invalid character");
    }
    EXPECT_THROW_TEXT(b.AppendChars(0x20, -1), L"TStringBuilder::AppendChars() - Invalid length");
    ExpectShape(b, {8, 1, 1});
    EXPECT_EQ(W(b.ToString()), L"x");
}

// Room for all repeats is made before any is written, and 0 repeats change nothing.
TEST(TStringBuilder, AppendCharsMakesRoomForAllFirst) {
    TStringBuilder b;
    b.AppendChars(0x20, 4);
    ExpectShape(b, {8, 4, 4});
    EXPECT_EQ(W(b.ToString()), L"    ");
    b.AppendChars(0x20, 0);
    ExpectShape(b, {8, 4, 4});
    b.AppendChars(0x1F600, 10); // 20 units: more than double, so exactly what is needed
    // The length goes from 4 to 4 + 20 = 24 units, which exceeds double the capacity (16), so the
    // capacity becomes 24; the count goes from 4 to 14.
    ExpectShape(b, {24, 24, 14});
    TString s = b.ToString();
    EXPECT_EQ(s._GetLength(), 14u);
    // Index 13 is the last of the 14 code points.
    EXPECT_EQ(s[13], 0x1F600u);
}

TEST(TStringBuilder, GrowthDoublesFromEight) {
    TStringBuilder b;
    std::vector<uint32_t> capacities;
    for (int i = 0; i < 33; i++) {
        b.AppendChar('a' + i % 26);
        if (capacities.empty() || capacities.back() != b.GetCapacity())
            capacities.push_back(b.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<uint32_t>{8, 16, 32, 64}));

    TStringBuilder nine;
    for (int i = 0; i < 9; i++)
        nine.AppendChar('n');
    // Nine units pass the capacity of 8, so doubling gives 16.
    ExpectShape(nine, {16, 9, 9});

    TStringBuilder big;
    big.AppendString(TString('b', 100));
    // Starting from no buffer, 100 units exceed the first capacity of 8 and are allocated exactly.
    ExpectShape(big, {100, 100, 100});
}

// AppendData checks units as it copies them. A high surrogate is kept but not counted until its
// low half follows. The data is rejected at the first unit that breaks a pair or that ends the
// data on an unpaired high, and the units before that point stay.
TEST(TStringBuilder, AppendDataValidatesAsItAppends) {
    TStringBuilder b;
    const wchar_t pair[] = {0xD800, 0xDC00};
    b.AppendData(2, pair);
    ExpectShape(b, {8, 2, 1});

    struct Case {
        std::vector<wchar_t> input;
        std::vector<wchar_t> kept; // appended before the failure
        uint32_t counted;
    };
    // In the third case 0xD800 is kept but 'c' is not, so the count stops at 2.
    const Case cases[] = {
        {{0xD800}, {0xD800}, 0},
        {{'a', 0xDC00, 'b'}, {'a'}, 1},
        {{'a', 'b', 0xD800, 'c'}, {'a', 'b', 0xD800}, 2},
        {{0xD800, 0xDC00, 0xDBFF}, {0xD800, 0xDC00, 0xDBFF}, 1},
    };
    for (const Case& c : cases) {
        TStringBuilder t;
        EXPECT_THROW_TEXT(t.AppendData(static_cast<int32_t>(c.input.size()), c.input.data()),
                          L"TStringBuilder::AppendData() - Invalid data");
        EXPECT_EQ(W(t.ToString()), std::wstring(c.kept.begin(), c.kept.end()));
        EXPECT_EQ(t.GetCount(), c.counted);
    }

    // Zero or negative lengths append nothing and allocate nothing, even with a null pointer.
    TStringBuilder none;
    none.AppendData(0, nullptr);
    none.AppendData(-5, L"abc");
    ExpectShape(none, {0, 0, 0});
}

TEST(TStringBuilder, AppendStringAndClearReuseTheBuffer) {
    TStringBuilder b;
    b.AppendString(S(L"hello "));
    b.AppendString(Units({0xD83D, 0xDE00}));
    b.AppendString(TString());
    // "hello " is 6 units; with a 2-unit pair that fills capacity 8 and holds 7 code points.
    ExpectShape(b, {8, 8, 7});
    TString first = b.ToString();

    // Clear resets length and count but keeps the capacity.
    b.Clear();
    ExpectShape(b, {8, 0, 0});
    b.AppendString(S(L"bye"));
    ExpectShape(b, {8, 3, 3});
    EXPECT_EQ(W(b.ToString()), L"bye");
    // ToString copied: the first result is not touched by later appends.
    EXPECT_EQ(first, Units({'h', 'e', 'l', 'l', 'o', ' ', 0xD83D, 0xDE00}));

    // AppendString goes through AppendData, so a lone low surrogate is reported with AppendData's
    // text.
    EXPECT_THROW_TEXT(b.AppendString(Units({0xDC00})),
                      L"TStringBuilder::AppendData() - Invalid data");
}

// 0x40000000 pairs need 2^31 units, and INT_MAX units plus the one already held also pass the
// largest int32 value. Both are rejected and the builder is left untouched.
TEST(TStringBuilder, GrowthThatWouldOverflowIsRejected) {
    TStringBuilder b;
    b.AppendChar('a');
    EXPECT_THROW_TEXT(b.AppendChars(0x10000, 0x40000000),
                      L"TStringBuilder::AppendChars() - Invalid length");
    EXPECT_THROW_TEXT(b.AppendChars('z', INT_MAX),
                      L"TStringBuilder::AppendChars() - Invalid length");
    ExpectShape(b, {8, 1, 1});
}
