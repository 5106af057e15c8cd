// The saved format: marks, encodings, newlines, the final newline, and
// characters an encoding cannot hold.
#include "app/textfile/CTextFormatFilter.h"
#include "app/textfile/Cp1252.h"
#include "app/textfile/ShortCharEncoder.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

using namespace tftest;

TEST(CTextFormatFilter, Bytes) {
    const struct {
        std::wstring text;
        uint8_t encoding, newline;
        bool final;
        std::string bytes;
    } rows[] = {
        {L"a\n", ceUtf8, nlWindows, true, Bytes({0xEF, 0xBB, 0xBF, 'a', '\r', '\n'})},
        {L"a\n", ceUtf8, nlWindows, false, Bytes({0xEF, 0xBB, 0xBF, 'a'})},
        {L"a\n\n", ceAnsi, nlWindows, false, "a\r\n"},
        {L"a\n\n", ceUtf16LE, nlUnix, false, Bytes({0xFF, 0xFE, 'a', 0, '\n', 0})},
        {L"", ceUtf16BE, nlUnix, true, Bytes({0xFE, 0xFF})},
        {L"", ceUtf16LE, nlWindows, false, Bytes({0xFF, 0xFE})},
        {L"", ceUtf8, nlMac, true, Bytes({0xEF, 0xBB, 0xBF})},
        {L"", ceAnsi, nlUnix, true, ""},
        {Units({0xD83D, 0xDE00, '\n'}), ceUtf8, nlUnix, false,
         Bytes({0xEF, 0xBB, 0xBF, 0xF0, 0x9F, 0x98, 0x80})},
        {Units({0xD83D, 0xDE00, '\n'}), ceUtf16LE, nlUnix, true,
         Bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE, '\n', 0})},
        {Units({0xD83D, 0xDE00, '\n'}), ceUtf16BE, nlMac, true,
         Bytes({0xFE, 0xFF, 0xD8, 0x3D, 0xDE, 0x00, 0, '\r'})},
        {Units({0x8000, '\n'}), ceUtf8, nlUnix, false, Bytes({0xEF, 0xBB, 0xBF, 0xE8, 0x80, 0x80})},
        {Units({0x20AC, 0x0100, 0x221E, 0xD83D, 0xDE00, 0x81, '\n'}), ceAnsi, nlUnix, true,
         Bytes({0x80, '?', '?', '?', 0x81, '\n'})},
        {L"a\r\n", ceAnsi, nlWindows, true, "a\r\r\n"},
        {L"x\n\n\n", ceAnsi, nlMac, false, "x\r\r"},
        {L"x\n\n\n", ceUtf16LE, nlUnix, true,
         Bytes({0xFF, 0xFE, 'x', 0, '\n', 0, '\n', 0, '\n', 0})},
    };
    for (const auto& r : rows) {
        std::string got = Save(r.text, r.encoding, r.newline, r.final);
        EXPECT_EQ(Hex(got), Hex(r.bytes)) << HexUnits(r.text) << " enc " << int(r.encoding)
                                          << " nl " << int(r.newline) << " final " << r.final;
        // Blocks of one and two units give the same bytes.
        for (uint32_t b : {1u, 2u, 3u})
            EXPECT_EQ(Hex(Save(r.text, r.encoding, r.newline, r.final, {b})), Hex(r.bytes));
    }
}

TEST(CTextFormatFilter, ALoneSurrogateFailsOnEveryPath) {
    const std::wstring texts[] = {Units({'a', 0xD800, '\n'}), Units({'a', 0xDC00, '\n'}),
                                  Units({0xDE00, 0xD83D, '\n'}), Units({'a', 0xD83D})};
    for (uint8_t encoding = ceAnsi; encoding <= ceUtf8; encoding++) {
        for (uint8_t newline = nlUnix; newline <= nlMac; newline++) {
            for (const std::wstring& t : texts) {
                for (uint32_t block : {0u, 1u, 2u}) {
                    EXPECT_THROW(Save(t, encoding, newline, true, {block}), fw::Exception)
                        << HexUnits(t) << " enc " << int(encoding) << " nl " << int(newline);
                }
            }
        }
    }
}

