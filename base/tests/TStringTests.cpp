/*
 * Tests the reference-counted UTF-16 string. An empty string holds no buffer and a counter of 0,
 * yet GetData still gives a terminated text. A non-empty one owns a counted, zero-terminated
 * buffer that copies, assignment and concatenation with an empty side share. Walking operations
 * take code point indexes or unit offsets, return code points, and throw under their own name when
 * they meet a broken surrogate pair; copying, comparing and concatenating accept any units.
 * SharesBuffer and IsEmptyForm, with RefCountOf, let the tests observe that sharing.
 */
#include "base/tests/TestSupport.h"

#include <atomic>
#include <climits>
#include <functional>
#include <thread>
#include <vector>

using basetest::RefCountOf;
using basetest::S;
using basetest::Units;
using basetest::W;
using tlib::TString;

namespace {

const wchar_t kPairHigh = 0xD800, kPairLow = 0xDC00;

// Empty strings are excluded, so a true result means one counted buffer in use by both strings.
bool SharesBuffer(const TString& a, const TString& b) {
    return !a.IsEmpty() && a.GetData() == b.GetData();
}

// The form every empty result must take: no units, counter 0, and a readable terminator.
bool IsEmptyForm(const TString& s) {
    return s.length == 0 && RefCountOf(s) == 0 && s.GetData()[0] == 0;
}

} // namespace

TEST(TString, EmptyStringIsThreeNullFieldsWithAValidText) {
    TString empty;
    // Reads the first two pointer-sized words directly; both are null when no buffer is held.
    const void* const* fields = reinterpret_cast<const void* const*>(&empty);
    EXPECT_EQ(fields[0], nullptr);
    EXPECT_EQ(fields[1], nullptr);
    EXPECT_EQ(empty.length, 0u);
    ASSERT_NE(empty.GetData(), nullptr);
    EXPECT_EQ(empty.GetData()[0], 0);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(sizeof(TString), 3 * sizeof(void*));
}

TEST(TString, ConstructionFromUnits) {
    // A zero length gives the empty form whatever the pointer, while a nonzero length with a null
    // pointer throws.
    EXPECT_TRUE(IsEmptyForm(TString(0u, nullptr)));
    EXPECT_TRUE(IsEmptyForm(TString(0u, L"ignored")));
    EXPECT_THROW_TEXT(TString(3u, nullptr), L"TString::TString() - Invalid arguments");
    // Lengths that would overflow the allocation are rejected before it.
    EXPECT_THROW_TEXT(TString(0x7FFFFFFFu, L"x"), L"TString::TString() - Invalid arguments");
    EXPECT_THROW_TEXT(TString(0xFFFFFFFFu, L"x"), L"TString::TString() - Invalid arguments");

    // Only the first 3 units are copied, a terminator follows them, and the new buffer has one
    // owner.
    TString s(3u, L"abcdef");
    EXPECT_EQ(W(s), L"abc");
    EXPECT_EQ(s.GetData()[3], 0);
    EXPECT_EQ(RefCountOf(s), 1u);
    // Raw units are not validated.
    EXPECT_EQ(Units({0xDC00, 0xD800}).length, 2u);
}

TEST(TString, UninitialisedStringIsWrittenInPlace) {
    // A nonzero starting value shows that the zero-length call really writes nullptr into the out
    // pointer.
    wchar_t* units = reinterpret_cast<wchar_t*>(1);
    EXPECT_TRUE(IsEmptyForm(TString::Uninitialised(0u, &units)));
    EXPECT_EQ(units, nullptr);
    EXPECT_THROW_TEXT(TString::Uninitialised(0x7FFFFFFFu, &units),
                      L"TString::Uninitialised() - Invalid arguments");

    // The out pointer is the string's own buffer, already terminated; the test fills it before any
    // copy is made.
    TString s = TString::Uninitialised(3u, &units);
    ASSERT_EQ(units, s.GetData());
    units[0] = L'x';
    units[1] = L'y';
    units[2] = L'z';
    EXPECT_EQ(W(s), L"xyz");
    EXPECT_EQ(s.GetData()[3], 0);
    EXPECT_EQ(RefCountOf(s), 1u);
    TString copy = s;
    EXPECT_TRUE(SharesBuffer(copy, s));
}

