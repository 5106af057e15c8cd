/*
 * Tests the reader that turns a block source of little-endian UTF-16 bytes into code points, and
 * the writer that encodes code points and strings into a sink. ScriptedSource queues byte blocks
 * that ReadData hands out one per call and counts every call. RecordingSink keeps every byte and
 * each write size, so the tests can check how blocks were fetched and how writes were grouped.
 * ReadAll keeps the reader's rule of one HasData before each NextChar. The round trip joins both
 * halves by feeding the writer's bytes back to a reader.
 */
#include "base/tests/TestSupport.h"

#include "base/CTextReader.h"
#include "base/CWriter.h"

#include <deque>
#include <random>
#include <string>
#include <vector>

using basetest::S;
using basetest::Units;
using Flow::CTextReader;
using Flow::CWriter;

namespace {

// A source that hands out scripted blocks and can be refilled after its end.
class ScriptedSource : public Flow::ISource {
public:
    // Blocks still to hand out, front first; tests may push more after the reader has already
    // reached the end.
    std::deque<std::vector<uint8_t>> blocks;
    // Counts every ReadData call, including those made on an empty queue, so tests can see exactly
    // when the reader asks the source.
    int reads = 0;

    // Splits each unit into its low byte then its high byte, so 0xD83D is queued as 0x3D, 0xD8.
    void AddUnits(const std::vector<uint16_t>& units) {
        std::vector<uint8_t> bytes;
        for (uint16_t u : units) {
            bytes.push_back(static_cast<uint8_t>(u & 0xFF));
            bytes.push_back(static_cast<uint8_t>(u >> 8));
        }
        blocks.push_back(bytes);
    }
    void AddBytes(const std::vector<uint8_t>& bytes) { blocks.push_back(bytes); }

    bool HasData() override { return !blocks.empty(); }
    // With an empty queue it returns true and leaves data and bytes untouched, which the reader
    // takes as the end. Otherwise it hands out the front block and returns false.
    bool ReadData(const void** data, uint32_t* bytes) override {
        reads++;
        if (blocks.empty())
            return true;
        // Keeps its own copy of the block, so the pointer handed out stays good after the deque
        // drops the block.
        current = blocks.front();
        blocks.pop_front();
        // The block stays valid until the next call, as the contract allows.
        *data = current.data();
        *bytes = static_cast<uint32_t>(current.size());
        return false;
    }
    bool ReadDataSize(uint32_t, const void**) override {
        throw tlib::TException(L"ScriptedSource::ReadDataSize() - Method not implemented");
    }

private:
    // Owns the bytes of the block last handed out.
    std::vector<uint8_t> current;
};

// A sink that records every write and reports full past a limit.
class RecordingSink : public Flow::ISink {
public:
    // Every byte written, in order.
    std::vector<uint8_t> bytes;
    // The byte count of each WriteData call, zero-length writes included.
    std::vector<uint32_t> writes;
    // Total byte count at which WriteData starts returning true; SIZE_MAX means the sink never
    // reports full.
    size_t fullAt = SIZE_MAX;

    bool WriteData(const void* data, uint32_t n) override {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
        writes.push_back(n);
        // Reports full from the write that reaches the limit onward, and the bytes of that write
        // are still kept whole.
        return bytes.size() >= fullAt;
    }
};

// Pairs each NextChar with a HasData call, as the reader requires, and stops at the first false;
// an exception from NextChar ends the whole read.
std::vector<uint32_t> ReadAll(CTextReader& reader) {
    std::vector<uint32_t> out;
    while (reader.HasData())
        out.push_back(reader.NextChar());
    return out;
}

} // namespace

// An empty source ends at construction: the one read made there finds nothing, and neither HasData
// nor NextChar reads again.
TEST(CTextReader, EmptySource) {
    ScriptedSource source;
    CTextReader reader(&source);
    EXPECT_EQ(source.reads, 1); // the constructor reads the first block
    EXPECT_FALSE(reader.HasData());
    EXPECT_THROW_TEXT(reader.NextChar(), L"CTextReader::NextChar() - No available source data");
    EXPECT_FALSE(reader.HasData());
    EXPECT_EQ(source.reads, 1); // an ended source is not asked again
}

