// The fast scans of loading against the plain ones and against the models
// they replace: code page 1252 decoding, newline detection with conversion,
// and the plain-ASCII shortcut of the invalid-character check.
#include "app/textfile/Cp1252.h"
#include "app/textfile/LoadScan.h"
#include "app/textfile/NewlineConversion.h"
#include "app/textfile/tests/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace tftest;

namespace {

// The conversion as two passes: detection, then CR LF and lone CR to LF
// when anything was detected.
uint8_t ModelDetectAndConvert(std::wstring& text) {
    uint8_t found = DetectNewline(text.data(), static_cast<uint32_t>(text.size()));
    if (found == 0)
        return 0;
    std::wstring out;
    for (size_t r = 0; r < text.size(); r++) {
        if (text[r] == L'\r') {
            if (r + 1 < text.size() && text[r + 1] == L'\n')
                r++;
            out += L'\n';
        } else {
            out += text[r];
        }
    }
    text = out;
    return found;
}

bool ModelAllPlainAscii(const std::wstring& text) {
    for (wchar_t u : text)
        if (!((u >= 0x20 && u <= 0x7E) || u == L'\t' || u == L'\n'))
            return false;
    return true;
}

// Each scan on a copy of text placed `offset` units into a buffer, so that
// vectors start at every alignment; the units behind the text must stay.
struct SScanned {
    uint8_t newline;
    std::wstring converted;
};
SScanned Convert(uint8_t (*scan)(wchar_t*, uint32_t&), const std::wstring& text, size_t offset) {
    std::wstring buffer(offset, L'#');
    buffer += text;
    buffer += L"GUARD";
    uint32_t count = static_cast<uint32_t>(text.size());
    SScanned s;
    s.newline = scan(&buffer[offset], count);
    EXPECT_EQ(buffer.substr(offset + text.size()), L"GUARD");
    s.converted = buffer.substr(offset, count);
    return s;
}

// The fake classifier, with or without the plain-ASCII shortcut.
class CShortcutClassifier : public CFakeClassifier {
public:
    explicit CShortcutClassifier(bool shortcut) : shortcut(shortcut) {}
    bool PlainAsciiIsValid() const override { return shortcut; }
    bool shortcut;
};

} // namespace

TEST(LoadScan, NewlinesAtEveryPlaceOfAVector) {
    // A CR LF pair, a lone CR and a lone LF at each position around the
    // eight-unit vectors, the pair cut by a vector's end included.
    for (const wchar_t* mark : {L"\r\n", L"\r", L"\n", L"\r\r\n", L"\n\r"}) {
        for (size_t at = 0; at <= 24; at++) {
            std::wstring text(24, L'x');
            text.insert(at, mark);
            for (size_t cut : {text.size(), at + 1}) {
                std::wstring t = text.substr(0, cut);
                std::wstring want = t;
                uint8_t code = ModelDetectAndConvert(want);
                SScanned fast = Convert(LoadScan::DetectAndConvert, t, at % 8);
                SScanned plain = Convert(LoadScan::DetectAndConvertPlain, t, 0);
                EXPECT_EQ(fast.newline, code) << HexUnits(t);
                EXPECT_EQ(HexUnits(fast.converted), HexUnits(want)) << HexUnits(t);
                EXPECT_EQ(plain.newline, code) << HexUnits(t);
                EXPECT_EQ(HexUnits(plain.converted), HexUnits(want)) << HexUnits(t);
            }
        }
    }
}

TEST(LoadScan, RandomTextsGiveWhatThePlainScansAndTheModelGive) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Newlines of every kind, the edges of the plain range and of the signed
    // compare behind it, NUL, surrogate halves, undefined units.
    const wchar_t alphabet[] = {L'a',   L' ',   L'~',   L'\r',  L'\n',  L'\t',  0,      0x1F,
                                0x7F,   0x80,   0xE9,   0x20AC, 0xD83D, 0xDE00, 0xFFFF, 0x8020,
                                0x807E, 0x7FFF, 0x8000, 0xFEFF, 0x0378, L'\r',  L'\n',  L'x'};
    for (int round = 0; round < 4000; round++) {
        size_t length = random() % (round % 10 == 0 ? 600 : 40);
        // Mostly one kind of newline with rare others, or all mixed.
        int mix = static_cast<int>(random() % 3);
        std::wstring text;
        for (size_t i = 0; i < length; i++) {
            uint32_t r = random() % 100;
            if (mix == 0 && r < 10)
                text += L"\r\n";
            else if (mix == 1 && r < 10)
                text += L'\r';
            else if (r < 70)
                text += static_cast<wchar_t>(L'a' + random() % 26);
            else
                text += alphabet[random() % (sizeof alphabet / sizeof alphabet[0])];
        }
        size_t offset = random() % 8;
        std::wstring want = text;
        uint8_t code = ModelDetectAndConvert(want);
        SScanned fast = Convert(LoadScan::DetectAndConvert, text, offset);
        SScanned plain = Convert(LoadScan::DetectAndConvertPlain, text, offset);
        ASSERT_EQ(fast.newline, code) << HexUnits(text);
        ASSERT_EQ(HexUnits(fast.converted), HexUnits(want)) << HexUnits(text);
        ASSERT_EQ(plain.newline, code) << HexUnits(text);
        ASSERT_EQ(plain.converted, want) << HexUnits(text);

        bool plainAscii = ModelAllPlainAscii(text);
        std::wstring placed = std::wstring(offset, L'\x01') + text + L'\x01';
        const wchar_t* at = placed.data() + offset;
        uint32_t count = static_cast<uint32_t>(text.size());
        ASSERT_EQ(LoadScan::AllPlainAscii(at, count), plainAscii) << HexUnits(text);
        ASSERT_EQ(LoadScan::AllPlainAsciiPlain(at, count), plainAscii) << HexUnits(text);
    }
}

