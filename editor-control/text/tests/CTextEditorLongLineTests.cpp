// Long lines: the cells the engine keeps for the lines it works on, against
// the walks over those lines, while commands, programmatic edits, undo and
// redo change them; the widest line while its width grows and shrinks; and a
// change that the engine does not see.
#include "EngineTestSupport.h"

#include "framework/Exception.h"

#include <algorithm>
#include <random>

namespace InkwellTest {
namespace {

// A line of about length characters of words, spaces, tabs and surrogate
// pairs, ending in a letter.
std::wstring MixedLine(std::mt19937& rng, int length) {
    static const wchar_t* pieces[] = {L"word", L" ", L"\t", L"\xE9", L"\xD83D\xDE00", L"ab\t\t"};
    std::wstring s;
    while (static_cast<int>(s.size()) < length)
        s += pieces[rng() % 6];
    return s + L"z";
}

class LongLineRun {
public:
    LongLineRun(unsigned seed, const std::wstring& initial) : rng(seed), eng(initial, 60, 10) {}

    int R(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }

    // An insert point near a line's start, near its end or anywhere.
    int PickIP(int line) {
        Inkwell::CText& t = eng.text();
        int length = line < t.GetLineCount() ? t.GetLineTextLength(line) : 0;
        switch (R(4)) {
        case 0:
            return std::min(R(6), length);
        case 1:
            return std::max(length - R(6), 0);
        case 2:
            return length + R(3); // virtual space
        default:
            return R(length + 1);
        }
    }

    std::wstring Piece() {
        static const wchar_t* pieces[] = {L"x", L"\t", L"  ", L"\xD83D\xDE00", L"a\tb", L"q\nr"};
        return pieces[R(6)];
    }

    void Step() {
        Inkwell::CTextEditor& e = eng.ed();
        Inkwell::CText& t = eng.text();
        int what = R(20);
        if (what < 3) {
            int line = R(t.GetLineCount() + 1);
            eng.At(PickIP(line), line);
        } else if (what < 9) {
            e.TypeChar(L"ab\t \xE9("[R(6)]);
        } else if (what < 11) {
            e.Backspace(false);
        } else if (what < 13) {
            if (!e.IsSelectionNonEmpty())
                e.DeleteChar(R(4) == 0);
        } else if (what < 15) {
            // A replacement within one line, now and then over its end.
            int line = R(std::max(t.GetLineCount(), 1));
            int a = PickIP(line), b = a + R(5);
            std::wstring piece = R(4) == 0 ? L"" : Piece();
            eng.Op([&] { e.Replace(CTextLocation(a, line), CTextLocation(b, line), T(piece)); });
        } else if (what < 16) {
            e.Write(T(Piece()), R(3) == 0);
        } else if (what < 17) {
            e.SetOverwrite(!e.GetOverwrite());
        } else if (what < 18) {
            e.Undo();
        } else if (what < 19) {
            e.Redo();
        } else {
            int line = R(t.GetLineCount() + 1);
            eng.At(PickIP(line), line);
            e.MoveCursor(e.GetCursorX() + R(9), line, true);
        }
    }

    void Check() {
        Inkwell::CTextEditor& e = eng.ed();
        Inkwell::CText& t = eng.text();
        ExpectCellsAsWalked(e, t, e.GetCursorY());
        if (e.GetSelState() == 2)
            ExpectCellsAsWalked(e, t, e.GetSelEndLocation().y);
        int line = -1, width = 512;
        if (t.GetLineCount() > 0) {
            WalkCells walk;
            e.GetMaxCellWidth(0, t.GetLineCount() - 1, &line, &width, 512);
        }
        EXPECT_EQ(width, e.GetWidestWidth());
        EXPECT_EQ(e.CellToIP(e.GetCursorX(), e.GetCursorY(), false), e.GetCursorIP());
    }