// Process called several times, as behind plug-in stages: the mark once, and
// held-back newlines and split pairs carried over.
TEST(CTextFormatFilter, SeveralCallsGiveTheBytesOfOne) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const wchar_t pool[] = {L'a', L'\n', L'\n', 0xE9, 0x20AC, 0xD83D /* pair */, L'\t', 0x4E00};
    for (int round = 0; round < 200; round++) {
        std::wstring text;
        int n = random() % 40;
        for (int i = 0; i < n; i++) {
            wchar_t c = pool[random() % (sizeof pool / sizeof pool[0])];
            text += c;
            if (c == 0xD83D)
                text += wchar_t(0xDE00);
        }
        text += L'\n';
        uint8_t encoding = static_cast<uint8_t>(1 + random() % 4);
        uint8_t newline = static_cast<uint8_t>(1 + random() % 3);
        bool final = random() % 2;
        std::string whole = Save(text, encoding, newline, final);
        CTextFormatFilter filter(encoding, newline, final);
        CMemorySink sink;
        for (size_t at = 0; at < text.size();) {
            size_t piece = std::min<size_t>(text.size() - at, 1 + random() % 4);
            CBlockSource source(text.substr(at, piece), {static_cast<uint32_t>(1 + random() % 3)});
            filter.Process(&source, &sink);
            at += piece;
        }
        filter.Finish();
        ASSERT_EQ(Hex(sink.out), Hex(whole)) << HexUnits(text);
    }
}

TEST(CTextFormatFilter, WritesWholeBlocksNotCharacters) {
    std::wstring text;
    for (int i = 0; i < 20000; i++)
        text += L"line é\n";
    for (uint8_t encoding = ceAnsi; encoding <= ceUtf8; encoding++) {
        CTextFormatFilter filter(encoding, nlWindows, true);
        CBlockSource source(text);
        CMemorySink sink;
        filter.Process(&source, &sink);
        EXPECT_LT(sink.writes, 20) << int(encoding);
    }
}

// Long plain runs are encoded in blocks of eight units at once where the
// processor allows; blocks of seven units never hold such a run, so the two
// must give the same bytes.
TEST(CTextFormatFilter, BlockEncodingMatchesUnitEncoding) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const wchar_t pool[] = {L'a', L'b', L' ', L'\n', 0xE9, 0x4E00, 0xD83D, 0x7F, 0x80, 0x20AC};
    for (int round = 0; round < 50; round++) {
        std::wstring text;
        while (text.size() < 5000) {
            // Mostly long ASCII runs, now and then something else.
            if (random() % 4) {
                text += std::wstring(1 + random() % 40, static_cast<wchar_t>('a' + random() % 26));
            } else {
                wchar_t c = pool[random() % (sizeof pool / sizeof pool[0])];
                text += c;
                if (c == 0xD83D)
                    text += wchar_t(0xDE00);
            }
        }
        text += L'\n';
        for (uint8_t encoding = ceAnsi; encoding <= ceUtf8; encoding++) {
            for (uint8_t newline = nlUnix; newline <= nlMac; newline++) {
                bool final = random() % 2;
                ASSERT_EQ(Save(text, encoding, newline, final),
                          Save(text, encoding, newline, final, {7}))
                    << "round " << round << " enc " << int(encoding) << " nl " << int(newline);
            }
        }
    }
}

