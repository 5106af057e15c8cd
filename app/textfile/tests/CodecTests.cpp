// The pure conversions of loading: code page 1252, UTF-8, newlines and the
// invalid-character filter.
#include "app/textfile/CUTF8Decoder.h"
#include "app/textfile/Cp1252.h"
#include "app/textfile/InvalidCharacters.h"
#include "app/textfile/NewlineConversion.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <random>

using namespace tftest;

// The rows include bytes such as 0x81 and 0x8D, which map to the unit of the same value;
// FromCodePoint must then invert the table for all 256 bytes.
TEST(Cp1252, DecodesLikeWindowsAndEncodesTheExactInverse) {
    const struct {
        uint8_t byte;
        uint16_t unit;
    } rows[] = {{0x41, 0x41},   {0x80, 0x20AC}, {0x81, 0x0081}, {0x8D, 0x008D},
                {0x8F, 0x008F}, {0x90, 0x0090}, {0x9D, 0x009D}, {0x9F, 0x0178},
                {0x99, 0x2122}, {0xA0, 0x00A0}, {0xFF, 0x00FF}, {0x00, 0x0000}};
    for (const auto& r : rows)
        EXPECT_EQ(Cp1252::kToUnicode[r.byte], r.unit) << int(r.byte);
    for (int b = 0; b < 256; b++)
        EXPECT_EQ(Cp1252::FromCodePoint(Cp1252::kToUnicode[b]), b) << b;
    // Everything else is one "?", with no look-alikes.
    const uint32_t missing[] = {0x100, 0x221E, 0x0080, 0x009E, 0x20AD, 0x1F600, 0xFFFF};
    for (uint32_t c : missing)
        EXPECT_EQ(Cp1252::FromCodePoint(c), '?') << std::hex << c;
}

// Each row is decoded split at every cut point and then finished, so a sequence broken between two
// Decode calls must give the same units as when it arrives whole, and never more units than input
// bytes. In the first row, 0xC3 followed by '(' gives one NUL and keeps the '('.
TEST(CUTF8Decoder, InvalidSequencesGiveOneNulAndLoseNothingValid) {
    const struct {
        std::string bytes;
        std::wstring units;
    } rows[] = {
        {Bytes({0x61, 0xC3, 0x28, 0x62}), Units({'a', 0, '(', 'b'})},
        {Bytes({0xC3, 0xA9}), Units({0xE9})},
        {Bytes({0xE8, 0x80, 0x80}), Units({0x8000})},
        {Bytes({0xF0, 0x9F, 0x98, 0x80}), Units({0xD83D, 0xDE00})},
        {Bytes({0xE0, 0x80, 0x80, 'x'}), Units({0, 'x'})},
        {Bytes({0xF0, 0x88, 0x80, 0x80}), Units({0})},
        {Bytes({0xED, 0xA0, 0x80}), Units({0})},
        {Bytes({0xF4, 0x90, 0x80, 0x80}), Units({0})},
        {Bytes({0xF4, 0x8F, 0xBF, 0xBF}), Units({0xDBFF, 0xDFFF})},
        {Bytes({0xC0, 0xC1, 0xF5, 0xFF, 0x80, 'a'}), Units({0, 0, 0, 0, 0, 'a'})},
        {Bytes({0xE2, 0x82, '\n'}), Units({0, '\n'})},
        {Bytes({'a', 0xE2, 0x82}), Units({'a', 0})},
        {Bytes({0xF0, 0x9F, 0x98}), Units({0})},
        {Bytes({0xC3}), Units({0})},
        {Bytes({0xE2, 0xC3, 0xA9}), Units({0, 0xE9})},
        {Bytes({}), Units({})},
    };
    for (const auto& r : rows) {
        // Every way of cutting the bytes into two blocks gives the same.
        for (size_t cut = 0; cut <= r.bytes.size(); cut++) {
            CUTF8Decoder d;
            std::wstring out(r.bytes.size() + 8, L'#');
            const uint8_t* b = reinterpret_cast<const uint8_t*>(r.bytes.data());
            uint32_t n = d.Decode(b, static_cast<uint32_t>(cut), &out[0]);
            n += d.Decode(b + cut, static_cast<uint32_t>(r.bytes.size() - cut), &out[n]);
            n += d.Finish(&out[n]);
            out.resize(n);
            EXPECT_EQ(HexUnits(out), HexUnits(r.units)) << Hex(r.bytes) << " cut " << cut;
            // One unit per byte at most is what lets callers size output buffers by the byte
            // count.
            EXPECT_LE(out.size(), r.bytes.size());
        }
    }
}

