// Saving and loading again gives the text back: every encoding, newline
// kind and final-newline setting, with the formats' own exceptions as rows.
#include "app/textfile/tests/TextFileTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace tftest;

namespace {

// What a load returns for a saved text: units, encoding, newline kind and whether the file ended
// with a newline.
struct SExpect {
    std::wstring text;
    uint8_t encoding, newline;
    bool final;
};

// What loading (all options 0) gives for a text the encoding can hold.
SExpect Expected(const std::wstring& text, uint8_t encoding, uint8_t newline, bool final,
                 const SFormatDefaults& defaults) {
    SExpect e{text, encoding, newline, final};
    size_t lines = 0;
    for (wchar_t c : text)
        lines += c == L'\n';
    // "\n" without its final newline is saved as nothing but a possible mark, so it is expected
    // back exactly as an empty text.
    if (text == L"\n" && !final) {
        // One empty line without its newline: the file holds no text at all.
        e.text.clear();
        return Expected(L"", encoding, newline, final, defaults);
    }
    // The encoding falls back only for ANSI: a Unicode encoding writes a mark even for an empty
    // text, and the mark is read back. The rows L"" in ceUtf8 and in ceAnsi show both cases.
    if (text.empty()) {
        e.final = defaults.trailingNewline;
        e.newline = defaults.newline;
        if (encoding == ceAnsi)
            e.encoding = defaults.encoding;
    } else if (!final && lines == 1) {
        e.newline = defaults.newline; // no newline written at all
    }
    // For example, "a\n\n" saved without a final newline gives the bytes "a" plus one newline,
    // which read back as "a\n" with finalNewline true.
    if (!final && text.size() >= 2 && text[text.size() - 2] == L'\n') {
        // An empty last line without the final newline reads back as the
        // final newline of the line before.
        e.text.pop_back();
        e.final = true;
    }
    return e;
}

} // namespace

// The defaults differ from every row's own settings, so each expected value shows whether it came
// from the file or from the defaults.
TEST(RoundTrip, TheFormatsOwnExceptions) {
    SFormatDefaults defaults;
    defaults.encoding = ceUtf16BE;
    defaults.newline = nlMac;
    defaults.trailingNewline = true;
    const struct {
        std::wstring text;
        uint8_t encoding, newline;
        bool final;
        SExpect back;
    } rows[] = {
        {L"a\n\n", ceUtf8, nlWindows, false, {L"a\n", ceUtf8, nlWindows, true}},
        {L"abc\n", ceUtf8, nlWindows, false, {L"abc\n", ceUtf8, nlMac, false}},
        {L"", ceUtf8, nlWindows, false, {L"", ceUtf8, nlMac, true}},
        {L"", ceAnsi, nlUnix, false, {L"", ceUtf16BE, nlMac, true}},
        // An ANSI text that begins with what reads as a mark comes back as
        // the Unicode form that the mark names.
        {Units({0xFF, 0xFE, 'x', '\n'}),
         ceAnsi,
         nlUnix,
         true,
         {Units({0x0A78, '\n'}), ceUtf16LE, nlMac, false}},
        {Units({0xFE, 0xFF, 'x', 'y', '\n', '\n'}),
         ceAnsi,
         nlUnix,
         true,
         {Units({0x7879, 0x0A0A, '\n'}), ceUtf16BE, nlMac, false}},
        {Units({0xEF, 0xBB, 0xBF, 'x', '\n'}),
         ceAnsi,
         nlUnix,
         true,
         {L"x\n", ceUtf8, nlUnix, true}},
    };
    for (const auto& r : rows) {
        std::string bytes = Save(r.text, r.encoding, r.newline, r.final);
        SLoadOptions options;
        options.invalidCharacters = 1;
        SLoaded got = Load(bytes, options, defaults);
        EXPECT_EQ(HexUnits(got.text), HexUnits(r.back.text)) << HexUnits(r.text);
        EXPECT_EQ(got.result.encoding, r.back.encoding) << HexUnits(r.text);
        EXPECT_EQ(got.result.newline, r.back.newline) << HexUnits(r.text);
        EXPECT_EQ(got.result.finalNewline, r.back.final) << HexUnits(r.text);
    }
}