// NextChar demands a HasData call since the previous NextChar. A call without one throws and
// consumes nothing, since 'a' is still delivered afterwards.
TEST(CTextReader, GateForcesOneHasDataPerChar) {
    ScriptedSource source;
    source.AddUnits({'a', 'b', 'c'});
    CTextReader reader(&source);
    EXPECT_THROW_TEXT(
        reader.NextChar(),
        L"CTextReader::NextChar() - HasData() must be called before calling this method");
    ASSERT_TRUE(reader.HasData());
    EXPECT_EQ(reader.NextChar(), uint32_t('a'));
    EXPECT_THROW_TEXT(
        reader.NextChar(),
        L"CTextReader::NextChar() - HasData() must be called before calling this method");
    // Several HasData calls open the gate once.
    EXPECT_TRUE(reader.HasData());
    EXPECT_TRUE(reader.HasData());
    EXPECT_EQ(reader.NextChar(), uint32_t('b'));
    EXPECT_TRUE(reader.HasData());
    EXPECT_EQ(reader.NextChar(), uint32_t('c'));
    EXPECT_FALSE(reader.HasData());
    // At the end the missing data is reported before the gate.
    EXPECT_THROW_TEXT(reader.NextChar(), L"CTextReader::NextChar() - No available source data");
}

// Surrogate pairs that straddle block boundaries are still joined. For example, 0xD83D 0xDE00
// gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
TEST(CTextReader, PairsSplitAcrossBlocks) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint16_t>> blocks;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {"split in the middle", {{'a', 0xD800}, {0xDC00, 'b'}}, {'a', 0x10000, 'b'}},
        {"block of one high unit", {{0xD800}, {0xDC00}}, {0x10000}},
        {"pair at the end of the source", {{'x'}, {0xDBFF, 0xDFFF}}, {'x', 0x10FFFF}},
        {"one unit per block", {{'a'}, {0xD83D}, {0xDE00}, {'z'}}, {'a', 0x1F600, 'z'}},
        {"whole pairs", {{0xD800, 0xDC00, 0xD800, 0xDC01}}, {0x10000, 0x10001}},
    };
    for (const Case& c : cases) {
        ScriptedSource source;
        for (const auto& b : c.blocks)
            source.AddUnits(b);
        CTextReader reader(&source);
        EXPECT_EQ(ReadAll(reader), c.expected) << c.name;
    }
}

// Cuts the same text into random blocks with a fixed seed, so every run cuts it the same way and a
// failing round can be replayed by its number.
TEST(CTextReader, EveryBlockSplitReadsTheSameText) {
    const std::vector<uint16_t> text = {'a',    0xD800, 0xDC00, 'b', 0xDBFF,
                                        0xDFFF, 0xD83D, 0xDE00, 'c'};
    const std::vector<uint32_t> expected = {'a', 0x10000, 'b', 0x10FFFF, 0x1F600, 'c'};
    std::mt19937 random(5);
    for (int round = 0; round < 300; round++) {
        ScriptedSource source;
        size_t at = 0;
        while (at < text.size()) {
            // Odd rounds use blocks of one or two units, which split pairs often; even rounds use
            // blocks of one to four units.
            size_t n = 1 + random() % (round % 2 ? 2 : 4);
            // The last block is clamped to what remains of the text.
            n = std::min(n, text.size() - at);
            source.AddUnits(std::vector<uint16_t>(text.begin() + at, text.begin() + at + n));
            at += n;
        }
        CTextReader reader(&source);
        ASSERT_EQ(ReadAll(reader), expected) << "round " << round;
    }
}