// A count of 0 gives the empty form. A supplementary code point repeats as two units each, so two
// copies of 0x10000 are 4 units but 2 code points; 0 is repeated like any unit.
TEST(TString, ConstructionFromRepeatedCodePoint) {
    struct Case {
        int32_t codePoint, count;
        std::wstring units;
    };
    const Case cases[] = {
        {0x41, 3, L"AAA"},
        {0x41, 0, L""},
        {0x10000, 2, {kPairHigh, kPairLow, kPairHigh, kPairLow}},
        {0x10FFFF, 1, {wchar_t(0xDBFF), wchar_t(0xDFFF)}},
        {0, 2, std::wstring(2, L'\0')},
    };
    for (const Case& c : cases) {
        TString s(c.codePoint, c.count);
        EXPECT_EQ(W(s), c.units) << c.codePoint << " x " << c.count;
        if (c.count == 0) {
            EXPECT_TRUE(IsEmptyForm(s));
        }
    }
    EXPECT_EQ(TString(0x10000, 2)._GetLength(), 2u);

    struct Bad {
        int32_t codePoint, count;
        const wchar_t* text;
    };
    // Counts are checked both for being negative and for a unit total too large: 0x40000000 pairs
    // would need 2^31 units.
    const Bad bad[] = {
        {0x110000, 1, L"TString::TString() - Invalid character"},
        {-1, 1, L"TString::TString() - Invalid character"},
        {0x41, -1, L"TString::TString() - Invalid count"},
        // Counts whose units would overflow.
        {0x41, INT_MAX, L"TString::TString() - Invalid count"},
        {0x10000, 0x40000000, L"TString::TString() - Invalid count"},
        {0x10000, INT_MAX, L"TString::TString() - Invalid count"},
    };
    for (const Bad& b : bad)
        EXPECT_THROW_TEXT(TString(b.codePoint, b.count), b.text) << b.codePoint << " x " << b.count;
}

TEST(TString, ConstructionFromInteger) {
    // INT_MIN is formatted whole, sign included.
    EXPECT_EQ(W(TString(-42)), L"-42");
    EXPECT_EQ(W(TString(0)), L"0");
    EXPECT_EQ(W(TString(INT_MAX)), L"2147483647");
    EXPECT_EQ(W(TString(INT_MIN)), L"-2147483648");
}

TEST(TString, Format) {
    EXPECT_EQ(W(TString::Format(L"%d-%ls-%c", 12, L"wide", L'z')), L"12-wide-z");
    // An empty result gives the empty form, and a 10000-unit argument is kept whole.
    EXPECT_TRUE(IsEmptyForm(TString::Format(L"%ls", L"")));
    std::wstring big(10000, L'q');
    EXPECT_EQ(W(TString::Format(L"<%ls>", big.c_str())), L"<" + big + L">");
    EXPECT_THROW_TEXT(TString::Format(nullptr), L"TString::Format() - Invalid format");
}

// Trace of the counter: a alone gives 1, b gives 2 and c gives 3. Assigning c to itself, or to a
// string on the same buffer, leaves 3, and leaving the block drops it back to 1.
TEST(TString, CopiesShareOneCounter) {
    TString a = S(L"shared");
    EXPECT_EQ(RefCountOf(a), 1u);
    {
        TString b(a);
        EXPECT_TRUE(SharesBuffer(a, b));
        EXPECT_EQ(RefCountOf(a), 2u);
        TString c;
        c = b;
        EXPECT_EQ(RefCountOf(a), 3u);
        // Self-assignment and assignment between sharers keep the count.
        TString& self = c;
        c = self;
        c = a;
        EXPECT_EQ(RefCountOf(a), 3u);
    }
    EXPECT_EQ(RefCountOf(a), 1u);
    TString& self = a;
    a = self;
    EXPECT_EQ(W(a), L"shared");
    EXPECT_EQ(RefCountOf(a), 1u);

    TString other = S(L"other");
    TString keep = other;
    // other drops its share of "other", leaving keep alone at 1, and joins a's buffer, which goes
    // to 2.
    other = a; // drops one reference of "other"
    EXPECT_EQ(RefCountOf(keep), 1u);
    EXPECT_EQ(RefCountOf(a), 2u);
}

