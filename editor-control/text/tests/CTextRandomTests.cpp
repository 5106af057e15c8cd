// Seeded random edits applied to CText and to the plain model side by side.
// After every step the whole state is compared: the text (through the line
// accessors, the source blocks and, now and then, GetBuffer), the index
// conversions, the notifications and what the handler read in them, and the
// fence: the stored text never changes without the fence having been called
// first.
#include "TextTestSupport.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <cstdio>
#include <random>

namespace Inkwell {
namespace Test {
namespace {

// Checks at its first call in a step that the stored text has not changed
// yet: readers stopped there stay stopped for the rest of the step.
class CCheckingFence : public ITextFence {
public:
    // The CText whose stored text is compared; set by CRandomRun after the text is built.
    const CText* text = nullptr;
    // Address and copy of the stored text, taken by Step before each operation.
    const wchar_t* storedPtr = nullptr;
    std::wstring stored;
    // Armed by Step at the start of each step, so only the first call in that step compares.
    bool first = false;
    // Counts every call; Step compares this count before and after to see whether the fence ran.
    int calls = 0;
    // Calls after the first in a step are only counted, because by then the text may already have
    // changed legitimately.
    void BeforeStoredTextChange() override {
        ++calls;
        if (!first)
            return;
        first = false;
        CTextTestAccess a(*text);
        EXPECT_EQ(a.Stored(), storedPtr) << "stored text moved before the fence";
        EXPECT_TRUE(a.StoredText() == stored) << "stored text changed before the fence";
    }
};

// Tallies which states the random steps actually met. The tests add these up and require minimum
// counts, so a seed change that stops reaching a state makes a test fail.
struct SCoverage {
    int noLine = 0, clean = 0, dirty = 0, unknownSize = 0, firstLine = 0, lastLine = 0;
    // `errors` counts steps where the model expected an error, `multiLine` counts changes that
    // span lines, and `growth` counts steps that changed the buffer capacity.
    int errors = 0, multiLine = 0, growth = 0;
    // Steps that moved the edited line within its buffer (the units before
    // a change moved instead of those after it), and that gave it room in
    // front.
    int frontMoves = 0, frontRoom = 0;
};

// Applies each random operation to the simple model and to CText in the same order. Step compares
// the result, the error and the notifications of one operation. Check compares the whole text
// state.
class CRandomRun {
public:
    // With fullChecks every insert point is checked after a step; without,
    // the run favours inserting, so that the text grows.
    CRandomRun(unsigned seed, const std::wstring& initial, bool fullChecks)
        : rng(seed), fullChecks(fullChecks) {
        bool stripped = false;
        std::string error;
        // The model is loaded first so that its stripped flag can be compared with the one CText
        // reports for the same input.
        EXPECT_TRUE(model.Load(initial, &stripped, &error));
        bool textStripped = false;
        text.reset(
            new CText(&handler, initial.data(), static_cast<int>(initial.size()), &textStripped));
        EXPECT_EQ(textStripped, stripped);
        handler.text = text.get();
        fence.text = text.get();
        // The fence is installed only after both pointers to the text are set, because its first
        // call reads the text.
        text->SetFence(&fence);
    }
    // The fence is declared after the text and is destroyed before it, so the text must stop
    // calling it here.
    ~CRandomRun() { text->SetFence(nullptr); }

    void Run(int steps) {
        // The loop stops at the first failure, so the trace names the step that went wrong and not
        // later ones.
        for (int i = 0; i < steps && !::testing::Test::HasFailure(); ++i) {
            step = i;
            Step();
            // Reading the sizes settles a line buffer whose size is to be
            // recounted; some steps go on without reading, so that the next
            // edit meets that state.
            if (Chance(75))
                Check();
        }
        // A final Check runs even when the last step skipped its own check.
        Check();
    }

    SCoverage coverage;
    // Percent of the replacements whose text is long (up to a few hundred
    // units), for the block-wise scans of a long insertion.
    int longTexts = 0;
    // Percent of the insert points picked within a few characters of a
    // line's start or end (on long lines, where the shorter side moves).
    int nearEnds = 0;

private:
    // Seeded, so a failing seed replays the same steps. Every Chance and Rand call moves the
    // sequence, so the order of calls matters.
    std::mt19937 rng;
    bool fullChecks;
    CTextModel model;
    std::unique_ptr<CText> text;
    CRecordingHandler handler;
    CCheckingFence fence;
    int step = 0;