    std::mt19937 rng;
    Engine eng;
};

TEST_F(EngineTest, LongLinesKeepTheirCellsThroughEditsUndoAndRedo) {
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        std::mt19937 text(seed);
        std::wstring initial;
        for (int line = 0; line < 3; ++line)
            initial += MixedLine(text, 300 + static_cast<int>(text() % 1500)) + L"\n";
        LongLineRun run(seed, initial);
        for (int step = 0; step < 150 && !HasFailure(); ++step) {
            try {
                run.Step();
            } catch (const fw::Exception& ex) {
                FAIL() << "step " << step << ": " << ex.Message();
            }
            run.eng.renderer.FlushFrames();
            SCOPED_TRACE(testing::Message() << "after step " << step);
            run.Check();
        }
        // Undo of everything gives the text back.
        while (run.eng.ed().GetCanUndo())
            run.eng.ed().Undo();
        EXPECT_EQ(initial, run.eng.Text());
        run.Check();
    }
}

// A tab in front of other tabs: the cells after each change, in both
// directions, including where a tab swallows the change.
TEST_F(EngineTest, TabsAfterAChangeMoveByTheirOwnRule) {
    Engine e(L"ab\tc\t\td\tef\t\n");
    e.At(1, 0);
    const wchar_t typed[] = {L'x', L'y', L'\t', L'z', L'w'};
    for (wchar_t c : typed) {
        e.ed().TypeChar(c);
        ExpectCellsAsWalked(e.ed(), e.text(), 0);
    }
    for (int i = 0; i < 6; ++i) {
        e.ed().Backspace(false);
        ExpectCellsAsWalked(e.ed(), e.text(), 0);
    }
    EXPECT_EQ(L"b\tc\t\td\tef\t\n", e.Text());
}

// The cells of a line follow the lines moving above it, and a join or split
// of it reads it again.
TEST_F(EngineTest, CachedLinesMoveWithTheLinesAboveThem) {
    Engine e(L"a\tb\n\tcc\t\nd\te\n");
    for (int line = 0; line < 3; ++line)
        e.ed().IPToCell(1, line); // all three lines converted on
    e.Op([&] { e.ed().Insert(CTextLocation(0, 0), T(L"new\n\t\n")); });
    for (int line = 0; line < 5; ++line)
        ExpectCellsAsWalked(e.ed(), e.text(), line);
    e.Op([&] { e.ed().Remove(CTextLocation(2, 3), CTextLocation(1, 4)); }); // a join
    for (int line = 0; line < 4; ++line)
        ExpectCellsAsWalked(e.ed(), e.text(), line);
    e.Op([&] { e.ed().Insert(CTextLocation(1, 3), T(L"\n\t")); }); // a split
    for (int line = 0; line < 5; ++line)
        ExpectCellsAsWalked(e.ed(), e.text(), line);
}

// A change the engine is not told of (the text had no handler) is noticed
// by the text's change count.
TEST_F(EngineTest, UnseenChangeOfTheTextIsNoticed) {
    Engine e(L"abc\n");
    EXPECT_EQ(3, e.ed().IPToCell(3, 0));
    e.text().SetEventHandler(nullptr);
    e.text().InsertChar(L'\t', 0, 0);
    e.text().SetEventHandler(&e.ed());
    EXPECT_EQ(6, e.ed().IPToCell(3, 0));
    ExpectCellsAsWalked(e.ed(), e.text(), 0);
}

// Typing at either end of the widest line, which is thousands of cells wide,
// and removing from it: the width follows without a rescan of the line.
TEST_F(EngineTest, WidestLongLineGrowsAndShrinks) {
    std::wstring line(5000, L'w');
    line[8] = L'\t'; // cells 8 to 11
    Engine e(L"short\n" + line + L"\n\tend\n");
    EXPECT_EQ(1, e.ed().GetWidestLine());
    EXPECT_EQ(5003, e.ed().GetWidestWidth());
    e.At(2, 1);
    const wchar_t typed[] = {L'x', L'y', L'z', L'v'};
    const int widths[] = {5003, 5003, 5003, 5007}; // the tab takes three
    for (int i = 0; i < 4; ++i) {
        e.ed().TypeChar(typed[i]);
        EXPECT_EQ(widths[i], e.ed().GetWidestWidth()) << i;
    }
    e.At(5000, 1);
    e.ed().TypeChar(L'q');
    EXPECT_EQ(5008, e.ed().GetWidestWidth());
    e.ed().Backspace(false);
    e.ed().Backspace(false);
    EXPECT_EQ(5006, e.ed().GetWidestWidth());
    EXPECT_EQ(1, e.ed().GetWidestLine());
    ExpectCellsAsWalked(e.ed(), e.text(), 1);
}

// The widest line shrinks without a scan of the others while it stays wider
// than all of them, which the engine keeps track of as they change.
TEST_F(EngineTest, WidestLineShrinksBelowAnotherThatGrew) {
    Engine e(std::wstring(1000, L'a') + L"\n" + std::wstring(600, L'b') + L"\n\t\n");
    e.At(1000, 0);
    e.ed().Backspace(false);
    EXPECT_EQ(0, e.ed().GetWidestLine());
    EXPECT_EQ(999, e.ed().GetWidestWidth());
    e.Op([&] { e.ed().Insert(CTextLocation(10, 1), T(std::wstring(200, L'c'))); });
    EXPECT_EQ(0, e.ed().GetWidestLine());
    e.Op([&] { e.ed().Remove(CTextLocation(850, 0), CTextLocation(999, 0)); });
    EXPECT_EQ(0, e.ed().GetWidestLine());
    EXPECT_EQ(850, e.ed().GetWidestWidth());
    e.Op([&] { e.ed().Remove(CTextLocation(700, 0), CTextLocation(850, 0)); });
    EXPECT_EQ(1, e.ed().GetWidestLine());
    EXPECT_EQ(800, e.ed().GetWidestWidth());
    // Shrinking to a tie: the first of the two is the widest.
    e.Op([&] { e.ed().Insert(CTextLocation(0, 0), T(std::wstring(100, L'd'))); });
    EXPECT_EQ(1, e.ed().GetWidestLine());
    e.Op([&] { e.ed().Insert(CTextLocation(0, 0), T(std::wstring(10, L'd'))); });
    EXPECT_EQ(0, e.ed().GetWidestLine());
    EXPECT_EQ(810, e.ed().GetWidestWidth());
    e.At(810, 0);
    for (int i = 0; i < 10; ++i)
        e.ed().Backspace(false);
    EXPECT_EQ(0, e.ed().GetWidestLine());
    EXPECT_EQ(800, e.ed().GetWidestWidth());
    e.ed().Backspace(false);
    EXPECT_EQ(1, e.ed().GetWidestLine());
    EXPECT_EQ(800, e.ed().GetWidestWidth());
}

} // namespace
} // namespace InkwellTest
