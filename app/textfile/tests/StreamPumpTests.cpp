// CStream and the save pump.
#include "app/textfile/CStream.h"
#include "app/textfile/SavePump.h"
#include "app/textfile/tests/TextFileTestSupport.h"
#include "base/CTextReader.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>

using namespace tftest;

namespace {

// Reads until ReadData returns true, which means drained; bytes over two gives units.
std::wstring ReadAll(CStream& s) {
    std::wstring got;
    const void* data;
    uint32_t bytes;
    while (!s.ReadData(&data, &bytes))
        got.append(static_cast<const wchar_t*>(data), bytes / 2);
    return got;
}

// Returns WriteData's result: true once the write has spilled past the buffer into overflow.
bool Write(CStream& s, const std::wstring& text) {
    return s.WriteData(text.data(), static_cast<uint32_t>(text.size() * 2));
}

} // namespace

TEST(CStream, OverflowIsHandedOutInOrderAndTheBufferIsReused) {
    wchar_t buffer[4];
    CStream s(buffer, 4);
    // Two writes that fill the four units exactly still return false, though no room is left.
    EXPECT_FALSE(Write(s, L"ab"));
    EXPECT_FALSE(Write(s, L"cd")); // exactly fits
    EXPECT_FALSE(s.HasRoom());
    EXPECT_EQ(ReadAll(s), L"abcd");
    EXPECT_FALSE(s.HasData());
    // The reset happened at the read that found it drained.
    EXPECT_TRUE(s.HasRoom());
    // Ten units into four: four fill the buffer, six go to the overflow, and the write returns
    // true.
    EXPECT_TRUE(Write(s, L"0123456789"));
    EXPECT_TRUE(s.HasData());                    // a write clears the end
    // A stream that has spilled refuses more writes until it is read empty.
    EXPECT_THROW(Write(s, L"x"), fw::Exception); // full until drained
    EXPECT_EQ(ReadAll(s), L"0123456789");
    // Once drained, the buffer takes writes again.
    EXPECT_FALSE(Write(s, L"z"));
    EXPECT_EQ(ReadAll(s), L"z");
    // One byte is half a unit, and the write throws.
    EXPECT_THROW(s.WriteData("a", 1), fw::Exception);
}

TEST(CStream, ABlockStaysValidUntilTheNextRead) {
    wchar_t buffer[4];
    CStream s(buffer, 4);
    Write(s, L"abcd");
    const void* data;
    uint32_t bytes;
    ASSERT_FALSE(s.ReadData(&data, &bytes));
    // The reader holds "abcd"; a write may not overwrite it.
    EXPECT_TRUE(Write(s, L"ef"));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(data), bytes / 2), L"abcd");
    EXPECT_EQ(ReadAll(s), L"ef");
}

TEST(CStream, ReadDataSize) {
    wchar_t buffer[4];
    CStream s(buffer, 4);
    Write(s, L"abc");
    const void* data;
    // A size that is not a whole number of units throws, as does one larger than the eight-byte
    // buffer.
    EXPECT_THROW(s.ReadDataSize(3, &data), fw::Exception);
    EXPECT_THROW(s.ReadDataSize(10, &data), fw::Exception); // more than the buffer holds
    // false means data remains; four bytes give the first two units.
    ASSERT_FALSE(s.ReadDataSize(4, &data));
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(data), 2), L"ab");
    EXPECT_TRUE(Write(s, L"defgh"));
    // The leftover "c" moves to the front and "def" comes in from the overflow to fill eight
    // bytes, leaving "gh".
    ASSERT_FALSE(s.ReadDataSize(8, &data)); // compacts and takes overflow
    EXPECT_EQ(std::wstring(static_cast<const wchar_t*>(data), 4), L"cdef");
    // Only four bytes remain, fewer than the eight asked, and the call returns true with the
    // stream then empty.
    EXPECT_TRUE(s.ReadDataSize(8, &data)); // only "gh" remain
    EXPECT_FALSE(s.HasData());
}

// CheckTextEnd throws when the last unit written is not an LF; a stream never written passes.
TEST(CStream, CheckTextEndLooksAtTheLastUnitEverWritten) {
    wchar_t buffer[4];
    CStream empty(buffer, 4);
    EXPECT_NO_THROW(empty.CheckTextEnd());
    CStream s(buffer, 4);
    Write(s, L"ab\n");
    ReadAll(s); // drained and reset
    EXPECT_NO_THROW(s.CheckTextEnd());
    Write(s, L"c");
    ReadAll(s);
    EXPECT_THROW(s.CheckTextEnd(), fw::Exception);
    // The LF is in the overflow, not yet read, and still counts as the last unit.
    Write(s, L"dddd\n"); // the LF waits in the overflow
    EXPECT_NO_THROW(s.CheckTextEnd());
}