TEST(TString, ConcatenationSharesWhenOneSideIsEmpty) {
    TString a = S(L"ab"), empty;
    TString r1 = a + empty;
    EXPECT_TRUE(SharesBuffer(r1, a));
    TString r2 = empty + a;
    EXPECT_TRUE(SharesBuffer(r2, a));
    // a, r1 and r2 all hold the one buffer.
    EXPECT_EQ(RefCountOf(a), 3u);
    EXPECT_TRUE(IsEmptyForm(empty + empty));

    // Two non-empty sides give a fresh buffer with one owner and a terminator after the 4 units.
    TString joined = a + S(L"cd");
    EXPECT_EQ(W(joined), L"abcd");
    EXPECT_EQ(RefCountOf(joined), 1u);
    EXPECT_EQ(joined.GetData()[4], 0);

    TString target;
    target += a; // shares, no copy
    EXPECT_TRUE(SharesBuffer(target, a));
    const wchar_t* before = target.GetData();
    // Appending an empty string leaves the buffer in place.
    target += empty;
    EXPECT_EQ(target.GetData(), before);
}

TEST(TString, AppendingNeverWritesIntoASharedBuffer) {
    TString a = S(L"ab");
    // a and copy share one buffer here, so += must give a a new buffer and leave copy's text
    // alone.
    TString copy = a;
    a += S(L"cd");
    EXPECT_EQ(W(a), L"abcd");
    EXPECT_EQ(W(copy), L"ab");
    EXPECT_EQ(RefCountOf(copy), 1u);
    EXPECT_EQ(RefCountOf(a), 1u);

    // Appending a string to itself yields its text twice.
    a += a;
    EXPECT_EQ(W(a), L"abcdabcd");
}

TEST(TString, EqualityComparesUnits) {
    EXPECT_TRUE(TString() == TString());
    EXPECT_TRUE(S(L"abc") == S(L"abc"));
    EXPECT_FALSE(S(L"abc") == S(L"abC"));
    EXPECT_FALSE(S(L"abc") == S(L"ab"));
    EXPECT_TRUE(S(L"abc") != S(L"abd"));
    // A one-unit string and the empty one differ by length.
    EXPECT_FALSE(S(L"a") == TString());
    // Malformed data compares like any other.
    EXPECT_TRUE(Units({0xDC00}) == Units({0xDC00}));
    EXPECT_FALSE(Units({0xDC00}) != TString(Units({0xDC00})));
}