// A fresh seed each run, shown through SCOPED_TRACE so a failure can be replayed; half the bytes
// come from lead, continuation and boundary values, which hit edge sequences far more often than
// uniform bytes do.
TEST(CUTF8Decoder, RandomBytesInRandomBlocksDecodeAsInOne) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const uint8_t interesting[] = {0x00, 0x0A, 0x41, 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF,
                                   0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xA0, 0x9F};
    for (int round = 0; round < 300; round++) {
        std::string bytes(random() % 200, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 2 ? interesting[random() % sizeof interesting]
                                               : random() % 256);
        const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
        std::wstring whole(bytes.size() + 4, 0), split(bytes.size() + 4, 0);
        CUTF8Decoder one;
        uint32_t n = one.Decode(b, static_cast<uint32_t>(bytes.size()), &whole[0]);
        n += one.Finish(&whole[n]);
        whole.resize(n);
        CUTF8Decoder many;
        uint32_t m = 0;
        for (size_t at = 0; at < bytes.size();) {
            // Pieces of 1 to 5 bytes, so four-byte sequences are often split over several calls.
            size_t piece = std::min<size_t>(bytes.size() - at, 1 + random() % 5);
            m += many.Decode(b + at, static_cast<uint32_t>(piece), &split[m]);
            at += piece;
        }
        m += many.Finish(&split[m]);
        split.resize(m);
        ASSERT_EQ(HexUnits(split), HexUnits(whole)) << Hex(bytes);
        ASSERT_LE(whole.size(), bytes.size());
    }
}

// A text with no newline, the empty one included, gives 0; mixed texts resolve as the rows show,
// for example one LF and one CR LF give Unix in either order.
TEST(Newlines, DetectionOfMethodZero) {
    const struct {
        std::wstring text;
        uint8_t code;
    } rows[] = {
        {L"a\nb\r\nc", nlUnix},
        {L"a\rb\r\n", nlMac},
        {L"a\r\nb\rc", nlWindows},
        {L"abc\r", nlMac},
        {L"a\r\n\n", nlUnix},
        {L"abc", 0},
        {L"", 0},
        {L"\n", nlUnix},
        {L"\r\n", nlWindows},
    };
    for (const auto& r : rows)
        EXPECT_EQ(DetectNewline(r.text.data(), static_cast<uint32_t>(r.text.size())), r.code)
            << HexUnits(r.text);
}