namespace {

// A plug-in-like stage: reads with a CTextReader and writes each character
// `copies` times (LF once), a few units per call when `stingy`, and may
// write everything in one large write at the end.
class CFakeStage : public ISaveHandler {
public:
    // perCall 0 means no limit per call; writeUnits is how many held units trigger a write.
    CFakeStage(int copies, int perCall, bool holdToEnd, bool drop = false, size_t writeUnits = 3)
        : copies(copies), perCall(perCall), holdToEnd(holdToEnd), drop(drop),
          writeUnits(writeUnits) {}
    CPluginInstance* GetPlugin() override { return nullptr; }
    bool End(bool) override { return false; }
    bool Process(Flow::ISource* source, Flow::ISink* sink) override {
        // One reader lives across calls and is reset on each later call to read what the source
        // holds now.
        if (!reader)
            reader.reset(new Flow::CTextReader(source));
        else
            reader->Reset();
        int n = 0;
        while ((perCall == 0 || n < perCall) && reader->HasData()) {
            wchar_t c = static_cast<wchar_t>(reader->NextChar());
            n++;
            // With drop, every other non-LF character is skipped, starting with the first; the
            // count carries over between calls.
            if (drop && c != L'\n' && (dropped++ % 2 == 0))
                continue;
            for (int k = 0; k < (c == L'\n' ? 1 : copies); k++)
                held += c;
            // Writes whatever is held once it reaches writeUnits, and stops the call when the sink
            // reports full, leaving the rest for a later call.
            if (!holdToEnd && held.size() >= writeUnits) {
                bool full = sink->WriteData(held.data(), static_cast<uint32_t>(held.size() * 2));
                held.clear();
                if (full)
                    return false;
            }
        }
        // Leftovers are written only when the reader is drained; a holdToEnd stage also waits
        // until the source has nothing more, so all its output goes in one write at the end.
        if (!reader->HasData() && !held.empty() && (!holdToEnd || !source->HasData())) {
            sink->WriteData(held.data(), static_cast<uint32_t>(held.size() * 2));
            held.clear();
        }
        return false;
    }
    int copies, perCall;
    bool holdToEnd, drop;
    size_t writeUnits;
    size_t dropped = 0;
    std::wstring held;
    std::unique_ptr<Flow::CTextReader> reader;
};

// The last stage: collects the text.
class CCollect : public ISaveHandler {
public:
    CPluginInstance* GetPlugin() override { return nullptr; }
    bool End(bool) override { return false; }
    // Drains its source on every call and writes nothing onward, as the last stage.
    bool Process(Flow::ISource* source, Flow::ISink*) override {
        const void* data;
        uint32_t bytes;
        while (!source->ReadData(&data, &bytes))
            text.append(static_cast<const wchar_t*>(data), bytes / 2);
        return false;
    }
    std::wstring text;
};

} // namespace

// Random chains of stages against a model of what they do.
TEST(SavePump, RandomChainsDeliverTheModelsText) {
    // The seed differs per run but is traced, so a failing run can be repeated with it.
    const uint32_t seed = std::random_device()();
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    for (int round = 0; round < 40; round++) {
        std::wstring text;
        // About a third of rounds use empty text; the rest use one to 3000 lines.
        int lines = random() % 3 == 0 ? 0 : 1 + random() % 3000;
        for (int l = 0; l < lines; l++) {
            text += std::wstring(random() % 40, static_cast<wchar_t>('a' + random() % 26));
            if (random() % 50 == 0)
                text += std::wstring(40000, L'w'); // more than a stream holds
            text += L'\n';
        }
        int stages = 1 + random() % 4;
        std::vector<std::unique_ptr<CFakeStage>> owned;
        std::vector<ISaveHandler*> chain;
        // The model applies each stage's copying in chain order, with an LF kept single, e.g.
        // "a\n" through copies 2 then 2 gives "aaaa\n".
        std::wstring model = text;
        for (int i = 0; i < stages; i++) {
            int copies = 1 + random() % 2;
            // perCall is either unlimited or 100 to 70099; about one stage in four holds to the
            // end.
            owned.emplace_back(new CFakeStage(copies, random() % 2 ? 0 : 100 + random() % 70000,
                                              random() % 4 == 0));
            chain.push_back(owned.back().get());
            std::wstring next;
            for (wchar_t c : model)
                next.append(c == L'\n' ? 1 : copies, c);
            model = next;
        }
        CCollect collect;
        chain.push_back(&collect);
        // The source hands out the text in blocks of one size, chosen between 1 and 50000.
        CBlockSource source(text, {static_cast<uint32_t>(1 + random() % 50000)});
        CMemorySink file;
        try {
            // Run returns null on success and the failing stage otherwise.
            ASSERT_EQ(SavePump::Run(chain, &source, &file), nullptr);
        } catch (const fw::Exception& e) {
            FAIL() << e.Message() << " in round " << round << ", " << stages << " stages";
        }
        // A plain equality keeps texts of many thousands of units out of the failure message.
        ASSERT_TRUE(collect.text == model)
            << "round " << round << ", " << stages << " stages, " << text.size() << " units";
    }
}