TEST(TString, WalkingByCodePoint) {
    // "a", U+10000, "b", U+10FFFF
    TString s = Units({0x61, 0xD800, 0xDC00, 0x62, 0xDBFF, 0xDFFF});
    std::vector<uint32_t> chars;
    std::vector<int32_t> its;
    // The iterator is a unit offset: after the pair at 1 it jumps to 3.
    for (int32_t it = 0; s.IsValidPos(it); s.Next(it)) {
        its.push_back(it);
        chars.push_back(s.GetChar(it));
    }
    EXPECT_EQ(chars, (std::vector<uint32_t>{0x61, 0x10000, 0x62, 0x10FFFF}));
    EXPECT_EQ(its, (std::vector<int32_t>{0, 1, 3, 4}));
    // _GetLength counts code points (4) while the buffer holds 6 units.
    EXPECT_EQ(s._GetLength(), 4u);

    std::vector<int32_t> back;
    // Last gives the start of the final code point, 4, and Prev steps back over the pair from 3 to
    // 1.
    for (int32_t it = s.Last(); it >= 0; s.Prev(it))
        back.push_back(it);
    EXPECT_EQ(back, (std::vector<int32_t>{4, 3, 1, 0}));

    // GetPos maps a code point index to its unit offset: index 2 ('b') sits at unit 3, and index
    // 4, the count, maps to 6, one past the end.
    EXPECT_EQ(s.GetPos(0), 0);
    EXPECT_EQ(s.GetPos(2), 3);
    EXPECT_EQ(s.GetPos(4), 6); // one past the end
    // GetSize takes a unit offset and a code point count: from unit 1 the pair and 'b' span 3
    // units, and a count of 0 at end offset 6 is allowed.
    EXPECT_EQ(s.GetSize(1, 2), 3);
    EXPECT_EQ(s.GetSize(0, 4), 6);
    EXPECT_EQ(s.GetSize(6, 0), 0);
    // operator [] takes a code point index.
    EXPECT_EQ(s[1], 0x10000u);
    EXPECT_EQ(s[3], 0x10FFFFu);
    // Substring takes a code point index and an optional count, and returns the units they cover.
    EXPECT_EQ(s.Substring(1, 2), Units({0xD800, 0xDC00, 0x62}));
    EXPECT_EQ(s.Substring(3), Units({0xDBFF, 0xDFFF}));
    EXPECT_TRUE(IsEmptyForm(s.Substring(4)));
    EXPECT_TRUE(IsEmptyForm(s.Substring(1, 0)));
    // FindChar returns a code point index, which here equals the unit offset 1.
    EXPECT_EQ(s.FindChar(0x10000), 1);

    EXPECT_EQ(TString().Last(), -1);
    int32_t it = 0;
    // Prev from the first code point gives -1, the value the backward loop stops on.
    s.Prev(it);
    EXPECT_EQ(it, -1);
    EXPECT_TRUE(TString().IsValidPos(-1)); // the loop test is a plain comparison
    // On an empty string, offset 0 is not valid.
    EXPECT_FALSE(TString().IsValidPos(0));
    EXPECT_EQ(TString()._GetLength(), 0u);
}

// FindChar returns the last match. In the final case, the last 0x10000 starts at unit 3 but is
// code point 2, and 2 is what comes back.
TEST(TString, FindCharReturnsTheLastOccurrence) {
    EXPECT_EQ(S(L"a\nb\n").FindChar(0x0A), 3);
    EXPECT_EQ(S(L"abc").FindChar(L'a'), 0);
    EXPECT_EQ(S(L"abc").FindChar(L'z'), -1);
    EXPECT_EQ(TString().FindChar(L'a'), -1);
    EXPECT_EQ(Units({0xD800, 0xDC00, 0x41, 0xD800, 0xDC00}).FindChar(0x10000), 2);
}

// Valid GetPos indexes run from 0 to the count, 3, inclusive. operator [] rejects the count itself
// with its own text, while indexes outside that range fail in GetPos first.
TEST(TString, IndexErrors) {
    TString s = S(L"abc");
    EXPECT_THROW_TEXT(s.GetPos(-1), L"TString::GetPos() - Index out of range");
    EXPECT_THROW_TEXT(s.GetPos(4), L"TString::GetPos() - Index out of range");
    EXPECT_THROW_TEXT(s[3], L"TString::operator []() - Invalid index");
    EXPECT_THROW_TEXT(s[4], L"TString::GetPos() - Index out of range");
    EXPECT_THROW_TEXT(s[-1], L"TString::GetPos() - Index out of range");
    EXPECT_THROW_TEXT(s.GetChar(-1), L"TString::GetChar() - Invalid iterator");
    EXPECT_THROW_TEXT(s.GetChar(3), L"TString::GetChar() - Invalid iterator");
    // GetSize rejects a start past the end unit (4 > 3), and a count that runs past it: from unit
    // 1, three code points would end at unit 4.
    EXPECT_THROW_TEXT(s.GetSize(4, 0), L"TString::GetSize() - Invalid start pos");
    EXPECT_THROW_TEXT(s.GetSize(1, 3), L"TString::GetSize() - Invalid length");
    // Substring rejects negative arguments itself, before GetPos or GetSize see them; the
    // one-argument form goes straight to GetPos.
    EXPECT_THROW_TEXT(s.Substring(-1, 1), L"TString::Substring() - Invalid arguments");
    EXPECT_THROW_TEXT(s.Substring(0, -1), L"TString::Substring() - Invalid arguments");
    EXPECT_THROW_TEXT(s.Substring(0, 4), L"TString::GetSize() - Invalid length");
    EXPECT_THROW_TEXT(s.Substring(4, 0), L"TString::GetPos() - Index out of range");
    EXPECT_THROW_TEXT(s.Substring(-1), L"TString::GetPos() - Index out of range");
    EXPECT_THROW_TEXT(s.Substring(4), L"TString::GetPos() - Index out of range");
    int32_t end = 3;
    // Next from the end offset, or on an empty string, throws.
    EXPECT_THROW_TEXT(s.Next(end), L"TString::Next() - Invalid iterator");
    int32_t start = 0;
    EXPECT_THROW_TEXT(TString().Next(start), L"TString::Next() - Invalid iterator");
}