namespace {

// The saved bytes worked out the plain way, one code point at a time, with
// code page 1252 from the decoding table: the model the filter's block
// encoding must match. Empty when the text holds a lone surrogate.
bool ModelSave(const std::wstring& text, uint8_t encoding, uint8_t newline, bool final,
               std::string& bytes) {
    static const char* const marks[] = {"", "", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
    bytes = marks[encoding];
    auto unit = [&](uint32_t u) {
        char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
        bytes += encoding == ceUtf16LE ? lo : hi;
        bytes += encoding == ceUtf16LE ? hi : lo;
    };
    auto put = [&](uint32_t c) {
        if (encoding == ceAnsi) {
            char b = '?';
            for (int i = 0; i < 256; i++)
                if (Cp1252::kToUnicode[i] == c)
                    b = static_cast<char>(i);
            bytes += b;
        } else if (encoding != ceUtf8) {
            if (c >= 0x10000) {
                unit(0xD800 + ((c - 0x10000) >> 10));
                unit(0xDC00 + (c & 0x3FF));
            } else {
                unit(c);
            }
        } else {
            int n = c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
            static const uint8_t lead[] = {0, 0, 0xC0, 0xE0, 0xF0};
            bytes += static_cast<char>(n == 1 ? c : lead[n] | c >> (6 * (n - 1)));
            for (int k = n - 2; k >= 0; k--)
                bytes += static_cast<char>(0x80 | (c >> (6 * k) & 0x3F));
        }
    };
    size_t end = text.size();
    if (!final && end > 0 && text[end - 1] == L'\n')
        end--;
    for (size_t i = 0; i < end; i++) {
        uint32_t u = text[i];
        if (u == L'\n') {
            if (newline != nlUnix)
                put(L'\r');
            if (newline != nlMac)
                put(L'\n');
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            put(0x10000 + ((u & 0x3FF) << 10 | (text[++i] & 0x3FF)));
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            return false;
        } else {
            put(u);
        }
    }
    return true;
}

// Pieces encoded on two threads as small as the test asks, for one scope.
struct SParallelPieces {
    explicit SParallelPieces(uint32_t units) { CTextFormatFilter::SetParallelMinimum(units); }
    ~SParallelPieces() {
        CTextFormatFilter::SetParallelMinimum(CTextFormatFilter::DefaultParallelMinimum());
    }
};

} // namespace

// The block encoding against the model, for every encoding and newline kind:
// texts of long plain runs (the block-wise path), characters of every UTF-8
// length, 1252's own letters and letters it lacks, runs of newlines, now and
// then a lone surrogate, cut into random blocks. Some texts are longer than
// the filter's output block. Each into a local buffer and into room of
// random sizes that the sink lends; every third round in pieces of a few
// hundred units at most, half of them encoded on the helper thread.
TEST(CTextFormatFilter, MatchesThePlainEncodingOfTheModel) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    const uint16_t pool[] = {
        '\n',  '\n',  '\t',  0x7F,   0x80,   0x81,   0xA0,   0xE9,  0xFF,
        0x100, 0x7FF, 0x800, 0x20AC, 0x2122, 0x4E00, 0xFFFD, 0xD83D /* pair */};
    for (int round = 0; round < 120; round++) {
        std::wstring text;
        size_t size = round % 20 == 0 ? 300000 + random() % 100000 : random() % 3000;
        bool lone = round % 5 == 4;
        while (text.size() < size) {
            if (random() % 3 == 0) {
                text += std::wstring(1 + random() % 70, static_cast<wchar_t>('a' + random() % 26));
                continue;
            }
            uint16_t u = pool[random() % (sizeof pool / sizeof pool[0])];
            text += static_cast<wchar_t>(u);
            if (u == 0xD83D)
                text += static_cast<wchar_t>(0xDE00 + random() % 0x200);
        }
        if (lone)
            text.insert(random() % (text.size() + 1), 1,
                        static_cast<wchar_t>(0xD800 + random() % 0x800));
        text += L'\n';
        std::vector<uint32_t> blocks;
        if (random() % 2)
            for (int k = 0; k < 5; k++)
                blocks.push_back(1 + random() % (random() % 2 ? 9 : 5000));
        // Small pieces for short texts, pieces of thousands for the long
        // ones: every pair is a hand-over to the helper.
        const uint32_t pieces = round % 3             ? 0
                                : text.size() < 10000 ? 8 + random() % 300
                                                      : 10000 + random() % 30000;
        std::unique_ptr<SParallelPieces> parallel(pieces ? new SParallelPieces(pieces) : nullptr);
        for (uint8_t encoding = ceAnsi; encoding <= ceUtf8; encoding++) {
            for (uint8_t newline = nlUnix; newline <= nlMac; newline++) {
                for (bool final : {false, true}) {
                    SCOPED_TRACE("round " + std::to_string(round) + " enc " +
                                 std::to_string(encoding) + " nl " + std::to_string(newline) +
                                 " final " + std::to_string(final) + " pieces " +
                                 std::to_string(pieces));
                    std::string expected;
                    if (!ModelSave(text, encoding, newline, final, expected)) {
                        ASSERT_THROW(Save(text, encoding, newline, final, blocks), fw::Exception);
                        continue;
                    }
                    // Into a local buffer, and into room the sink lends.
                    for (bool lent : {false, true}) {
                        std::string got = lent ? SaveLent(text, encoding, newline, final, blocks,
                                                          static_cast<uint32_t>(random()))
                                               : Save(text, encoding, newline, final, blocks);
                        ASSERT_EQ(got.size(), expected.size()) << "lent " << lent;
                        ASSERT_TRUE(got == expected)
                            << "lent " << lent << ", first difference at byte "
                            << std::mismatch(got.begin(), got.end(), expected.begin()).first -
                                   got.begin();
                    }
                }
            }
        }
    }
}