TEST(LoadScan, TheShortcutFindsWhatFullClassificationFinds) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const int slice = InvalidCharacters::kSlice;
    for (int round = 0; round < 40; round++) {
        // Plain text over three slices with up to two other units placed
        // anywhere, the slice ends included.
        std::wstring text(static_cast<size_t>(3 * slice + random() % 50), L'a');
        for (size_t i = 0; i < text.size(); i += 1 + random() % 60)
            text[i] = static_cast<wchar_t>(random() % 3 == 0 ? L'\n' : L'\x20' + random() % 95);
        const wchar_t others[] = {0, L'\r', 0x7F, 0x9F, 0xE9, 0xFFFF, 0x0378, 0x1F};
        int placed = static_cast<int>(random() % 3);
        for (int k = 0; k < placed; k++) {
            size_t at = random() % 2
                            ? random() % text.size()
                            : static_cast<size_t>(slice * (1 + random() % 2)) - random() % 2;
            text[at] = others[random() % (sizeof others / sizeof others[0])];
        }
        CShortcutClassifier full(false), shortcut(true);
        uint32_t count = static_cast<uint32_t>(text.size());
        bool want = InvalidCharacters::Contains(text.data(), count, full);
        ASSERT_EQ(InvalidCharacters::Contains(text.data(), count, shortcut), want)
            << "round " << round;
        if (placed == 0) {
            EXPECT_EQ(shortcut.calls, 0) << "a plain text was classified";
        }
    }
}

TEST(LoadScan, TheSystemGivesThePlainRangeAsValid) {
    // The shortcut rests on this: U+0020 to U+007E are defined and no
    // control characters; TAB and LF are accepted whatever their class.
    CSystemCharClassifier classifier;
    ASSERT_TRUE(classifier.PlainAsciiIsValid());
    std::wstring text;
    for (wchar_t u = 0x20; u <= 0x7E; u++)
        text += u;
    std::vector<uint16_t> types(text.size());
    classifier.Classify(text.data(), static_cast<int>(text.size()), types.data());
    for (size_t i = 0; i < text.size(); i++) {
        EXPECT_TRUE(types[i] & ICharClassifier::kDefined) << std::hex << int(text[i]);
        EXPECT_FALSE(types[i] & ICharClassifier::kControl) << std::hex << int(text[i]);
    }
}

TEST(LoadScan, Cp1252DecodingGivesTheTablesUnits) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 2000; round++) {
        // ASCII with now and then a byte of the upper half, at every place of
        // the sixteen-byte vectors.
        std::string bytes(random() % 100, '\0');
        int upper = static_cast<int>(random() % 40);
        for (char& b : bytes)
            b = static_cast<char>(static_cast<int>(random() % 100) < upper ? 0x80 + random() % 128
                                                                           : random() % 128);
        size_t offset = random() % 16;
        std::string placed = std::string(offset, 'x') + bytes;
        std::wstring out(offset + bytes.size() + 1, L'#');
        LoadScan::DecodeCp1252(reinterpret_cast<const uint8_t*>(placed.data()) + offset,
                               static_cast<uint32_t>(bytes.size()), &out[offset]);
        std::wstring want(offset, L'#');
        for (char b : bytes)
            want += static_cast<wchar_t>(Cp1252::kToUnicode[static_cast<uint8_t>(b)]);
        want += L'#';
        ASSERT_EQ(HexUnits(out), HexUnits(want)) << Hex(bytes);
        std::wstring plain(bytes.size(), L'#');
        LoadScan::DecodeCp1252Plain(reinterpret_cast<const uint8_t*>(bytes.data()),
                                    static_cast<uint32_t>(bytes.size()), &plain[0]);
        ASSERT_EQ(plain, want.substr(offset, bytes.size())) << Hex(bytes);
    }
}