    int Rand(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(int percent) { return Rand(0, 99) < percent; }

    int PickLine() {
        CTextTestAccess a(*text);
        int n = model.LineCount();
        if (a.EditedLine() >= 0 && Chance(40))
            return std::min(n, std::max(0, a.EditedLine() + Rand(-1, 1)));
        if (Chance(2))
            return Chance(50) ? -1 : n + 1;
        if (Chance(10))
            return n;
        return Rand(0, n);
    }

    int PickX(int y) {
        // Lines outside 0..n get length 0 here; their x still runs through the cases below.
        int len = y >= 0 && y <= model.LineCount() ? model.Length(y) : 0;
        if (Chance(1))
            return -1;
        if (nearEnds > 0 && Chance(nearEnds))
            return Chance(50) ? Rand(0, std::min(len, 8)) : std::max(0, len - Rand(0, 8));
        // One case in six picks the end of the line and one picks 1 to 4 past it. One picks the
        // start, and three pick a point inside.
        switch (Rand(0, 5)) {
        case 0:
            return len;
        case 1:
            return len + Rand(1, 4);
        case 2:
            return 0;
        default:
            return Rand(0, len);
        }
    }

    CTextLocation PickLocation() {
        int y = PickLine();
        int x = PickX(y);
        // On line n, 80% of picks are moved to x 0, so most picks there use the line's start.
        if (y == model.LineCount() && Chance(80))
            x = 0;
        return CTextLocation(x, y);
    }

    int PickChar() {
        // 0xE9 takes one UTF-16 unit and 0x1F600 takes a surrogate pair, so unit and character
        // counts differ.
        static const int chars[] = {'a', 'b', 'c', ' ', ' ', '\t', 0xE9, 0x1F600, 'x', 'y'};
        if (Chance(3)) {
            // Lone surrogates, -1, a value above 0x10FFFF and a newline; 3% of picks use one of
            // these to reach the error path.
            static const int bad[] = {0xD800, 0xDC00, -1, 0x110000, '\n'};
            return bad[Rand(0, 4)];
        }
        return chars[Rand(0, 9)];
    }

    // Draws 0 to maxLen pieces. Index 8 adds a surrogate pair, so the text can be longer than
    // maxLen in units.
    std::wstring PickText(int maxLen) {
        static const wchar_t units[] = {L'a', L'b', L' ', L' ', L'\n', L'\t', 0xE9, L'z'};
        std::wstring s;
        if (longTexts > 0 && Chance(longTexts))
            maxLen = 600;
        int n = Rand(0, maxLen);
        for (int i = 0; i < n; ++i) {
            int k = Rand(0, 8);
            if (k == 8) {
                s += L"\xD83D\xDE00"; // U+1F600
            } else {
                s.push_back(units[k]);
            }
        }
        // In 3% of texts a lone surrogate is inserted at a random place, to reach the error path.
        if (Chance(3))
            s.insert(s.begin() + Rand(0, static_cast<int>(s.size())), Chance(50) ? 0xDC00 : 0xD800);
        if (Chance(15))
            s += L"\n";
        return s;
    }

    // Records the state the step starts in, before the operation changes it.
    void NoteState() {
        CTextTestAccess a(*text);
        int line = a.EditedLine();
        if (line < 0) {
            ++coverage.noLine;
            return;
        }
        (a.Dirty() ? coverage.dirty : coverage.clean)++;
        if (a.SizeUnknown())
            ++coverage.unknownSize;
        if (line == 0)
            ++coverage.firstLine;
        if (line == text->GetLineCount() - 1)
            ++coverage.lastLine;
    }

    void Step() {
        NoteState();
        CTextTestAccess a(*text);
        // The snapshot for the fence and the values below are taken before the operation, so that
        // afterwards Step can tell what the operation changed.
        fence.storedPtr = a.Stored();
        fence.stored = a.StoredText();
        fence.first = true;
        int fenceCalls = fence.calls;
        int capacity = a.Capacity();
        int editedLine = a.EditedLine();
        int lineFront = a.LineFront();
        // A copy of the model before the step, for the text that TextChangeStart must still see.
        CTextModel before = model;
        handler.Clear();
        // In one step in ten the handler also reads the whole text during TextChangeStart.
        handler.readWhole = Chance(10);

        SResult expected;
        std::string what;
        std::string error;
        // Out of 100: 28 InsertChar, 10 ReplaceChar, 15 RemoveChar, 5 SplitLine or JoinLine, 20
        // Replace, 12 line replacements, 5 GetBuffer and 5 CopyRange.
        int op = Rand(0, 99);
        try {
            if (op < 28) {
                int cp = PickChar();
                CTextLocation l = PickLocation();
                what = "InsertChar(" + std::to_string(cp) + "," + std::to_string(l.x) + "," +
                       std::to_string(l.y) + ")";
                // The model reports an expected error in its result, while CText throws; the catch
                // below collects the thrown message for comparison.
                expected = model.InsertChar(cp, l.x, l.y);
                text->InsertChar(cp, l.x, l.y);
            } else if (op < 38) {
                int cp = PickChar();
                CTextLocation l = PickLocation();
                what = "ReplaceChar";
                expected = model.ReplaceChar(cp, l.x, l.y);
                text->ReplaceChar(cp, l.x, l.y);
            } else if (op < 53) {
                CTextLocation l = PickLocation();
                what = "RemoveChar(" + std::to_string(l.x) + "," + std::to_string(l.y) + ")";
                expected = model.RemoveChar(l.x, l.y);
                text->RemoveChar(l.x, l.y);
            } else if (op < 58) {
                CTextLocation l = PickLocation();
                bool split = Chance(50);
                what = std::string(split ? "SplitLine(" : "JoinLine(") + std::to_string(l.x) + "," +
                       std::to_string(l.y) + ")";
                if (split) {
                    expected = model.Replace(l, l, L"\n");
                    text->SplitLine(l.x, l.y);
                } else {
                    // JoinLine is modelled as removing from the point to the start of the next
                    // line. It needs a line that has a following line, 0..n-1.
                    if (l.y < 0 || l.y >= model.LineCount())
                        expected.error = "Invalid arguments";
                    else
                        expected = model.Replace(l, CTextLocation(0, l.y + 1), L"");
                    text->JoinLine(l.x, l.y);
                }
            } else if (op < 78) {
                CTextLocation s = PickLocation();
                CTextLocation e = PickLocation();
                // 5% of reversed ranges are kept as they are, to reach the error for a start after
                // the end.
                if (e < s && Chance(95))
                    std::swap(s, e);
                // Usually the end is moved to within three characters of the start on the same
                // line.
                if (Chance(fullChecks ? 30 : 90))
                    e = CTextLocation(s.x + Rand(0, 3), s.y);
                std::wstring t = PickText(Chance(20) || !fullChecks ? 30 : 6);
                what = "Replace((" + std::to_string(s.x) + "," + std::to_string(s.y) + "),(" +
                       std::to_string(e.x) + "," + std::to_string(e.y) + "), len " +
                       std::to_string(t.size()) + ")";
                expected = model.Replace(s, e, t);
                text->Replace(s, e, T(t));
            } else if (op < 90) {
                int line = PickLine();
                int count = fullChecks ? Rand(-3, 3) : Rand(-1, 1);
                // 2% of counts are INT_MAX or INT_MIN, so that sums of line and count can
                // overflow.
                if (Chance(2))
                    count = Chance(50) ? INT_MAX : INT_MIN;
                int n = Rand(fullChecks ? 0 : 1, 3);
                std::vector<std::wstring> lines;
                for (int i = 0; i < n; ++i) {
                    std::wstring l = PickText(8);
                    if (Chance(85))
                        l.erase(std::remove(l.begin(), l.end(), L'\n'), l.end());
                    lines.push_back(l);
                }
                std::vector<tlib::TString> ts;
                for (const std::wstring& l : lines)
                    ts.push_back(T(l));
                int newCount = n;
                bool nullLines = n == 0 && Chance(50);
                if (Chance(2))
                    newCount = -1;
                what = "ReplaceLines(" + std::to_string(line) + "," + std::to_string(count) + "," +
                       std::to_string(newCount) + ")";
                const tlib::TString* tp = nullLines ? nullptr : ts.data();
                expected = model.ReplaceLines(line, count, nullLines ? nullptr : &lines, newCount);
                // The shorter forms, where the arguments fit one.
                int form = Rand(0, 5);
                if (form == 1 && count == 0 && newCount == 1) {
                    text->InsertLine(line, ts[0]);
                } else if (form == 2 && count == 0 && newCount >= 0) {
                    text->InsertLines(line, tp, newCount);
                } else if (form == 3 && count == 1 && newCount == 0) {
                    text->RemoveLine(line);
                } else if (form == 4 && newCount == 0) {
                    text->RemoveLines(line, count);
                } else if (form == 5 && count == 1 && newCount == 1) {
                    text->ReplaceLine(line, ts[0]);
                } else {
                    text->ReplaceLines(line, count, tp, newCount);
                }
            } else if (op < 95) {
                what = "GetBuffer";
                const wchar_t* b = text->GetBuffer();
                EXPECT_TRUE(std::wstring(b, text->GetTextSize()) == model.Text()) << what;
            } else {
                CTextLocation s = PickLocation();
                CTextLocation e = PickLocation();
                what = "CopyRange";
                // This mirrors which ranges the model expects CopyRange to accept. Anything else
                // should throw "Invalid arguments".
                bool valid = s <= e && s.y >= 0 && e.y >= 0 && s.y <= model.LineCount() &&
                             e.y <= model.LineCount() && s.x >= 0 && e.x >= 0;
                if (!valid)
                    expected.error = "Invalid arguments";
                int len = -1;
                std::wstring got = W(text->CopyRange(s, e, &len));
                EXPECT_TRUE(got == model.Range(s, e)) << what;
                // The reported length counts code points, so a surrogate pair counts once.
                EXPECT_EQ(len, static_cast<int>(ToCodePoints(got).size()));
            }
        } catch (const fw::Exception& ex) {
            error = ex.Message();
        }

        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        EXPECT_EQ(error, expected.error);
        if (!expected.error.empty())
            ++coverage.errors;
        // A failing call must not notify and must leave the text size as the model has it.
        if (!error.empty()) {
            EXPECT_TRUE(handler.events.empty()) << "notified before failing";
            EXPECT_TRUE(text->GetTextSize() == static_cast<int>(model.Text().size()));
            return;
        }
        EXPECT_EQ(Describe(handler.events), Describe(expected.events));
        // With two events, the first gives the old range, which the handler must have read before
        // anything changed. The second gives the new range.
        if (expected.events.size() == 2) {
            const SEvent& s = expected.events[0];
            EXPECT_TRUE(handler.removed == before.Range(s.a, s.b))
                << "TextChangeStart did not see the old text";
            if (handler.readWhole) {
                EXPECT_TRUE(handler.whole == before.Text()) << "GetBuffer at TextChangeStart";
            }
            const SEvent& c = expected.events[1];
            if (expected.checkInserted && c.a <= c.c) {
                EXPECT_TRUE(handler.inserted == expected.inserted) << "TextChanged range";
            }
            if (c.b.y != c.a.y || c.c.y != c.a.y)
                ++coverage.multiLine;
        }
        // The fence comes before every change of the stored text.
        if (a.Stored() != fence.storedPtr || a.StoredText() != fence.stored) {
            EXPECT_GT(fence.calls, fenceCalls) << "stored text changed without the fence";
        }
        if (a.Capacity() != capacity)
            ++coverage.growth;
        // The edited line is the same as before the step but starts at a different offset. Moving
        // it on by more than one unit means room was made in front of it.
        if (a.EditedLine() >= 0 && a.EditedLine() == editedLine && a.LineFront() != lineFront) {
            ++coverage.frontMoves;
            if (a.LineFront() > lineFront + 1)
                ++coverage.frontRoom;
        }
    }

    void Check() {
        SCOPED_TRACE("after step " + std::to_string(step));
        CTextTestAccess a(*text);
        const std::wstring expected = model.Text();
        const int n = model.LineCount();
        // ASSERT stops the check at the first mismatch, since later comparisons would repeat it.
        ASSERT_EQ(text->GetLineCount(), n);
        ASSERT_EQ(text->GetTextSize(), static_cast<int>(expected.size()));
        ASSERT_EQ(text->GetTextLength(), model.TextLength());
        ASSERT_TRUE(ReadAll(*text) == expected);

        // The buffer grows in steps of 16384 units, the line array in steps of 256 entries and the
        // line buffer in steps of 128. Each must have room to spare.
        EXPECT_EQ(a.Capacity() % 16384, 0);
        EXPECT_GT(a.Capacity(), a.StoredSize());
        EXPECT_EQ(a.LineCapacity() % 256, 0);
        EXPECT_GT(a.LineCapacity(), n + 1);
        EXPECT_EQ(a.LineBufferCapacity() % 128, 0);
        EXPECT_TRUE(a.LineBufferTailIsSpaces());

        // Line n, after the last newline, has no text of its own.
        EXPECT_EQ(text->GetLineText(n), nullptr);
        EXPECT_EQ(text->GetLineTextSize(n), 0);
        for (int y = 0; y < n; ++y) {
            std::wstring line = ToUnits(model.Line(y));
            ASSERT_EQ(text->GetLineTextSize(y), static_cast<int>(line.size())) << "line " << y;
            ASSERT_EQ(text->GetLineTextLength(y), model.Length(y)) << "line " << y;
            ASSERT_TRUE(std::wstring(text->GetLineText(y), line.size()) == line) << "line " << y;
        }
        if (!fullChecks)
            return;

        // Index conversions, both ways, at every insert point.
        int index = 0;
        int unit = 0;
        for (int y = 0; y <= n; ++y) {
            const std::u32string& line = model.Line(y);
            int lineUnit = 0;
            for (int x = 0; x <= static_cast<int>(line.size()); ++x) {
                ASSERT_EQ(text->GetIndex(x, y), index);
                ASSERT_EQ(text->LocationFromIndex(index), CTextLocation(x, y)) << index;
                ASSERT_EQ(text->UnitFromIndex(index), unit + lineUnit);
                ASSERT_EQ(text->IndexFromUnit(unit + lineUnit), index);
                ASSERT_EQ(text->GetLinePos(x, y), lineUnit);
                if (x < static_cast<int>(line.size())) {
                    ASSERT_EQ(text->GetChar(x, y), static_cast<int>(line[x]));
                    if (line[x] >= 0x10000) {
                        // Both units of a pair map back to the pair's own index.
                        ASSERT_EQ(text->IndexFromUnit(unit + lineUnit + 1), index);
                    }
                    lineUnit += line[x] >= 0x10000 ? 2 : 1;
                }
                ++index;
            }
            // One more unit for the newline that ends the line.
            unit += lineUnit + 1;
        }
        ASSERT_EQ(text->GetCharOrSpace(model.Length(0) + 2, 0), L' ');
        EXPECT_FW_THROW(text->GetIndex(model.Length(n > 0 ? n - 1 : 0) + 1, n > 0 ? n - 1 : 0),
                        "CText::GetIndex() - Invalid insert point");

        // LocationAdd from a random place, against the model's index.
        CTextLocation from = CTextLocation(Rand(0, 6), Rand(0, n));
        // x may lie past the line's end, so the model's index is taken at the line end.
        int fromIndex = model.Index(std::min(from.x, model.Length(from.y)), from.y);
        // add may exceed what is left by one, which must throw; an add of 0 is skipped.
        int add = Rand(0, model.TextLength() - fromIndex + 1);
        if (fromIndex + add > model.TextLength()) {
            EXPECT_FW_THROW(text->LocationAdd(from, add), "CText::LocationAdd() - Invalid length");
        } else if (add > 0) {
            CTextLocation got = text->LocationAdd(from, add);
            EXPECT_EQ(model.Index(got.x, got.y), fromIndex + add);
        }
    }
};

// seed % 6 picks the text, so seeds 1..24 give each text four runs.
std::wstring SmallText(unsigned seed) {
    static const wchar_t* texts[] = {
        L"",
        L"\n",
        L"abc\n",
        L"first line\n\tsecond\n\nfourth  \n",
        L"\xD83D\xDE00 pair\nx\xD83D\xDE00y\n\n",
        L"a\nb\nc\nd\ne\nf\n",
    };
    return texts[seed % 6];
}

void ExpectCovered(const SCoverage& c) {
    // The limits apply to the sums over all seeds of a test, not to one run.
    EXPECT_GT(c.noLine, 50);
    EXPECT_GT(c.clean, 50);
    EXPECT_GT(c.dirty, 200);
    EXPECT_GT(c.unknownSize, 20);
    EXPECT_GT(c.firstLine, 50);
    EXPECT_GT(c.lastLine, 50);
    EXPECT_GT(c.errors, 50);
    EXPECT_GT(c.multiLine, 200);
}

TEST(CTextRandom, MatchesTheModelStepByStep) {
    SCoverage total;
    for (unsigned seed = 1; seed <= 24 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Full checks, with every index conversion checked after each checked step.
        CRandomRun run(seed, SmallText(seed), true);
        run.Run(2500);
        const SCoverage& c = run.coverage;
        total.noLine += c.noLine;
        total.clean += c.clean;
        total.dirty += c.dirty;
        total.unknownSize += c.unknownSize;
        total.firstLine += c.firstLine;
        total.lastLine += c.lastLine;
        total.errors += c.errors;
        total.multiLine += c.multiLine;
    }
    ExpectCovered(total);
    std::printf("coverage: none %d clean %d dirty %d unknown %d first %d last %d errors %d "
                "multi-line %d\n",
                total.noLine, total.clean, total.dirty, total.unknownSize, total.firstLine,
                total.lastLine, total.errors, total.multiLine);
}

// Long insertions, with and without surrogates and spaces before newlines,
// into a text just below the buffer's step, so that the buffer grows under a
// replacement in the middle of the text.
TEST(CTextRandom, MatchesTheModelWithLongInsertions) {
    int growth = 0, multiLine = 0;
    for (unsigned seed = 200; seed < 206 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::wstring initial;
        // 254 lines of 64 units make 16256 units, just below the 16384-unit buffer step and the
        // 256-entry line step.
        for (int i = 0; i < 254; ++i)
            initial += std::wstring(63, static_cast<wchar_t>(L'a' + i % 26)) + L"\n";
        // Even seeds run with full checks and odd seeds without.
        CRandomRun run(seed, initial, seed % 2 == 0);
        run.longTexts = 40;
        run.Run(400);
        growth += run.coverage.growth;
        multiLine += run.coverage.multiLine;
    }
    EXPECT_GT(growth, 0);
    EXPECT_GT(multiLine, 0);
}

// Larger texts, so that the buffer (16384 units) and the line arrays (256
// entries) grow during the run.
TEST(CTextRandom, MatchesTheModelAcrossGrowth) {
    int growth = 0;
    for (unsigned seed = 100; seed < 104 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // 254 lines of 64 units: just below both steps.
        std::wstring initial;
        for (int i = 0; i < 254; ++i)
            initial += std::wstring(63, static_cast<wchar_t>(L'a' + i % 26)) + L"\n";
        CRandomRun run(seed, initial, false);
        run.Run(600);
        growth += run.coverage.growth;
    }
    EXPECT_GT(growth, 0);
}

// Lines of a few thousand characters, edited mostly near their ends: the
// edited line's units before a change move instead of those after it, into
// room in front of the line that a long line gets, and back.
TEST(CTextRandom, MatchesTheModelOnLongLines) {
    SCoverage total;
    for (unsigned seed = 300; seed < 306 && !HasFailure(); ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // Pieces of different unit widths, including tabs and a surrogate pair, so that long lines
        // mix characters of one and two units.
        static const wchar_t* pieces[] = {L"word", L" ", L"\t", L"\xE9", L"\xD83D\xDE00", L"  x"};
        std::wstring initial;
        for (int line = 0; line < 4; ++line) {
            // Each line is built to 1200..3000 units, so that edits near either end leave a long
            // side behind.
            int target = std::uniform_int_distribution<int>(1200, 3000)(rng);
            std::wstring l;
            while (static_cast<int>(l.size()) < target)
                l += pieces[std::uniform_int_distribution<int>(0, 5)(rng)];
            initial += l + L"z\n";
        }
        CRandomRun run(seed, initial, false);
        // 70% of insert points fall within eight characters of a line end.
        run.nearEnds = 70;
        run.Run(2000);
        total.frontMoves += run.coverage.frontMoves;
        total.frontRoom += run.coverage.frontRoom;
        total.unknownSize += run.coverage.unknownSize;
    }
    EXPECT_GT(total.frontMoves, 50);
    EXPECT_GT(total.frontRoom, 5);
    EXPECT_GT(total.unknownSize, 20);
    std::printf("coverage: front moves %d front room %d unknown %d\n", total.frontMoves,
                total.frontRoom, total.unknownSize);
}

} // namespace
} // namespace Test
} // namespace Inkwell