// Each case reads goodBefore code points, then expects the next one to be rejected. A high
// surrogate followed by a non-low unit fails even when the two sit in different blocks, and so
// does a high surrogate with nothing after it.
TEST(CTextReader, MalformedData) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint16_t>> blocks;
        size_t goodBefore; // code points read before the failure
    };
    const Case cases[] = {
        {"lone low", {{0xDC00}}, 0},
        {"low after a letter", {{'a', 0xDC00}}, 1},
        {"high then letter", {{0xD800, 'x'}}, 0},
        {"high then letter across blocks", {{'a', 0xD800}, {'x'}}, 1},
        {"high ends the source", {{'a', 0xD800}}, 1},
    };
    for (const Case& c : cases) {
        ScriptedSource source;
        for (const auto& b : c.blocks)
            source.AddUnits(b);
        CTextReader reader(&source);
        for (size_t i = 0; i < c.goodBefore; i++) {
            ASSERT_TRUE(reader.HasData()) << c.name;
            reader.NextChar();
        }
        ASSERT_TRUE(reader.HasData()) << c.name;
        EXPECT_THROW_TEXT(reader.NextChar(), L"CTextReader::NextChar() - Invalid character data")
            << c.name;
    }

    // The offending unit is consumed: reading goes on after it.
    ScriptedSource source;
    // After the lone low unit is reported, the next HasData and NextChar deliver 'k'.
    source.AddUnits({0xDC00, 'k'});
    CTextReader reader(&source);
    ASSERT_TRUE(reader.HasData());
    EXPECT_THROW_TEXT(reader.NextChar(), L"CTextReader::NextChar() - Invalid character data");
    ASSERT_TRUE(reader.HasData());
    EXPECT_EQ(reader.NextChar(), uint32_t('k'));

    // A high surrogate that ends the source leaves the reader at its end.
    ScriptedSource ending;
    ending.AddUnits({0xD800});
    CTextReader last(&ending);
    ASSERT_TRUE(last.HasData());
    EXPECT_THROW_TEXT(last.NextChar(), L"CTextReader::NextChar() - Invalid character data");
    EXPECT_FALSE(last.HasData());
}

// Once the reader has seen the end, HasData stays false even after the source gains data. Reset
// clears that state without reading, and the following HasData fetches the new blocks.
TEST(CTextReader, RefilledSourceIsResumedWithReset) {
    ScriptedSource source;
    CTextReader reader(&source); // created before the source has data
    EXPECT_FALSE(reader.HasData());

    source.AddUnits({'a', 'b'});
    EXPECT_FALSE(reader.HasData()); // still at end until Reset
    int reads = source.reads;
    reader.Reset();
    EXPECT_EQ(source.reads, reads);
    EXPECT_EQ(ReadAll(reader), (std::vector<uint32_t>{'a', 'b'}));

    // Second pass of the same reader.
    source.AddUnits({'c'});
    // The pair is split across two blocks, this time on a reader that has been reset.
    source.AddUnits({0xD800});
    source.AddUnits({0xDC00});
    reader.Reset();
    EXPECT_EQ(ReadAll(reader), (std::vector<uint32_t>{'c', 0x10000}));
    // With the queue drained, a Reset followed by HasData finds the end again.
    reader.Reset();
    EXPECT_FALSE(reader.HasData());
}

// Covers source blocks that are empty or hold an odd number of bytes.
TEST(CTextReader, BlocksThatBreakTheContract) {
    // An empty block reads as data that is not there.
    ScriptedSource source;
    source.AddUnits({'p'});
    source.AddBytes({});
    source.AddUnits({'q'});
    CTextReader reader(&source);
    ASSERT_TRUE(reader.HasData());
    EXPECT_EQ(reader.NextChar(), uint32_t('p'));
    EXPECT_TRUE(reader.HasData()); // fetched the empty block
    // The empty block yields no code point: the reader reports missing data, then goes on to the
    // next block at the following HasData.
    EXPECT_THROW_TEXT(reader.NextChar(), L"CTextReader::NextChar() - No available source data");
    EXPECT_TRUE(reader.HasData());
    EXPECT_EQ(reader.NextChar(), uint32_t('q'));

    // An odd byte count drops the odd byte.
    ScriptedSource odd;
    // Three bytes hold one whole unit, 'a', and a leftover byte that is never read.
    odd.AddBytes({'a', 0, 'b'});
    CTextReader oddReader(&odd);
    EXPECT_EQ(ReadAll(oddReader), std::vector<uint32_t>{'a'});

    // A pair whose second half would come from an empty block.
    ScriptedSource gap;
    // When the low half of a pair would come from an empty block, missing data is reported rather
    // than a malformed pair.
    gap.AddUnits({0xD800});
    gap.AddBytes({});
    CTextReader gapReader(&gap);
    ASSERT_TRUE(gapReader.HasData());
    EXPECT_THROW_TEXT(gapReader.NextChar(), L"CTextReader::NextChar() - No available source data");
}

