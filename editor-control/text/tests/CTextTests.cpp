// CText tables: construction, reading, the source blocks, index conversions
// with an edited line, growth at the step boundaries, and the fence.
#include "TextTestSupport.h"

#include <algorithm>
#include <climits>
#include <cwchar>
#include <memory>
#include <random>

namespace Inkwell {
namespace Test {
namespace {

// Copies the whole stored text. GetBuffer writes an edited line back first (the fence test sees a
// write-back there), so this is not a pure read: it can also grow the buffer.
std::wstring Buffer(CText& t) {
    return std::wstring(t.GetBuffer(), t.GetTextSize());
}

// The text built in place in a buffer of its own, as a loaded file hands it
// over.
std::unique_ptr<CText> Adopted(const std::wstring& s, int units, bool* stripped, int spare = 5) {
    // A negative unit count gives capacity 0 and reaches the constructor unchanged; otherwise
    // spare units lie past the text, e.g. units 8 with the default spare of 5 give capacity 13.
    int capacity = units < 0 ? 0 : units + spare;
    // At least one unit is allocated, so a capacity of 0 still hands over a live buffer.
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[capacity > 0 ? capacity : 1]);
    // Copies at most units units, and none when units is negative; the units past the copy, the
    // spare ones included, stay uninitialized.
    std::copy(s.begin(), s.begin() + std::min<size_t>(s.size(), std::max(units, 0)), buffer.get());
    // Ownership of the buffer passes to the CText, which strips and checks the text inside it
    // rather than in a copy of its own.
    return std::unique_ptr<CText>(new CText(nullptr, std::move(buffer), units, capacity, stripped));
}

// --- Construction --------------------------------------------------------------

struct SBuildCase {
    const wchar_t* input;
    int units; // -1: the length of input
    // Expected buffer after the constructor is done; nullptr when construction must throw.
    const wchar_t* stored;
    // Expected value written through the stripped flag.
    bool stripped;
    // Message both constructors must throw; nullptr when they must succeed.
    const char* error;
};

TEST(CTextBuild, Table) {
    // Only spaces directly before a newline are stripped: tabs, a carriage return and spaces
    // before other text stay, and a surrogate pair before the spaces survives whole. Text without
    // a final newline, a negative count other than -1 (given as -2), and lone or doubled surrogate
    // halves are refused.
    const SBuildCase cases[] = {
        {L"", -1, L"", false, nullptr},
        {L"\n", -1, L"\n", false, nullptr},
        {L"a  \nb\t \n", -1, L"a\nb\t\n", true, nullptr},
        {L"   \n  \n", -1, L"\n\n", true, nullptr},
        {L"a\r\n\t\n", -1, L"a\r\n\t\n", false, nullptr},
        {L"x \ty  \n", -1, L"x \ty\n", true, nullptr},
        {L"\xD83D\xDE00  \n", -1, L"\xD83D\xDE00\n", true, nullptr},
        {L"abc", -1, nullptr, false, "CText::CText() - Invalid text buffer"},
        {L"abc\n", -2, nullptr, false, "CText::CText() - Invalid text buffer"},
        {L"x\xDC00\n", -1, nullptr, false, "CText::CText() - Invalid text data"},
        {L"x\xD800\n", -1, nullptr, false, "CText::CText() - Invalid text data"},
        {L"\xD800\xD800\xDC00\n", -1, nullptr, false, "CText::CText() - Invalid text data"},
    };
    for (const SBuildCase& c : cases) {
        std::wstring input = c.input;
        // -1 stands for the whole input; any other value, -2 included, reaches the constructors
        // unchanged.
        int units = c.units == -1 ? static_cast<int>(input.size()) : c.units;
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        // Starts opposite to the expected flag, so the check fails if the constructor never writes
        // it.
        bool stripped = !c.stripped;
        if (c.error) {
            // The copying and the adopting constructor must refuse with the same message.
            EXPECT_FW_THROW(CText(nullptr, input.data(), units, &stripped), c.error);
            EXPECT_FW_THROW(Adopted(input, units, &stripped), c.error);
            continue;
        }
        CText t(nullptr, input.data(), units, &stripped);
        EXPECT_EQ(stripped, c.stripped);
        EXPECT_TRUE(Buffer(t) == c.stored);
        bool adoptedStripped = !c.stripped;
        std::unique_ptr<CText> a = Adopted(input, units, &adoptedStripped);
        EXPECT_EQ(adoptedStripped, c.stripped);
        EXPECT_TRUE(Buffer(*a) == c.stored);
        EXPECT_EQ(a->GetLineCount(), t.GetLineCount());
        CTextModel m;
        std::string error;
        // The reference model is loaded from the same input. It must accept it and agree on the
        // line count and on the length in characters, where a surrogate pair counts as one.
        ASSERT_TRUE(m.Load(input, &stripped, &error));
        EXPECT_EQ(t.GetLineCount(), m.LineCount());
        EXPECT_EQ(t.GetTextLength(), m.TextLength());
    }
}

TEST(CTextBuild, EmptyTextHasOnlyTheEndLine) {
    CText t(nullptr);
    EXPECT_EQ(t.GetLineCount(), 0);
    // The end line, at index GetLineCount(), has no text pointer.
    EXPECT_EQ(t.GetLineText(0), nullptr);
    EXPECT_EQ(t.GetTextLength(), 0);
    EXPECT_EQ(t.GetTextSize(), 0);
    EXPECT_EQ(t.LineFromIndex(0), 0);
    EXPECT_EQ(t.LocationFromIndex(0), CTextLocation(0, 0));
    // Even the empty text has a buffer to return.
    EXPECT_NE(t.GetBuffer(), nullptr);
    // A null source with no units is accepted as empty, and so is an adopted null buffer with
    // capacity 0.
    CText fromNothing(nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(fromNothing.GetLineCount(), 0);
    CText adoptedNothing(nullptr, std::unique_ptr<wchar_t[]>(), 0, 0, nullptr);
    EXPECT_EQ(adoptedNothing.GetLineCount(), 0);
    // A capacity below the units is refused.
    std::unique_ptr<wchar_t[]> small(new wchar_t[2]{L'a', L'\n'});
    EXPECT_FW_THROW(CText(nullptr, std::move(small), 2, 1, nullptr),
                    "CText::CText() - Invalid text buffer");
}

// An adopted text keeps its capacity: edits that fit need no new buffer.
TEST(CTextBuild, AnAdoptedBufferIsUsedAsItIs) {
    std::unique_ptr<wchar_t[]> buffer(new wchar_t[100]);
    // Saved before the move, to check that the CText keeps this very buffer.
    const wchar_t* units = buffer.get();
    // wcscpy writes 9 units with the terminator; only 8 are handed over, ending in the newline.
    std::wcscpy(buffer.get(), L"ab  \ncd\n");
    bool stripped = false;
    CText t(nullptr, std::move(buffer), 8, 100, &stripped);
    EXPECT_TRUE(stripped);
    // The trailing spaces were stripped in place: the text still lives in the adopted buffer.
    EXPECT_EQ(t.GetBuffer(), units);
    EXPECT_TRUE(Buffer(t) == L"ab\ncd\n");
}

// Long random texts go through the block-wise copy; the result must be the
// model's, whatever falls on a block boundary.
TEST(CTextBuild, LongTextsMatchTheModel) {
    // A fixed seed makes every round the same on each run.
    std::mt19937 rng(7);
    // Texts from dense to sparse in newlines, spaces and pairs, so that both
    // the block-wise and the unit-wise parts of the copy meet every case at
    // every offset.
    const wchar_t dense[] = {L'a', L' ', L' ', L' ', L'\n', L'\t', L'b', 0xD83D};
    for (int round = 0; round < 200; ++round) {
        int sparse = round % 4; // 0: dense; 3: mostly letters
        std::wstring s;
        // Up to 3000 picks, plus one low half per picked surrogate.
        int n = std::uniform_int_distribution<int>(0, 3000)(rng);
        for (int i = 0; i < n; ++i) {
            wchar_t u = dense[std::uniform_int_distribution<int>(0, 7)(rng)];
            // In sparse rounds a picked non-letter survives only when the draw from 0 to 6 *
            // sparse is 0, odds of 1 in 7 for sparse 1 and 1 in 19 for sparse 3; otherwise a
            // letter taken from i replaces it.
            if (sparse && u != L'a' && std::uniform_int_distribution<int>(0, 6 * sparse)(rng))
                u = L'a' + static_cast<wchar_t>(i % 26);
            s.push_back(u);
            if (u == 0xD83D)
                s.push_back(0xDE00);
        }
        if (round % 10 == 9)
            s.insert(s.begin() + s.size() / 2, 0xDC00); // a broken one
        // Round 8 of every ten gets an extra high surrogate three quarters of the way in.
        if (round % 10 == 8 && !s.empty())
            s.insert(s.begin() + (s.size() * 3) / 4, 0xD800);
        // Every text ends in a newline, so the missing-final-newline refusal never arises here.
        s.push_back(L'\n');
        CTextModel m;
        bool mStripped = false, stripped = false;
        std::string error;
        // The model decides validity; when it refuses, both constructors must throw its message.
        bool ok = m.Load(s, &mStripped, &error);
        if (!ok) {
            EXPECT_FW_THROW(CText(nullptr, s.data(), static_cast<int>(s.size()), &stripped), error);
            EXPECT_FW_THROW(Adopted(s, static_cast<int>(s.size()), &stripped), error);
            continue;
        }
        CText t(nullptr, s.data(), static_cast<int>(s.size()), &stripped);
        EXPECT_EQ(stripped, mStripped);
        ASSERT_TRUE(Buffer(t) == m.Text()) << "round " << round;
        // Built in place: the copy never overtakes what it still has to read.
        bool adoptedStripped = false;
        std::unique_ptr<CText> a = Adopted(s, static_cast<int>(s.size()), &adoptedStripped);
        EXPECT_EQ(adoptedStripped, mStripped);
        ASSERT_TRUE(Buffer(*a) == m.Text()) << "round " << round;
        ASSERT_EQ(a->GetTextLength(), m.TextLength());
        ASSERT_EQ(t.GetLineCount(), m.LineCount());
        // Every line start, the end line's included, must match the model's index in characters.
        for (int y = 0; y <= m.LineCount(); ++y)
            ASSERT_EQ(t.GetIndex(0, y), m.Index(0, y)) << "round " << round << " line " << y;
        ASSERT_EQ(t.GetTextLength(), m.TextLength());
    }
}

// A long text whose sampled parts have few lines: the line arrays estimated
// from them fill up and grow while the text is copied.
TEST(CTextBuild, LineArraysOutgrowTheirEstimate) {
    std::wstring s;
    // 40 lines of 1000 units bring the text to 40000 units.
    while (s.size() < 40000)
        s += std::wstring(999, L'x') + L"\n";
    s += std::wstring(50000, L'\n'); // between the first two samples
    // Lines of 1002 units, each ending in two spaces, up to 3,000,000 units, so stripping must be
    // reported.
    while (s.size() < 3000000)
        s += std::wstring(999, L'y') + L"  \n";
    CTextModel m;
    bool mStripped = false, stripped = false;
    std::string error;
    ASSERT_TRUE(m.Load(s, &mStripped, &error));
    CText t(nullptr, s.data(), static_cast<int>(s.size()), &stripped);
    EXPECT_TRUE(stripped);
    ASSERT_EQ(t.GetLineCount(), m.LineCount());
    EXPECT_TRUE(Buffer(t) == m.Text());
    // Only every 97th line start is compared, over roughly 53000 lines.
    for (int y = 0; y <= m.LineCount(); y += 97)
        ASSERT_EQ(t.GetIndex(0, y), m.Index(0, y)) << y;
    CTextTestAccess a(t);
    // The grown arrays hold more than the lines plus the end line's entry and stay a multiple of
    // 256.
    EXPECT_GT(a.LineCapacity(), t.GetLineCount() + 1);
    EXPECT_EQ(a.LineCapacity() % 256, 0);
}

TEST(CTextBuild, CapacityIsTheNextStepAboveTheText) {
    struct {
        // capacity is the smallest multiple of 16384 above the units, so 16384 units need 32768
        // and 40000 need 49152; lineCapacity is the smallest multiple of 256 above lines + 1
        // entries, so 254 lines fit in 256 and 255 lines need 512.
        int units, lines, capacity, lineCapacity;
    } cases[] = {
        {1, 1, 16384, 256},     {16383, 1, 16384, 256}, {16384, 1, 32768, 256},
        {254, 254, 16384, 256}, {255, 255, 16384, 512}, {40000, 1000, 49152, 1024},
    };
    for (auto& c : cases) {
        // lines - 1 short lines, then one line taking the rest.
        std::wstring s(static_cast<size_t>(c.lines - 1), L'\n');
        // The sizes add up to units: for 40000 units and 1000 lines, 999 newlines, 39000 x's and
        // one final newline.
        s += std::wstring(static_cast<size_t>(c.units - c.lines), L'x') + L"\n";
        CText t(nullptr, s.data(), c.units, nullptr);
        CTextTestAccess a(t);
        EXPECT_EQ(a.Capacity(), c.capacity) << c.units;
        EXPECT_EQ(a.LineCapacity(), c.lineCapacity) << c.lines;
        // The line buffer starts at 128 units whatever the text.
        EXPECT_EQ(a.LineBufferCapacity(), 128);
    }
}

// --- Reading ---------------------------------------------------------------------

TEST(CTextRead, AccessorsCheckTheirArguments) {
    std::wstring s = L"a\xD83D\xDE00z\nx\n";
    CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
    // Size counts units and length counts characters: the pair makes the first line four units but
    // three characters.
    EXPECT_EQ(t.GetLineTextSize(0), 4);
    EXPECT_EQ(t.GetLineTextLength(0), 3);
    // GetChar takes a character position and joins the pair into one code point.
    EXPECT_EQ(t.GetChar(1, 0), 0x1F600);
    EXPECT_EQ(t.GetChar(2, 0), L'z');
    // Past the line end, and anywhere on the end line, GetCharOrSpace reads a space.
    EXPECT_EQ(t.GetCharOrSpace(3, 0), L' ');
    EXPECT_EQ(t.GetCharOrSpace(9, 2), L' ');
    EXPECT_EQ(t.GetLinePos(2, 0), 3);
    // GetLinePos maps character positions to unit offsets; past the end each virtual character
    // adds one unit, so 4 units plus 2 give 6.
    EXPECT_EQ(t.GetLinePos(5, 0), 6);
    EXPECT_EQ(t.GetIndex(3, 0), 3);
    EXPECT_EQ(t.GetIndex(1, 1), 5);
    // Index 5 is the final newline, at unit 6 because the pair takes two units.
    EXPECT_EQ(t.UnitFromIndex(5), 6);
    EXPECT_EQ(t.IndexFromUnit(2), 1); // inside the pair

    EXPECT_FW_THROW(t.GetLineText(-1), "CText::GetLineText() - Invalid line index");
    EXPECT_FW_THROW(t.GetLineText(3), "CText::GetLineText() - Invalid line index");
    EXPECT_FW_THROW(t.GetLineTextSize(3), "CText::GetLineTextSize() - Invalid line index");
    EXPECT_FW_THROW(t.GetLineTextLength(-1), "CText::GetLineTextLength() - Invalid line index");
    // GetChar refuses the newline position, the end line and a negative x; GetIndex allows x only
    // up to the line length, with no virtual space.
    EXPECT_FW_THROW(t.GetChar(3, 0), "CText::GetChar() - Invalid location");
    EXPECT_FW_THROW(t.GetChar(0, 2), "CText::GetChar() - Invalid location");
    EXPECT_FW_THROW(t.GetChar(-1, 0), "CText::GetChar() - Invalid location");
    EXPECT_FW_THROW(t.GetIndex(0, 3), "CText::GetIndex() - Invalid line index");
    EXPECT_FW_THROW(t.GetIndex(4, 0), "CText::GetIndex() - Invalid insert point");
    EXPECT_FW_THROW(t.GetIndex(-1, 0), "CText::GetIndex() - Invalid insert point");
    // The text has 6 characters, so 7 is past even the end position.
    EXPECT_FW_THROW(t.LineFromIndex(-1), "CText::LineFromIndex() - Invalid index");
    EXPECT_FW_THROW(t.LineFromIndex(7), "CText::LineFromIndex() - Invalid index");
    EXPECT_FW_THROW(t.UnitFromIndex(7), "CText::UnitFromIndex() - Invalid index");
    EXPECT_FW_THROW(t.IndexFromUnit(9), "CText::IndexFromUnit() - Invalid unit offset");
}

TEST(CTextRead, PosFromIndexWalksCharacters) {
    // The literal is split because a hex escape runs on through every hex digit: written together,
    // \xDE00b would be read as one escape.
    const wchar_t line[] = L"a\xD83D\xDE00"
                           L"b\n";
    EXPECT_EQ(CText::PosFromIndex(line, 0), 0);
    // Index 2 is b, at unit 3 after the pair's two units.
    EXPECT_EQ(CText::PosFromIndex(line, 2), 3);
    EXPECT_EQ(CText::PosFromIndex(line, 3), 4);
    // With no text, each index counts as one unit.
    EXPECT_EQ(CText::PosFromIndex(nullptr, 2), 2);
    EXPECT_FW_THROW(CText::PosFromIndex(line, -1), "CText::PosFromIndex() - Index out of range");
    const wchar_t lone[] = L"a\xDC00";
    // The walk refuses a low half with no high half before it, and a high half followed by x.
    EXPECT_FW_THROW(CText::PosFromIndex(lone, 2), "CText::PosFromIndex() - Invalid string data");
    const wchar_t cut[] = L"\xD800x";
    EXPECT_FW_THROW(CText::PosFromIndex(cut, 1), "CText::PosFromIndex() - Invalid string data");
}

struct SRangeCase {
    // Start and end of the range, each as character x and line y.
    CTextLocation s, e;
    const wchar_t* text; // nullptr: "Invalid arguments"
    // Expected length of the copied text in characters.
    int length;
};

TEST(CTextRead, CopyRangeReadsVirtualSpaceAsSpaces) {
    std::wstring s = L"ab\n\ncde\n";
    // The text lines are "ab", "" and "cde", then the end line. A range past a line end reads
    // spaces up to its end x, but a gap that runs into a newline adds nothing, so (5,0) to (0,2)
    // yields only the two newlines. A start after the end, a line past the end line and negative
    // coordinates are refused.
    const SRangeCase cases[] = {
        {{0, 0}, {0, 0}, L"", 0},
        {{1, 0}, {2, 0}, L"b", 1},
        {{3, 0}, {5, 0}, L"  ", 2},
        {{1, 0}, {4, 0}, L"b  ", 3},
        {{1, 0}, {1, 2}, L"b\n\nc", 4},
        {{5, 0}, {0, 2}, L"\n\n", 2},
        {{1, 2}, {5, 2}, L"de  ", 4},
        {{0, 1}, {2, 3}, L"\ncde\n  ", 7},
        {{0, 0}, {0, 3}, L"ab\n\ncde\n", 8},
        {{1, 0}, {0, 0}, nullptr, 0},
        {{0, 0}, {0, 4}, nullptr, 0},
        {{-1, 0}, {0, 1}, nullptr, 0},
        {{0, -1}, {0, 1}, nullptr, 0},
    };
    for (int edited = 0; edited < 2; ++edited) {
        CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
        if (edited) {
            // The same text, with line 2 in the edit buffer and not written back.
            t.InsertChar(L'X', 0, 2);
            t.RemoveChar(0, 2);
        }
        for (const SRangeCase& c : cases) {
            SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " edited " << edited);
            int length = -1;
            if (!c.text) {
                EXPECT_FW_THROW(t.CopyRange(c.s, c.e, &length), "Invalid arguments");
                continue;
            }
            EXPECT_TRUE(W(t.CopyRange(c.s, c.e, &length)) == c.text);
            EXPECT_EQ(length, c.length);
        }
    }
}

TEST(CTextRead, LocationAddCountsNewlinesAsCharacters) {
    std::wstring s = L"ab\n\ncde\n";
    CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
    struct {
        CTextLocation from;
        int n;
        CTextLocation to;
    } cases[] = {
        {{0, 0}, 0, {0, 0}}, {{5, 0}, 0, {5, 0}}, {{0, 0}, 2, {2, 0}}, {{0, 0}, 3, {0, 1}},
        {{5, 0}, 1, {0, 1}}, {{1, 0}, 3, {0, 2}}, {{0, 0}, 8, {0, 3}}, {{2, 2}, 2, {0, 3}},
    };
    // A position past a line end counts as sitting on its newline, so (5,0) plus 1 reaches (0,1);
    // (1,0) plus 3 passes b and two newlines to (0,2).
    for (auto& c : cases)
        EXPECT_EQ(t.LocationAdd(c.from, c.n), c.to) << c.from.x << "," << c.from.y << "+" << c.n;
    // Adding past the 8 characters, adding from the end line, a negative count and a start beyond
    // the end line are all refused.
    EXPECT_FW_THROW(t.LocationAdd(CTextLocation(0, 0), 9), "CText::LocationAdd() - Invalid length");
    EXPECT_FW_THROW(t.LocationAdd(CTextLocation(0, 3), 1), "CText::LocationAdd() - Invalid length");
    EXPECT_FW_THROW(t.LocationAdd(CTextLocation(0, 0), -1),
                    "CText::LocationAdd() - Invalid length");
    EXPECT_FW_THROW(t.LocationAdd(CTextLocation(0, 4), 1),
                    "CText::LocationAdd() - Invalid location");
}

// Line 1 of "abc\ndef\nghi\n" is edited and not written back: it grew to
// "dXYef", or shrank to "f".
TEST(CTextRead, LineFromIndexWithAnEditedLine) {
    std::wstring s = L"abc\ndef\nghi\n";
    struct {
        bool grow;
        int index, line, x;
    } cases[] = {
        {true, 0, 0, 0},  {true, 3, 0, 3},  {true, 4, 1, 0},  {true, 8, 1, 4},   {true, 9, 1, 5},
        {true, 10, 2, 0}, {true, 13, 2, 3}, {true, 14, 3, 0}, {false, 3, 0, 3},  {false, 4, 1, 0},
        {false, 5, 1, 1}, {false, 6, 2, 0}, {false, 9, 2, 3}, {false, 10, 3, 0},
    };
    for (auto& c : cases) {
        CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
        if (c.grow) {
            t.InsertChar(L'X', 1, 1);
            t.InsertChar(L'Y', 2, 1);
        } else {
            t.RemoveChar(0, 1);
            t.RemoveChar(0, 1);
        }
        // The edited line is held apart and not written back, so each conversion below must
        // account for its changed length.
        ASSERT_EQ(CTextTestAccess(t).EditedLine(), 1);
        ASSERT_TRUE(CTextTestAccess(t).Dirty());
        EXPECT_EQ(t.LineFromIndex(c.index), c.line) << c.grow << " " << c.index;
        EXPECT_EQ(t.LocationFromIndex(c.index), CTextLocation(c.x, c.line)) << c.index;
        EXPECT_EQ(t.GetIndex(c.x, c.line), c.index);
    }
}

// --- Source blocks ---------------------------------------------------------------------

TEST(CTextSource, BlocksFollowTheEditedLine) {
    std::wstring s = L"one\ntwo\nthree\n";
    struct {
        int line;   // line to edit, -1 none
        bool empty; // remove its characters
        int blocks; // expected number of blocks
    } cases[] = {
        {-1, false, 1}, {1, false, 3}, {1, true, 2}, {0, false, 2},
        {0, true, 1},   {2, false, 3}, {2, true, 2},
    };
    // An edited middle or last line gives three blocks and an edited first line two; emptying the
    // edited line gives one block fewer in each case.
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "line " << c.line << " empty " << c.empty);
        CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
        CTextModel m;
        bool stripped;
        std::string error;
        m.Load(s, &stripped, &error);
        if (c.line >= 0) {
            t.InsertChar(L'#', 0, c.line);
            m.InsertChar(L'#', 0, c.line);
            if (c.empty) {
                // Removes from the start until the line is empty, keeping the model in step.
                while (t.GetLineTextLength(c.line) > 0) {
                    t.RemoveChar(0, c.line);
                    m.RemoveChar(0, c.line);
                }
            }
        }
        // Snapshot of the stored text, to show that reading leaves the edited line unwritten.
        std::wstring stored = CTextTestAccess(t).StoredText();
        int blocks = 0;
        // ReadAll reads the blocks to the end and counts them; joined, they must equal the model's
        // text.
        EXPECT_TRUE(ReadAll(t, &blocks) == m.Text());
        EXPECT_EQ(blocks, c.blocks);
        // Reading wrote nothing back.
        EXPECT_TRUE(CTextTestAccess(t).StoredText() == stored);
        const void* data;
        uint32_t bytes;
        // Reading again after the last block is refused.
        EXPECT_FW_THROW(t.ReadData(&data, &bytes), "Invalid state");
        EXPECT_FW_THROW(t.ReadDataSize(2, &data), "CText::ReadDataSize() - Method not implemented");
    }
}