// Each walking operation reports malformed units under its own name, except Substring, which fails
// inside GetSize.
TEST(TString, MalformedDataIsReportedByEachWalkingOperation) {
    struct Case {
        const char* name;
        TString s;
        std::function<void(const TString&)> op;
        const wchar_t* text;
    };
    // The four malformed shapes: a lone low, a high at the very end, a high followed by a letter,
    // and a low after a letter.
    const TString lowOnly = Units({0xDC00});
    const TString trailingHigh = Units({0x61, 0x62, 0xD800});
    const TString brokenPair = Units({0xD800, 0x41});
    const TString lowAfterLetter = Units({0x41, 0xDC00});
    // next and prev build operations that step from a fixed starting offset.
    auto next = [](int32_t start) {
        return [start](const TString& s) {
            int32_t it = start;
            s.Next(it);
        };
    };
    auto prev = [](int32_t start) {
        return [start](const TString& s) {
            int32_t it = start;
            s.Prev(it);
        };
    };
    const Case cases[] = {
        {"lone low: length", lowOnly, [](const TString& s) { s._GetLength(); },
         L"TString::_GetLength() - Invalid string data"},
        {"lone low: Next", lowOnly, next(0), L"TString::Next() - Invalid string data"},
        {"lone low: GetChar", lowOnly, [](const TString& s) { s.GetChar(0); },
         L"TString::GetChar() - Invalid string data"},
        {"lone low: Last", lowOnly, [](const TString& s) { s.Last(); },
         L"TString::Last() - Invalid string data"},
        {"lone low: Prev", lowOnly, prev(1), L"TString::Prev() - Invalid string data"},
        {"lone low: operator []", lowOnly, [](const TString& s) { s[0]; },
         L"TString::operator []() - Invalid string data"},
        {"lone low: GetPos", lowOnly, [](const TString& s) { s.GetPos(1); },
         L"TString::GetPos() - Invalid string data"},
        {"lone low: GetSize", lowOnly, [](const TString& s) { s.GetSize(0, 1); },
         L"TString::GetSize() - Invalid string data"},
        {"lone low: FindChar", lowOnly, [](const TString& s) { s.FindChar(0x41); },
         L"TString::FindChar() - Invalid string data"},
        {"lone low: Substring", lowOnly, [](const TString& s) { s.Substring(0, 1); },
         L"TString::GetSize() - Invalid string data"},

        {"trailing high: length", trailingHigh, [](const TString& s) { s._GetLength(); },
         L"TString::_GetLength() - Invalid string data"},
        {"trailing high: Next", trailingHigh, next(2), L"TString::Next() - Invalid string data"},
        {"trailing high: GetChar", trailingHigh, [](const TString& s) { s.GetChar(2); },
         L"TString::GetChar() - Invalid string data"},
        {"trailing high: operator []", trailingHigh, [](const TString& s) { s[2]; },
         L"TString::operator []() - Invalid string data"},
        {"trailing high: GetPos", trailingHigh, [](const TString& s) { s.GetPos(3); },
         L"TString::GetPos() - Invalid string data"},
        {"trailing high: FindChar", trailingHigh, [](const TString& s) { s.FindChar(0x61); },
         L"TString::FindChar() - Invalid string data"},

        {"broken pair: length", brokenPair, [](const TString& s) { s._GetLength(); },
         L"TString::_GetLength() - Invalid string data"},
        {"broken pair: Next", brokenPair, next(0), L"TString::Next() - Invalid string data"},
        {"broken pair: GetChar", brokenPair, [](const TString& s) { s.GetChar(0); },
         L"TString::GetChar() - Invalid string data"},
        {"broken pair: GetSize", brokenPair, [](const TString& s) { s.GetSize(0, 2); },
         L"TString::GetSize() - Invalid string data"},

        {"low after letter: Last", lowAfterLetter, [](const TString& s) { s.Last(); },
         L"TString::Last() - Invalid string data"},
        {"low after letter: Prev", lowAfterLetter, prev(2),
         L"TString::Prev() - Invalid string data"},
        {"low after letter: Next", lowAfterLetter, next(1),
         L"TString::Next() - Invalid string data"},
    };
    for (const Case& c : cases)
        EXPECT_THROW_TEXT(c.op(c.s), c.text) << c.name;

    // Walking stops only at the malformed unit: what comes before it reads.
    EXPECT_TRUE(trailingHigh.IsValidPos(2));
    // Offset 2 is still a valid position and the units before the unpaired high read normally.
    // GetPos(2) reaches that unit without stepping over it, whereas GetPos(3) must step over it
    // and fails.
    EXPECT_EQ(trailingHigh.GetChar(1), 0x62u);
    EXPECT_EQ(trailingHigh.GetPos(2), 2);
    EXPECT_EQ(trailingHigh.Last(), 2); // only a final low surrogate is checked
    // Reading from unit 1 skips the broken high and returns 'A'.
    EXPECT_EQ(brokenPair.GetChar(1), 0x41u);

    // Operations that do not walk accept malformed data.
    TString copy = lowOnly;
    EXPECT_TRUE(copy == lowOnly);
    EXPECT_EQ(W(lowOnly + trailingHigh), (std::wstring{0xDC00, 0x61, 0x62, 0xD800}));
}