TEST(RoundTrip, RandomTextsInEveryFormat) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const wchar_t unicode[] = {L'a', L'Z', L'7', L' ', L'\t', 0xE9, 0x4E00, 0x3B1, 0x20AC, 0xFB01};
    const wchar_t ansi[] = {L'a',   L'Z',   L'7',   L' ', L'\t', 0xE9,
                            0x20AC, 0x2122, 0x0178, 0xFF, 0xA0};
    for (int round = 0; round < 240; round++) {
        // Encoding, newline kind and final newline follow the round number, so the 240 rounds
        // cover each of the 24 combinations 10 times.
        uint8_t encoding = static_cast<uint8_t>(1 + round % 4);
        uint8_t newline = static_cast<uint8_t>(1 + round / 4 % 3);
        bool final = round / 12 % 2;
        bool big = random() % 12 == 0;
        std::wstring text;
        // One round in eight has no lines, so the empty-text path of Expected is taken.
        int lines = random() % 8 == 0 ? 0 : 1 + random() % (big ? 40 : 12);
        for (int l = 0; l < lines; l++) {
            if (random() % 4 == 0) {
                text += std::wstring(1 + random() % 3, L'\n'); // runs of empty lines
                continue;
            }
            size_t length = big && random() % 3 == 0 ? 100000 + random() % 30000 : random() % 30;
            std::wstring line;
            for (size_t i = 0; i < length; i++) {
                if (encoding != ceAnsi && random() % 10 == 0) {
                    // A code point from 0x10000 to 0x10FFFF is split into a valid pair. For
                    // example, 0x1F600 gives 0xD800 | 0x3D = 0xD83D and 0xDC00 | 0x200 = 0xDE00.
                    uint32_t c = 0x10000 + random() % 0x100000;
                    line += static_cast<wchar_t>(0xD800 | ((c - 0x10000) >> 10));
                    line += static_cast<wchar_t>(0xDC00 | (c & 0x3FF));
                } else {
                    line += encoding == ceAnsi
                                ? ansi[random() % (sizeof ansi / sizeof ansi[0])]
                                : unicode[random() % (sizeof unicode / sizeof unicode[0])];
                }
            }
            while (!line.empty() && line.back() == L' ')
                line.pop_back();
            text += line + L'\n';
        }
        // An ANSI text must not begin with what reads as a mark.
        if (encoding == ceAnsi && !text.empty() &&
            (text[0] == 0xFF || text[0] == 0xFE || text[0] == 0xEF))
            text[0] = L'x';
        SFormatDefaults defaults;
        defaults.encoding = static_cast<uint8_t>(1 + random() % 4);
        defaults.newline = static_cast<uint8_t>(1 + random() % 3);
        defaults.trailingNewline = random() % 2;
        std::string bytes =
            Save(text, encoding, newline, final, {static_cast<uint32_t>(1 + random() % 70000)});
        // Blocks of 4 bytes up to about 2 MiB and reads up to 1 MiB, so large texts are split at
        // random places.
        SLoaded got = Load(bytes, SLoadOptions(), defaults, 4 + random() % (2 << 20),
                           1 + random() % (1 << 20));
        SExpect e = Expected(text, encoding, newline, final, defaults);
        // ASSERT_TRUE prints the unit counts instead of dumping texts of up to 130000 units.
        ASSERT_TRUE(got.text == e.text)
            << "round " << round << ": " << text.size() << " units, got " << got.text.size();
        ASSERT_EQ(got.result.encoding, e.encoding) << "round " << round;
        ASSERT_EQ(got.result.newline, e.newline) << "round " << round;
        ASSERT_EQ(got.result.finalNewline, e.final) << "round " << round;
        // The texts hold only units from their encoding's alphabet and whole surrogate pairs, so
        // no load may report a change.
        ASSERT_FALSE(got.result.changed) << "round " << round;
    }
}