TEST(CTextSource, EmptyTextEndsAtTheFirstRead) {
    CText t(nullptr);
    // Even an empty text yields one read, and that read ends the data; ResetRead starts over.
    t.ResetRead();
    EXPECT_TRUE(t.HasData());
    const void* data;
    uint32_t bytes;
    EXPECT_TRUE(t.ReadData(&data, &bytes));
    EXPECT_FALSE(t.HasData());
    t.ResetRead();
    EXPECT_TRUE(t.HasData());
}

// A line whose size is to be recounted (its last character removed) is
// measured, not handed out with an unknown size.
TEST(CTextSource, EditedLineOfUnknownSize) {
    std::wstring s = L"ab  c\nx\n";
    CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
    // Removing c leaves "ab  " ending in spaces, so the line's size must be measured again, and
    // the block handed out drops them.
    t.RemoveChar(4, 0);
    ASSERT_TRUE(CTextTestAccess(t).SizeUnknown());
    EXPECT_TRUE(ReadAll(t) == L"ab\nx\n");
}

// --- Growth -------------------------------------------------------------------------------

TEST(CTextGrowth, BufferGrowsPastItsStep) {
    // 16383 units sit just below the first step of 16384.
    std::wstring s = std::wstring(16382, L'a') + L"\n";
    CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
    ASSERT_EQ(CTextTestAccess(t).Capacity(), 16384);
    t.InsertChar(L'b', 0, 0);
    EXPECT_EQ(CTextTestAccess(t).Capacity(), 16384); // typing stays in the line buffer
    // Writing the line back makes 16384 units, and the buffer grows by whole steps to hold them.
    t.GetBuffer();
    EXPECT_GT(CTextTestAccess(t).Capacity(), 16384);
    EXPECT_EQ(CTextTestAccess(t).Capacity() % 16384, 0);
    EXPECT_TRUE(Buffer(t) == L"b" + s);
    t.SplitLine(1, 0);
    EXPECT_EQ(t.GetLineTextSize(1), 16382);
    EXPECT_EQ(t.GetIndex(0, 2), 16385);
    EXPECT_EQ(t.LineFromIndex(16384), 1);
}