// Code points become one or two little-endian units. For example, 0x10FFFF minus 0x10000 is
// 0xFFFFF: its top ten bits, 0x3FF, give 0xDBFF and its bottom ten give 0xDFFF. 0xFFFF and 0 are
// accepted as single units.
TEST(CWriter, WriteCharBytes) {
    struct Case {
        int32_t codePoint;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {0x41, {0x41, 0x00}},
        {0x10000, {0x00, 0xD8, 0x00, 0xDC}},
        {0x10FFFF, {0xFF, 0xDB, 0xFF, 0xDF}},
        {0xFFFF, {0xFF, 0xFF}},
        {0, {0, 0}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        CWriter writer(&sink);
        // False means the sink has not reported full.
        EXPECT_FALSE(writer.WriteChar(c.codePoint));
        EXPECT_EQ(sink.bytes, c.bytes) << std::hex << c.codePoint;
        EXPECT_EQ(sink.writes.size(), 1u); // a pair goes in one write
    }
    RecordingSink sink;
    CWriter writer(&sink);
    // Negative values, surrogates and values past 0x10FFFF are rejected before anything reaches
    // the sink.
    for (int32_t bad : {-1, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0x110000})
        EXPECT_THROW_TEXT(writer.WriteChar(bad), L"CWriter::WriteChar() - Invalid character")
            << std::hex << bad;
    EXPECT_TRUE(sink.writes.empty());
}

// With fullAt at 8, the byte totals run 4, 4, 6, 10, 14. WriteChar and WriteString return the
// sink's full flag, the write that crosses the limit is taken whole, and later writes still go
// through.
TEST(CWriter, WriteStringAndFullSink) {
    RecordingSink sink;
    sink.fullAt = 8;
    CWriter writer(&sink);
    EXPECT_FALSE(writer.WriteString(S(L"ab")));
    // An empty string still makes one WriteData call, of zero bytes.
    EXPECT_FALSE(writer.WriteString(tlib::TString()));
    EXPECT_EQ(sink.writes, (std::vector<uint32_t>{4, 0}));
    EXPECT_FALSE(writer.WriteChar('c'));
    EXPECT_TRUE(writer.WriteChar(0x10000));                // this write fills the sink
    EXPECT_EQ(sink.bytes.size(), 10u);                     // and was still taken whole
    EXPECT_TRUE(writer.WriteString(Units({0xDC00, 'z'}))); // units are not checked
    EXPECT_EQ(sink.bytes.size(), 14u);
}

// The text writes 22 bytes: 2, 2, 4, 2, 4 and 2 for the code points and 6 for "end". Cut into
// 6-byte blocks, the first block ends inside the pair of 0x10000, the second ends inside the pair
// of 0x1F600, and the last holds only 4 bytes. The reader must still return the text unchanged.
TEST(Streams, WriterToReaderRoundTrip) {
    RecordingSink sink;
    CWriter writer(&sink);
    const std::vector<uint32_t> text = {'H', 0xE9, 0x10000, '\n', 0x1F600, 0xFFFD};
    for (uint32_t c : text)
        writer.WriteChar(static_cast<int32_t>(c));
    writer.WriteString(S(L"end"));
    ScriptedSource source;
    // Hand the bytes back in blocks of 6 bytes: three units, splitting pairs.
    for (size_t i = 0; i < sink.bytes.size(); i += 6)
        source.AddBytes(std::vector<uint8_t>(
            sink.bytes.begin() + i, sink.bytes.begin() + std::min(i + 6, sink.bytes.size())));
    CTextReader reader(&source);
    std::vector<uint32_t> expected = text;
    expected.insert(expected.end(), {'e', 'n', 'd'});
    EXPECT_EQ(ReadAll(reader), expected);
}