// The byte encodings take runs of one- and two-byte characters and newlines
// eight units at a time, and hand everything else back to the unit-at-a-time
// path in the middle of a block. Texts built from pieces that put each kind
// of unit at every position of an 8- and 16-unit block and of the source's
// blocks, with the vector path on and off, into a local buffer and into
// lent room, against the model.
TEST(CTextFormatFilter, ShortCharacterRunsMatchTheModel) {
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    // Each piece: a run of one kind of unit, from `low` up to `high`.
    const struct {
        uint16_t low, high;
    } kinds[] = {
        {'a', 'z'},       // ASCII
        {'\n', '\n'},     // newlines, in runs: CR LF CR LF
        {0x7F, 0x80},     // the edge of ASCII
        {0x80, 0x9F},     // 1252's own letters (two bytes in UTF-8)
        {0xA0, 0xFF},     // Latin-1: one byte in 1252, two in UTF-8
        {0x100, 0x7FF},   // two bytes in UTF-8, "?" in 1252
        {0x7FF, 0x800},   // the edge of two bytes
        {0x800, 0xD7FF},  // three bytes
        {0xE000, 0xFFFF}, // three bytes above the surrogates
        {0xD800, 0xDBFF}, // a surrogate pair (its low half added)
    };
    const int kindCount = sizeof kinds / sizeof kinds[0];
    for (int round = 0; round < 300; round++) {
        std::wstring text;
        size_t size = round % 50 == 0 ? 270000 + random() % 20000 : random() % 600;
        // Most rounds mix two or three kinds only, so that long runs of one
        // kind meet another at every offset.
        int mix[3] = {static_cast<int>(random() % kindCount),
                      static_cast<int>(random() % kindCount),
                      static_cast<int>(random() % kindCount)};
        while (text.size() < size) {
            const auto& k = kinds[round % 3 == 0 ? random() % kindCount : mix[random() % 3]];
            size_t run = 1 + random() % (random() % 4 == 0 ? 40 : 9);
            for (size_t r = 0; r < run; r++) {
                wchar_t u = static_cast<wchar_t>(k.low + random() % (k.high - k.low + 1));
                text += u;
                if (u >= 0xD800 && u <= 0xDBFF)
                    text += static_cast<wchar_t>(0xDC00 + random() % 0x400);
            }
        }
        if (round % 7 == 6)
            text.insert(random() % (text.size() + 1), 1,
                        static_cast<wchar_t>(0xD800 + random() % 0x800));
        text += L'\n';
        std::vector<uint32_t> blocks;
        if (round % 2)
            for (int k = 0; k < 4; k++)
                blocks.push_back(
                    static_cast<uint32_t>(std::vector<int>{7, 8, 9, 15, 16, 17, 33}[random() % 7] +
                                          (random() % 3 == 0 ? random() % 3000 : 0)));
        for (uint8_t encoding : {ceAnsi, ceUtf8}) {
            for (uint8_t newline = nlUnix; newline <= nlMac; newline++) {
                bool final = random() % 2;
                SCOPED_TRACE("round " + std::to_string(round) + " enc " + std::to_string(encoding) +
                             " nl " + std::to_string(newline) + " final " + std::to_string(final));
                std::string expected;
                bool valid = ModelSave(text, encoding, newline, final, expected);
                for (bool vector : {true, false}) {
                    ShortCharEncoder::SetEnabled(vector);
                    std::string got;
                    bool threw = false;
                    try {
                        // Every other round into room the sink lends.
                        got = round / 2 % 2 ? SaveLent(text, encoding, newline, final, blocks,
                                                       static_cast<uint32_t>(random()))
                                            : Save(text, encoding, newline, final, blocks);
                    } catch (const fw::Exception&) {
                        threw = true;
                    }
                    ShortCharEncoder::SetEnabled(true);
                    ASSERT_EQ(threw, !valid) << "vector " << vector;
                    if (!valid)
                        continue;
                    ASSERT_EQ(got.size(), expected.size()) << "vector " << vector;
                    ASSERT_TRUE(got == expected)
                        << "vector " << vector << ", first difference at byte "
                        << std::mismatch(got.begin(), got.end(), expected.begin()).first -
                               got.begin();
                }
            }
        }
    }
}