// The defaults ask for Mac with a trailing newline: a text without newlines reports nlMac and gets
// a final newline added, and its final flag is false because there was none.
TEST(Newlines, ConversionByMethodAndTrailingMethod) {
    SFormatDefaults defaults;
    defaults.newline = nlMac;
    defaults.trailingNewline = true;
    const struct {
        std::wstring text;
        uint8_t method, trailing;
        std::wstring result;
        uint8_t code;
        bool final;
    } rows[] = {
        {L"a\r\nb\r\n", 0, 0, L"a\nb\n", nlWindows, true},
        {L"abc", 0, 0, L"abc\n", nlMac, false},
        {L"", 0, 0, L"", nlMac, true},
        {L"", 0, 1, L"\n", nlMac, false},
        {L"abc\r", 0, 0, L"abc\n", nlMac, true},
        {L"a\nb\r\nc", 0, 0, L"a\nb\nc\n", nlUnix, false},
        {L"a\rb\r\n", 0, 0, L"a\nb\n", nlMac, true},
        {L"a\r\n\r\n", 0, 1, L"a\n\n\n", nlWindows, false},
        {L"a\r\nb\n", 1, 0, L"a\r\nb\n", nlWindows, true},
        {L"a\rb\n", 1, 0, L"a\rb\n", nlUnix, true},
        {L"a\r\nb\n", 2, 0, L"a\r\nb\n", nlUnix, true},
        {L"a\r\nb\nc\r", 3, 0, L"a\nb\rc\r\n", nlWindows, false},
        {L"a\rb\nc\r", 4, 0, L"a\nb\rc\n", nlMac, true},
    };
    for (const auto& r : rows) {
        // The '#' past the end gives room for the one unit a trailing newline adds, as when abc
        // becomes abc followed by LF; count goes in and comes out changed.
        std::wstring t = r.text + L'#';
        uint32_t count = static_cast<uint32_t>(r.text.size());
        SNewlineResult got = ConvertNewlines(&t[0], count, r.trailing, r.method, defaults);
        t.resize(count);
        EXPECT_EQ(HexUnits(t), HexUnits(r.result))
            << HexUnits(r.text) << " method " << int(r.method);
        EXPECT_EQ(got.newline, r.code) << HexUnits(r.text);
        EXPECT_EQ(got.finalNewline, r.final) << HexUnits(r.text);
    }
    std::wstring t = L"x\n";
    uint32_t count = 2;
    // Method 5 lies outside the methods the rows use and must throw fw::Exception.
    EXPECT_THROW(ConvertNewlines(&t[0], count, 0, 5, defaults), fw::Exception);
}

// Method 1 removes each invalid unit and method 2 replaces it with '?'; the CR LF row gives LF
// under removal but '?' then LF under replacement, so CR itself is invalid. changed must be true
// exactly when the result differs.
TEST(InvalidCharacters, RemoveAndReplace) {
    const struct {
        std::wstring text;
        std::wstring removed, replaced;
    } rows[] = {
        {L"a\tb\n", L"a\tb\n", L"a\tb\n"},
        {Units({'a', 0, 'b', '\r', '\n'}), L"ab\n", L"a?b?\n"},
        {Units({0x81, 0x9F, 0xFEFF, 0x1B, 0x0C, 'x'}), L"x", L"?????x"},
        {Units({0x0378, 0xFFFE, 0xFFFF, 'y'}), L"y", L"???y"},
        {Units({0xD83D, 0xDE00, 0}), Units({0xD83D, 0xDE00}), Units({0xD83D, 0xDE00, '?'})},
    };
    CFakeClassifier classifier;
    for (const auto& r : rows) {
        for (int method : {1, 2}) {
            std::wstring t = r.text;
            uint32_t count = static_cast<uint32_t>(t.size());
            bool changed = InvalidCharacters::Apply(&t[0], count, method, classifier);
            t.resize(count);
            const std::wstring& want = method == 1 ? r.removed : r.replaced;
            EXPECT_EQ(HexUnits(t), HexUnits(want)) << HexUnits(r.text) << " method " << method;
            EXPECT_EQ(changed, want != r.text);
        }
    }
}

// A classifier that calls surrogate units invalid: Remove takes a pair whole,
// also when the pair is cut by a slice end.
class CSurrogatesInvalid : public ICharClassifier {
public:
    // The single unit reported invalid (type 0); every other unit gets kDefined.
    wchar_t invalid;
    explicit CSurrogatesInvalid(wchar_t invalid) : invalid(invalid) {}
    void Classify(const wchar_t* units, int count, uint16_t* types) override {
        for (int i = 0; i < count; i++)
            types[i] = units[i] == invalid ? 0 : kDefined;
    }
};