TEST(CTextGrowth, LineArraysGrowPastTheirStep) {
    std::wstring s;
    for (int i = 0; i < 254; ++i)
        s += L"line" + std::to_wstring(i) + L"\n";
    CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
    // 254 lines plus the end entry fit in 256.
    ASSERT_EQ(CTextTestAccess(t).LineCapacity(), 256);
    t.SplitLine(2, 100); // 255 lines: 256 entries
    EXPECT_EQ(CTextTestAccess(t).LineCapacity(), 512);
    tlib::TString more[3] = {T(L"x"), T(L"y"), T(L"z")};
    // Three lines inserted before the end line, at index 255, bring the count to 258.
    t.InsertLines(255, more, 3);
    EXPECT_EQ(t.GetLineCount(), 258);
    CTextModel m;
    bool stripped;
    std::string error;
    m.Load(s, &stripped, &error);
    m.Replace(CTextLocation(2, 100), CTextLocation(2, 100), L"\n");
    std::vector<std::wstring> ml = {L"x", L"y", L"z"};
    m.ReplaceLines(255, 0, &ml, 3);
    EXPECT_TRUE(Buffer(t) == m.Text());
    for (int y = 0; y <= m.LineCount(); ++y)
        ASSERT_EQ(t.GetIndex(0, y), m.Index(0, y)) << y;
}