namespace {

// Never reads or writes.
class CLazy : public ISaveHandler {
public:
    CPluginInstance* GetPlugin() override { return nullptr; }
    bool End(bool) override { return false; }
    bool Process(Flow::ISource*, Flow::ISink*) override { return false; }
};

// Collects everything, then writes it once, less its last unit, when the source is drained:
// "abc\n" comes out as "abc".
class CNoFinalLf : public CCollect {
public:
    bool Process(Flow::ISource* source, Flow::ISink* sink) override {
        CCollect::Process(source, nullptr);
        if (!source->HasData() && !written) {
            written = true;
            std::wstring t = text.substr(0, text.size() - 1);
            sink->WriteData(t.data(), static_cast<uint32_t>(t.size() * 2));
        }
        return false;
    }
    bool written = false;
};

class CFailing : public CLazy {
public:
    // true reports failure, and the pump hands this stage back.
    bool Process(Flow::ISource*, Flow::ISink*) override { return true; }
};

} // namespace

// What a chain of stages should give, stage by stage.
std::wstring Model(const std::wstring& text, int copies, bool drop) {
    // Follows CFakeStage's drop count, e.g. "abc\n" with drop and copies 2: a is skipped, b kept
    // twice, c skipped, giving "bb\n".
    std::wstring out;
    size_t dropped = 0;
    for (wchar_t c : text) {
        if (drop && c != L'\n' && (dropped++ % 2 == 0))
            continue;
        out.append(c == L'\n' ? 1 : copies, c);
    }
    return out;
}

// The sizes around a stream's capacity, through every kind of stage in
// chains of one to four.
TEST(SavePump, SizesAroundTheCapacityThroughEveryKindOfStage) {
    struct Kind {
        const char* name;
        int copies;
        bool holdToEnd, drop;
        size_t writeUnits;
    };
    const Kind kinds[] = {
        {"identity", 1, false, false, 3},        {"three times", 3, false, false, 3},
        {"every other", 1, false, true, 3},      {"one unit per write", 1, false, false, 1},
        {"holds to the end", 1, true, false, 3}, {"large writes", 2, false, false, 40000},
    };
    // Sizes at and around 32768 units, plus empty and single-unit texts.
    const size_t sizes[] = {0, 1, 32767, 32768, 32769, 100003};
    const int n = sizeof kinds / sizeof kinds[0];
    for (size_t size : sizes) {
        std::wstring text;
        // An LF every 61st unit and always one at the end, so size 1 gives just "\n" and size 0
        // gives empty text.
        for (size_t i = 0; i + 1 < size; i++)
            text += i % 61 == 60 ? L'\n' : static_cast<wchar_t>('a' + i % 26);
        if (size)
            text += L'\n';
        for (int chain = 1; chain <= 4; chain++) {
            for (int first = 0; first < n; first++) {
                std::vector<std::unique_ptr<CFakeStage>> owned;
                std::vector<ISaveHandler*> stages;
                std::wstring model = text;
                std::string names;
                for (int k = 0; k < chain; k++) {
                    // Stepping by two through the kinds mixes them: first 0 with a chain of three
                    // gives identity, every other, holds to the end.
                    const Kind& kind = kinds[(first + k * 2) % n];
                    owned.emplace_back(
                        new CFakeStage(kind.copies, 0, kind.holdToEnd, kind.drop, kind.writeUnits));
                    stages.push_back(owned.back().get());
                    model = Model(model, kind.copies, kind.drop);
                    names += std::string(kind.name) + ", ";
                }
                CCollect collect;
                stages.push_back(&collect);
                // A single block size of 4096 for every case.
                CBlockSource source(text, {4096});
                CMemorySink file;
                ASSERT_EQ(SavePump::Run(stages, &source, &file), nullptr) << names << size;
                ASSERT_TRUE(collect.text == model) << names << size << " units";
            }
        }
    }
}

TEST(SavePump, StagesThatBreakTheContractEndThePump) {
    CMemorySink file;
    {
        // Never consumes: fails instead of running forever.
        CLazy lazy;
        CCollect collect;
        CBlockSource source(L"abc\n");
        try {
            SavePump::Run({&lazy, &collect}, &source, &file);
            ADD_FAILURE();
        } catch (const fw::Exception& e) {
            // A stage that never consumes its input ends the pump with this message.
            EXPECT_EQ(e.Message(), "Invalid text format");
        }
    }
    {
        CNoFinalLf cut;
        CCollect collect;
        CBlockSource source(L"abc\n");
        try {
            SavePump::Run({&cut, &collect}, &source, &file);
            ADD_FAILURE();
        } catch (const fw::Exception& e) {
            // Text reaching a stage without its final LF is refused with the same message.
            EXPECT_EQ(e.Message(), "Invalid text format");
        }
    }
    {
        CFailing failing;
        CCollect collect;
        CBlockSource source(L"abc\n");
        // A stage that reports failure is returned instead of a throw, even when it is the only
        // stage.
        EXPECT_EQ(SavePump::Run({&failing, &collect}, &source, &file), &failing);
        CBlockSource again(L"abc\n");
        EXPECT_EQ(SavePump::Run({&failing}, &again, &file), &failing);
    }
}