// The pair is placed at the start, ending at the slice end, straddling it and just after it, with
// either half marked invalid; removal must drop both units, leaving slice + 8 'a's, and
// replacement must leave the text as it was.
TEST(InvalidCharacters, RemoveTakesSurrogatePairsWholeAcrossSlices) {
    const int slice = InvalidCharacters::kSlice;
    for (wchar_t half : {wchar_t(0xD83D), wchar_t(0xDE00)}) {
        for (int at : {0, slice - 2, slice - 1, slice}) {
            std::wstring t(static_cast<size_t>(slice + 10), L'a');
            t[at] = 0xD83D;
            t[at + 1] = 0xDE00;
            CSurrogatesInvalid classifier(half);
            uint32_t count = static_cast<uint32_t>(t.size());
            EXPECT_TRUE(InvalidCharacters::Apply(&t[0], count, 1, classifier));
            t.resize(count);
            EXPECT_EQ(t, std::wstring(static_cast<size_t>(slice + 8), L'a')) << at;
            // Replace keeps surrogate units.
            std::wstring r(static_cast<size_t>(slice + 10), L'a');
            r[at] = 0xD83D;
            r[at + 1] = 0xDE00;
            std::wstring before = r;
            count = static_cast<uint32_t>(r.size());
            InvalidCharacters::Apply(&r[0], count, 2, classifier);
            EXPECT_EQ(r, before);
        }
    }
}

// With method 0 and mayAsk, Filter asks once and takes the answer as the method: 1 removes, 2
// replaces, and 0 refuses and leaves the text untouched. Without mayAsk it removes without asking
// and keeps method 0, and a method already set is applied without asking.
TEST(InvalidCharacters, TheChoiceAndTheQuestion) {
    const struct {
        uint8_t method;
        bool mayAsk;
        int answer;
        bool proceeds;
        std::wstring result;
        uint8_t methodAfter;
        int asked;
    } rows[] = {
        {0, true, 1, true, L"ab\n", 1, 1},
        {0, true, 2, true, L"a?b\n", 2, 1},
        {0, true, 0, false, Units({'a', 0, 'b', '\n'}), 0, 1},
        {0, false, 2, true, L"ab\n", 0, 0},
        {1, true, 2, true, L"ab\n", 1, 0},
        {2, true, 1, true, L"a?b\n", 2, 0},
    };
    for (const auto& r : rows) {
        CFakeClassifier classifier;
        CAnswer answer(r.answer);
        std::wstring t = Units({'a', 0, 'b', '\n'});
        uint32_t count = 4;
        uint8_t method = r.method;
        bool changed = false;
        bool proceeds =
            InvalidCharacters::Filter(r.mayAsk, &t[0], count, method, changed, classifier, &answer);
        t.resize(count);
        EXPECT_EQ(proceeds, r.proceeds);
        EXPECT_EQ(HexUnits(t), HexUnits(r.result));
        EXPECT_EQ(method, r.methodAfter);
        EXPECT_EQ(answer.asked, r.asked);
        EXPECT_EQ(changed, proceeds);
    }
    // A clean text asks nothing and changes nothing.
    CFakeClassifier classifier;
    CAnswer answer(1);
    std::wstring t = L"clean\n";
    uint32_t count = 6;
    uint8_t method = 0;
    // changed starts true to show that Filter clears it for a clean text.
    bool changed = true;
    EXPECT_TRUE(
        InvalidCharacters::Filter(true, &t[0], count, method, changed, classifier, &answer));
    EXPECT_FALSE(changed);
    EXPECT_EQ(answer.asked, 0);
}

// One invalid unit at the end of 100000: every classifier call must see at most kSlice units, with
// exactly four calls in all and the largest call a full slice.
TEST(InvalidCharacters, ClassifiesInSlices) {
    CFakeClassifier classifier;
    std::wstring t(100000, L'x');
    t[99999] = 0;
    uint32_t count = 100000;
    InvalidCharacters::Apply(&t[0], count, 1, classifier);
    EXPECT_EQ(count, 99999u);
    EXPECT_EQ(classifier.largest, InvalidCharacters::kSlice);
    EXPECT_EQ(classifier.calls, 4);
}