TEST(CTextGrowth, AppendLineAtTheBoundaries) {
    // 16383 empty lines: the appended newline is unit 16384, one past the
    // buffer's first step.
    std::wstring s(16383, L'\n');
    CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
    t.InsertChar(L'a', 0, t.GetLineCount()); // appends a line, then types
    EXPECT_EQ(t.GetLineCount(), 16384);
    // The appended line holds just a.
    EXPECT_EQ(t.GetLineTextSize(16383), 1);
    EXPECT_TRUE(Buffer(t) == s + L"a\n");
    CTextTestAccess a(t);
    // Capacity stays strictly above the stored units after the append too.
    EXPECT_GT(a.Capacity(), a.StoredSize());
    EXPECT_GT(a.LineCapacity(), t.GetLineCount() + 1);
}

// --- The fence ---------------------------------------------------------------------------

TEST(CTextFence, CalledBeforeTheStoredTextChanges) {
    std::wstring s = L"abc\ndef\n";
    CCountingFence fence;
    {
        CText t(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
        t.SetFence(&fence);
        t.InsertChar(L'x', 0, 0);
        t.InsertChar(L'y', 0, 0);
        t.RemoveChar(0, 0);
        EXPECT_EQ(fence.calls, 0) << "typing in the line buffer";
        // Measuring, reading the blocks and copying a range leave the stored text alone.
        t.GetTextSize();
        ReadAll(t);
        t.CopyRange(CTextLocation(0, 0), CTextLocation(2, 0), nullptr);
        EXPECT_EQ(fence.calls, 0) << "reading";
        t.GetBuffer();
        EXPECT_EQ(fence.calls, 1) << "write-back";
        t.GetBuffer();
        EXPECT_EQ(fence.calls, 1) << "nothing left to write back";
        t.InsertChar(L'z', 0, 1); // the line was written back: loading needs no write
        EXPECT_EQ(fence.calls, 1);
        t.InsertChar(L'z', 0, 0); // writes line 1 back
        EXPECT_EQ(fence.calls, 2);
        // Removing a line changes the stored text, with at least one more fence call.
        t.RemoveLine(1);
        EXPECT_GE(fence.calls, 3);
        int before = fence.calls;
        t.SplitLine(1, 0);
        EXPECT_GT(fence.calls, before);
        before = fence.calls;
        // Without a fence, the same kind of change makes no call.
        t.SetFence(nullptr);
        t.SplitLine(1, 0);
        t.SetFence(&fence);
        EXPECT_EQ(fence.calls, before);
    }
    EXPECT_GT(fence.calls, 0);
    int atEnd = fence.calls;
    {
        // An empty text with a fence still calls it once when destroyed.
        CText t(nullptr);
        t.SetFence(&fence);
    }
    EXPECT_EQ(fence.calls, atEnd + 1) << "the destructor frees the stored text";
}

// --- The change count ------------------------------------------------------------

// Every change announced to the handler counts once; reading, a write-back
// and an edit that fails or stores nothing do not count.
TEST(CTextChangeCount, CountsTheAnnouncedChanges) {
    std::wstring s = L"abc\ndef\n";
    CRecordingHandler handler;
    CText t(&handler, s.data(), static_cast<int>(s.size()), nullptr);
    // Unsigned subtraction keeps the difference right even if the count wraps around.
    const unsigned start = t.GetChangeCount();
    // Counts the recorded events whose start flag is clear.
    auto changes = [&] {
        int n = 0;
        for (const SEvent& e : handler.events)
            n += e.start ? 0 : 1;
        return n;
    };
    t.InsertChar(L'x', 1, 0);
    t.ReplaceChar(L'y', 1, 0);
    t.RemoveChar(1, 0);
    EXPECT_EQ(t.GetChangeCount() - start, 3u);
    ReadAll(t);
    t.GetBuffer();
    t.CopyRange(CTextLocation(0, 0), CTextLocation(1, 1), nullptr);
    t.InsertChar(L' ', 9, 0); // a space beyond the end stores nothing
    EXPECT_FW_THROW(t.InsertChar(L'\n', 0, 0), "CText::InsertChar() - Invalid character");
    EXPECT_EQ(t.GetChangeCount() - start, 3u);
    // This call and the next two raise the count from 3 to 7, so three calls announce four
    // changes.
    t.InsertChar(L'z', 2, 2); // on the end line: a line is appended first
    t.ReplaceLines(0, 1, nullptr, 0);
    t.Replace(CTextLocation(0, 0), CTextLocation(1, 1), T(L"q\n"));
    EXPECT_EQ(t.GetChangeCount() - start, 7u);
    // Each counted change matches exactly one recorded event with a clear start flag.
    EXPECT_EQ(static_cast<int>(t.GetChangeCount() - start), changes());
}

} // namespace
} // namespace Test
} // namespace Inkwell
