// Cursor and selection commands: words, Home, pages, scrolling, brackets and
// the selection shortcuts.
#include "EngineTestSupport.h"

#include "framework/Exception.h"

#include <functional>

namespace InkwellTest {
namespace {

TEST_F(EngineTest, ArrowKeys) {
    Engine e(L"ab\nx\n\tlong line\n");
    e.At(2, 0);
    e.ed().CursorMove(1, false);
    e.ed().CursorMove(1, false);
    EXPECT_EQ(CTextLocation(4, 0), e.Cursor()); // into virtual space
    e.At(0, 0);
    e.ed().CursorMove(0, false);
    EXPECT_EQ(CTextLocation(0, 0), e.Cursor()); // no wrap
    e.At(7, 2);
    e.ed().CursorMove(2, false);
    e.ed().CursorMove(2, false);
    EXPECT_EQ(10, e.ed().GetCursorX()); // the column stays through short lines
    e.ed().CursorMove(3, false);
    e.ed().CursorMove(3, false);
    EXPECT_EQ(CTextLocation(7, 2), e.Cursor());
    // Left and right from inside a tab snap to its sides.
    e.ed().SetCursor(2, 2);
    e.ed().CursorMove(0, false);
    EXPECT_EQ(CTextLocation(0, 2), e.Cursor());
    e.ed().SetCursor(2, 2);
    // With select on, the anchor becomes the tab's start rather than cell 2, so the whole tab
    // falls inside the selection.
    e.ed().CursorMove(1, true);
    EXPECT_EQ(CTextLocation(1, 2), e.Cursor());
    EXPECT_EQ(CTextLocation(0, 2), e.ed().GetSelStartLocation()); // the tab is selected
}

// Each case moves one word from the insert point from, in direction dir (0 left, 1 right), and
// expects the insert point to. The indentation ends a move on its own, in both directions.
TEST_F(EngineTest, WordMoves) {
    // Two letters, two surrogate pairs, then two letters. Counted as characters, the pairs sit at
    // 2 and 3 and cd starts at 4, though in units cd starts at 6.
    const wchar_t* pairs = L"ab\xD83D\xDE00\xD83D\xDE00"
                           L"cd\n";
    struct {
        const char* name;
        const wchar_t* text;
        CTextLocation from;
        int dir;
        CTextLocation to;
    } cases[] = {
        {"right in the indentation", L"\t\tab cd\n", {1, 0}, 1, {2, 0}},
        {"right over a word", L"\t\tab cd\n", {2, 0}, 1, {4, 0}},
        {"right over spaces", L"\t\tab  cd\n", {4, 0}, 1, {6, 0}},
        {"underscore is no word character here", L"ab_cd\n", {0, 0}, 1, {2, 0}},
        {"right at the line end", L"ab\n\t\tcd\n", {2, 0}, 1, {2, 1}},
        {"right at the last line's end", L"ab\n", {2, 0}, 1, {2, 0}},
        {"left to the word start", L"ab cd\n", {4, 0}, 0, {3, 0}},
        {"left over a space", L"ab cd\n", {3, 0}, 0, {2, 0}},
        {"left stops at the indentation", L"\t\tab\n", {3, 0}, 0, {2, 0}},
        {"left from the indentation to the line above", L"x y\n\t\tab\n", {2, 1}, 0, {3, 0}},
        {"left from virtual space to the end", L"ab\n", {6, 0}, 0, {2, 0}},
        {"left at the first line's start", L"ab\n", {0, 0}, 0, {0, 0}},
        // A surrogate pair is one character of the non-word class; the moves
        // count characters, not units, after pairs earlier on the line.
        {"right stops before a pair", pairs, {0, 0}, 1, {2, 0}},
        {"right over pairs", pairs, {2, 0}, 1, {4, 0}},
        {"right over a word after pairs", L"\xD83D\xDE00\xD83D\xDE00 abc de\n", {3, 0}, 1, {6, 0}},
        {"left over pairs", pairs, {4, 0}, 0, {2, 0}},
        {"left over a word after pairs", L"\xD83D\xDE00\xD83D\xDE00 abc de\n", {6, 0}, 0, {3, 0}},
        {"left to the indentation over a pair",
         L"\t\xD83D\xDE00\xD83D\xDE00x\n",
         {3, 0},
         0,
         {1, 0}},
    };
    // A fresh engine for each case keeps the cases from sharing any cursor, view or text.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(c.text);
        e.At(c.from.x, c.from.y);
        e.ed().CursorMoveWord(c.dir, false);
        EXPECT_EQ(c.to, e.Cursor());
    }
}

// From inside the text, Home goes to the first character after the tabs, insert point 2, and then
// toggles with column 0. CursorTextEnd lands on the empty end line after the last newline, where
// End stays at 0. CursorTextStart with select leaves the anchor at that end.
TEST_F(EngineTest, HomeTogglesAndEndGoesToTheLineEnd) {
    Engine e(L"\t\tabc\n");
    e.At(4, 0);
    e.ed().CursorHome(false);
    EXPECT_EQ(CTextLocation(2, 0), e.Cursor());
    e.ed().CursorHome(false);
    EXPECT_EQ(CTextLocation(0, 0), e.Cursor());
    e.ed().CursorHome(false);
    EXPECT_EQ(CTextLocation(2, 0), e.Cursor());
    e.ed().CursorEnd(false);
    EXPECT_EQ(CTextLocation(5, 0), e.Cursor());
    e.ed().CursorTextEnd(false);
    EXPECT_EQ(CTextLocation(0, 1), e.Cursor());
    e.ed().CursorEnd(false);
    EXPECT_EQ(CTextLocation(0, 1), e.Cursor());
    e.ed().CursorTextStart(true);
    EXPECT_EQ(CTextLocation(0, 0), e.Cursor());
    EXPECT_EQ(CTextLocation(0, 1), e.ed().GetSelStartLocation());
}

// With the last constructor argument 10, a page is ten lines. From view 0 and cursor 5, PageDown
// gives view 10 and cursor 15, and PageUp brings both back. PageUp at view 0 moves neither.
TEST_F(EngineTest, PageUpAndDownConditions) {
    Engine e(ManyLines(50), 40, 10);
    e.At(0, 5);
    e.ed().CursorPageUp(false); // view nearer than one height to the top
    EXPECT_EQ(0, e.ed().GetViewY());
    EXPECT_EQ(5, e.ed().GetCursorY());
    e.ed().CursorPageDown(false);
    EXPECT_EQ(10, e.ed().GetViewY());
    EXPECT_EQ(15, e.ed().GetCursorY());
    e.ed().CursorPageUp(false);
    EXPECT_EQ(0, e.ed().GetViewY());
    EXPECT_EQ(5, e.ed().GetCursorY());
    // The cursor would pass the line count: nothing.
    e.ed().SetViewPosition(0, 35);
    // At comes between two SetViewPosition calls, so PageDown starts from view 35 whatever At did
    // to the view.
    e.At(2, 44);
    e.ed().SetViewPosition(0, 35);
    e.ed().CursorPageDown(false);
    EXPECT_EQ(35, e.ed().GetViewY());
    // Near the end of the text no page follows.
    e.ed().SetViewPosition(0, 41);
    e.ed().CursorPageDown(false);
    EXPECT_EQ(41, e.ed().GetViewY());
}

TEST_F(EngineTest, ViewTopBottomAndScrollLine) {
    Engine e(ManyLines(50), 40, 10);
    e.ed().SetViewPosition(0, 20);
    e.ed().CursorViewBottom(false);
    EXPECT_EQ(CTextLocation(4, 29), e.Cursor());
    e.ed().CursorViewTop(false);
    EXPECT_EQ(CTextLocation(0, 20), e.Cursor());
    // ScrollLine 3 scrolls one line down and 2 scrolls one line up. With false, the cursor at 20
    // moves only because the view leaves it behind. With true it moves with the view even when
    // still inside it, as the step from 22 back to 21 shows.
    e.ed().ScrollLine(3, false);
    EXPECT_EQ(21, e.ed().GetViewY());
    EXPECT_EQ(21, e.ed().GetCursorY()); // pulled into the view
    e.ed().ScrollLine(3, true);
    EXPECT_EQ(22, e.ed().GetViewY());
    EXPECT_EQ(22, e.ed().GetCursorY());
    e.ed().ScrollLine(2, true);
    EXPECT_EQ(21, e.ed().GetViewY());
    EXPECT_EQ(21, e.ed().GetCursorY());
    // In a bar mode only the view moves.
    e.control.mode = Inkwell::INKEditMode_Search;
    e.ed().ScrollLine(3, true);
    EXPECT_EQ(22, e.ed().GetViewY());
    EXPECT_EQ(21, e.ed().GetCursorY());
    // Direction 0 is no scroll direction and throws with this message.
    try {
        e.ed().ScrollLine(0, false);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("Lazy programmer error.", ex.Message());
    }
    // On an empty text the bottom of the view is the end line.
    Engine empty(L"", 40, 0);
    empty.ed().CursorViewBottom(false);
    EXPECT_EQ(CTextLocation(0, 0), empty.Cursor());
}

// Each case moves from an insert point to the next or previous bracket: the matching bracket when
// the cursor touches one, otherwise the nearest bracket, with the cursor ending on its inner side.
TEST_F(EngineTest, BracketMoves) {
    struct {
        const char* name;
        const wchar_t* text;
        CTextLocation from;
        bool next;
        CTextLocation to;
    } cases[] = {
        {"after ( to before the matching )", L"f(a(b)c)d\n", {2, 0}, true, {7, 0}},
        {"before ( to before the matching )", L"f(a(b)c)d\n", {1, 0}, true, {7, 0}},
        {"before ) back after the matching (", L"f(a(b)c)d\n", {7, 0}, false, {2, 0}},
        {"after ) back after the matching (", L"f(a(b)c)d\n", {8, 0}, false, {2, 0}},
        {"matching over lines", L"{\n  x\n}\n", {1, 0}, true, {0, 2}},
        {"nearest next opening: after it", L"ab [c]\n", {0, 0}, true, {4, 0}},
        {"nearest next closing: before it", L"ab c]\n", {0, 0}, true, {4, 0}},
        {"nearest previous on an earlier line", L"(x\nab\n", {1, 1}, false, {1, 0}},
        {"between ( and ) is not matching", L"<()>\n", {2, 0}, true, {3, 0}},
        {"no bracket: nothing", L"abc\n", {1, 0}, true, {1, 0}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(c.text);
        e.At(c.from.x, c.from.y);
        if (c.next)
            e.ed().CursorNextBracket(false);
        else
            e.ed().CursorPrevBracket(false);
        EXPECT_EQ(c.to, e.Cursor());
    }
    // MatchingBracket is static and throws for a character that has no partner.
    EXPECT_THROW(Inkwell::CTextEditor::MatchingBracket('x'), fw::Exception);
}

// SelectWord counts underscores and digits as word characters, so from insert point 4 it takes
// cd_9, from 3 to 7, though CursorMoveWord stops at an underscore.
TEST_F(EngineTest, SelectWordLineAndAll) {
    Engine e(L"ab cd_9 e\n\tx\n");
    e.At(4, 0);
    e.ed().SelectWord();
    EXPECT_EQ(CTextLocation(3, 0), e.ed().GetSelFirstLocation());
    EXPECT_EQ(CTextLocation(7, 0), e.ed().GetSelLastLocation());
    e.At(12, 0);
    e.ed().SelectWord();
    EXPECT_EQ(0, e.ed().GetSelState()); // beyond the line end
    // Pairs around the word are no word characters, and count as one each.
    Engine p(L"\xD83D\xDE00 ab_c9\xD83D\xDE00x\n");
    // The leading pair counts as one character and the space as one more, so ab_c9 runs from 2 to
    // 7.
    p.At(3, 0);
    p.ed().SelectWord();
    EXPECT_EQ(CTextLocation(2, 0), p.ed().GetSelFirstLocation());
    EXPECT_EQ(CTextLocation(7, 0), p.ed().GetSelLastLocation());
    e.At(1, 1);
    e.ed().SelectLine();
    EXPECT_EQ(CTextLocation(0, 1), e.ed().GetSelFirstLocation());
    EXPECT_EQ(CTextLocation(2, 1), e.ed().GetSelLastLocation());
    EXPECT_TRUE(e.ed().IsLineSelection());
    e.ed().SelectAll();
    EXPECT_EQ(CTextLocation(0, 2), e.ed().GetSelLastLocation());
    EXPECT_EQ(CTextLocation(1, 1), e.Cursor()); // the cursor stays
    e.ed().SelectionClear();
    // In GotoLine mode, SelectAll leaves the selection, cleared just before, untouched.
    e.control.mode = Inkwell::INKEditMode_GotoLine;
    e.ed().SelectAll();
    EXPECT_EQ(0, e.ed().GetSelState());
    // With the selection cleared, SelectionEnd before any SelectionStart throws.
    try {
        e.ed().SelectionEnd(0, 0);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("CTextEdit::SelectionEnd() - Selection not started", ex.Message());
    }
    // On the end line a selection end is column 0.
    e.ed().SelectionStart(5, 2);
    EXPECT_EQ(CTextLocation(0, 2), e.ed().GetSelStartLocation());
}

} // namespace
} // namespace InkwellTest