// Among the values tested, ASCII letters and digits and the Latin-1 letters 0xC4 and 0xE9 count as
// alnum. 0xD7, punctuation, 0 and the two supplementary code points do not. Surrogates, negatives
// and values past 0x10FFFF throw.
TEST(TString, IsAlnum) {
    struct Case {
        int32_t codePoint;
        bool expected;
    };
    const Case cases[] = {
        {'a', true},   {'Z', true},      {'0', true},       {'9', true},  {' ', false},
        {'_', false},  {'-', false},     {0, false},        {0xC4, true}, {0xE9, true},
        {0xD7, false}, {0x10000, false}, {0x10FFFF, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tlib::IsAlnum(c.codePoint), c.expected) << std::hex << c.codePoint;
    for (int32_t bad : {-1, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000})
        EXPECT_THROW_TEXT(tlib::IsAlnum(bad), L"Invalid character code") << std::hex << bad;
}

// Strings are handed between threads; their counter must survive copies and
// releases made on several threads at once.
TEST(TString, CountersSurviveConcurrentCopies) {
    // Four threads each wait until all have started, then each makes and drops 200000 pairs of
    // copies. The counter must come back to 1 with the text intact.
    TString shared = S(L"handed between threads");
    std::atomic<int> ready(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; t++) {
        threads.emplace_back([&shared, &ready] {
            ready++;
            // Busy-waits so that the copy loops start together and overlap.
            while (ready.load() < 4) {
            }
            for (int i = 0; i < 200000; i++) {
                TString copy = shared;
                TString another(copy);
                // Assigning an empty string releases another's share before the end of the loop
                // body releases copy's.
                another = TString();
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(RefCountOf(shared), 1u);
    EXPECT_EQ(W(shared), L"handed between threads");
}