// Two threads encode a block in pairs of pieces; a piece must never end
// between the halves of a surrogate pair, and a lone half must fail the save
// whichever thread meets it. With the smallest pieces allowed, the text of
// about 75 units goes into a local buffer as one pair cut near its middle
// (lent room of random sizes cuts it elsewhere too); each case puts its
// surrogates at every offset around that cut and around the pair's end.
TEST(CTextFormatFilter, PiecesOnTwoThreadsKeepPairsWhole) {
    SParallelPieces parallel(8);
    const struct {
        std::vector<uint16_t> units;
    } cases[] = {
        {{0xD83D, 0xDE00}}, // a pair
        {{0xD83D, 0xDE00, 0xD83D, 0xDE01}},
        {{0xD83D}},                 // a lone high half
        {{0xDE00}},                 // a lone low half
        {{0xD83D, 0xD83D, 0xDE00}}, // a high half before a pair
        {{0xDE00, 0xD83D}},         // the halves the wrong way round
        {{'\n', 0xD83D, 0xDE00, '\n'}},
    };
    for (const auto& c : cases) {
        // Around the middle, where the first piece ends, and at the end,
        // where the second does.
        std::vector<size_t> offsets;
        for (size_t at = 28; at < 46; at++)
            offsets.push_back(at);
        for (size_t at = 66; at <= 72; at++)
            offsets.push_back(at);
        for (size_t at : offsets) {
            std::wstring text;
            for (size_t k = 0; k < 72; k++)
                text += static_cast<wchar_t>(k % 11 == 10 ? L'\n' : k % 3 ? 'a' + k % 26 : 0xE9);
            std::wstring inner(c.units.begin(), c.units.end());
            text.insert(at, inner);
            text += L'\n';
            for (uint8_t encoding = ceAnsi; encoding <= ceUtf8; encoding++) {
                const uint8_t newline = nlWindows;
                SCOPED_TRACE(HexUnits(inner) + " at " + std::to_string(at) + " enc " +
                             std::to_string(encoding));
                std::string expected;
                if (!ModelSave(text, encoding, newline, true, expected)) {
                    EXPECT_THROW(Save(text, encoding, newline, true), fw::Exception);
                    EXPECT_THROW(SaveLent(text, encoding, newline, true, {}, 7), fw::Exception);
                    continue;
                }
                EXPECT_EQ(Hex(Save(text, encoding, newline, true)), Hex(expected));
                EXPECT_EQ(Hex(SaveLent(text, encoding, newline, true, {}, 7)), Hex(expected));
            }
        }
    }
}