// Holds must be true exactly when every unit round-trips through the table; a lone surrogate such
// as 0xD800 is not held. The loop checks this for all 65536 single units.
TEST(Cp1252, HoldsTellsWhetherATextSurvivesTheCodePage) {
    struct SCase {
        const wchar_t* Text;
        bool Held;
    } cases[] = {
        {L"", true},
        {L"plain ASCII? yes\n", true},
        {L"caf\u00E9 \u20AC \u0178 \u009D", true},
        {L"\u03A9", false},
        {L"ab\u20AC\u0100", false},
        {L"\U0001F600", false},
        {L"\xD800", false},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(c.Held, Cp1252::Holds(c.Text, std::wcslen(c.Text)))
            << testing::PrintToString(std::wstring(c.Text));
    // Every unit agrees with the encoder: held exactly when it round-trips.
    for (uint32_t c = 0; c < 0x10000; ++c) {
        const wchar_t unit = static_cast<wchar_t>(c);
        // FromCodePoint gives '?' for units outside the table, and '?' decodes to itself, so a
        // unit round-trips only if it is in the table.
        const bool roundTrips = Cp1252::kToUnicode[Cp1252::FromCodePoint(c)] == c;
        ASSERT_EQ(roundTrips, Cp1252::Holds(&unit, 1)) << std::hex << c;
    }
}

// Compares the table byte by byte with the system's own 1252 conversion, then checks that every
// BMP unit outside the table, surrogates aside, and a sample of supplementary code points taken
// every 0x1111 become '?'.
TEST(Cp1252, OurTableIsTheSystemsAndEverythingElseIsOneQuestionMark) {
    for (int b = 0; b < 256; b++) {
        char byte = static_cast<char>(b);
        wchar_t unit = 0;
        ASSERT_EQ(MultiByteToWideChar(1252, 0, &byte, 1, &unit, 1), 1);
        EXPECT_EQ(Cp1252::kToUnicode[b], unit) << b;
    }
    bool inTable[0x10000] = {};
    for (int b = 0; b < 256; b++)
        inTable[Cp1252::kToUnicode[b]] = true;
    for (uint32_t c = 0; c < 0x10000; c++) {
        if (!inTable[c] && (c < 0xD800 || c > 0xDFFF)) {
            ASSERT_EQ(Cp1252::FromCodePoint(c), '?') << std::hex << c;
        }
    }
    for (uint32_t c = 0x10000; c <= 0x10FFFF; c += 0x1111)
        ASSERT_EQ(Cp1252::FromCodePoint(c), '?') << std::hex << c;
}

TEST(InvalidCharacters, TheSystemsClassification) {
    // Characters whose class is the same on every system.
    const struct {
        wchar_t unit;
        bool invalid;
    } rows[] = {{L'A', false}, {L'\t', false}, {L'\n', false},
                {L'\r', true}, {0, true},      {0x81, true}};
    CSystemCharClassifier classifier;
    for (const auto& r : rows) {
        wchar_t text[2] = {r.unit, L'x'};
        // Each unit is followed by 'x', so Contains sees two units and the result depends on the
        // first alone.
        EXPECT_EQ(InvalidCharacters::Contains(text, 2, classifier), r.invalid) << int(r.unit);
    }
}

// One NUL goes just before, at and just after the slice boundary of a two-slice text; Contains
// must find it, replacement must put '?' at its position, and removal must leave slice * 2 - 1
// 'a's.
TEST(InvalidCharacters, AtTheSliceBoundary) {
    const int slice = InvalidCharacters::kSlice;
    for (int at : {slice - 1, slice, slice + 1}) {
        CFakeClassifier classifier;
        std::wstring t(static_cast<size_t>(slice * 2), L'a');
        t[at] = 0;
        EXPECT_TRUE(
            InvalidCharacters::Contains(t.data(), static_cast<uint32_t>(t.size()), classifier));
        std::wstring replaced = t;
        uint32_t count = static_cast<uint32_t>(t.size());
        InvalidCharacters::Apply(&replaced[0], count, 2, classifier);
        EXPECT_EQ(replaced[at], L'?') << at;
        count = static_cast<uint32_t>(t.size());
        InvalidCharacters::Apply(&t[0], count, 1, classifier);
        EXPECT_EQ(count, static_cast<uint32_t>(slice * 2 - 1)) << at;
        EXPECT_EQ(t.substr(0, count), std::wstring(count, L'a'));
    }
}
