// How a change of the text moves cursor, selection and view.
#include "EngineTestSupport.h"

namespace InkwellTest {
namespace {

const wchar_t* kText = L"0123456789\nabcdefghij\nKLMNOPQRST\n";

// One cursor case: the cursor is placed at `cursor`, the range from `a` to `b` is replaced with
// `with`, and the cursor must then be at `expected`.
struct SRepairCase {
    const char* name;
    CTextLocation cursor; // insert point, line
    CTextLocation a, b;   // replaced range
    const wchar_t* with;
    CTextLocation expected;
};

TEST_F(EngineTest, CursorRepairAfterAChange) {
    const SRepairCase cases[] = {
        {"before the start", {2, 1}, {3, 1}, {5, 1}, L"XYZ", {2, 1}},
        {"at the start stays", {3, 1}, {3, 1}, {5, 1}, L"XYZ", {3, 1}},
        {"inside, before the new end", {4, 1}, {3, 1}, {5, 1}, L"XYZ", {4, 1}},
        {"at the old end moves along", {5, 1}, {3, 1}, {5, 1}, L"XYZ", {6, 1}},
        {"after on the line", {8, 1}, {3, 1}, {5, 1}, L"XYZ", {9, 1}},
        {"later line, no line change", {2, 2}, {3, 1}, {5, 1}, L"XYZ", {2, 2}},
        {"joined onto the start line", {5, 1}, {3, 0}, {2, 1}, L"Q", {7, 0}},
        {"later line moves up", {1, 2}, {3, 0}, {2, 1}, L"Q", {1, 1}},
        {"inside, past the new end", {1, 1}, {3, 0}, {2, 1}, L"Q", {3, 0}},
        {"split pushes down", {6, 0}, {4, 0}, {4, 0}, L"\n", {2, 1}},
        {"line below a split", {3, 2}, {4, 0}, {4, 0}, L"\n\n", {3, 4}},
        {"virtual space after the end", {14, 1}, {3, 1}, {5, 1}, L"", {12, 1}},
    };
    for (const SRepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(kText);
        // The cursor is set before the change, so every move below comes from the repair done
        // inside Op.
        e.At(c.cursor.x, c.cursor.y);
        e.Op([&] { e.ed().Replace(c.a, c.b, T(c.with)); });
        EXPECT_EQ(c.expected, e.Cursor());
        // The repaired cursor's cell column must match the cell of its repaired insert point, not
        // the column it had before the change.
        EXPECT_EQ(e.ed().IPToCell(c.expected.x, c.expected.y), e.ed().GetCursorX());
    }
}

TEST_F(EngineTest, SelectionRepairAfterAChange) {
    struct {
        const char* name;
        CTextLocation anchor, end, a, b;
        const wchar_t* with;
        CTextLocation anchorAfter, endAfter;
        bool cleared;
    } cases[] = {
        {"both after on the line", {5, 1}, {8, 1}, {0, 1}, {2, 1}, L"", {3, 1}, {6, 1}, false},
        {"end at the old end moves", {0, 2}, {2, 1}, {0, 1}, {2, 1}, L"xyz", {0, 2}, {3, 1}, true},
        {"later lines move", {1, 2}, {4, 2}, {0, 0}, {0, 0}, L"new\n", {1, 3}, {4, 3}, false},
        {"before the change stays", {1, 0}, {2, 0}, {5, 1}, {6, 1}, L"", {1, 0}, {2, 0}, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(kText);
        // The anchor is given first and the end second, so the cases can tell which end the repair
        // moved.
        e.Select(c.anchor.x, c.anchor.y, c.end.x, c.end.y);
        e.Op([&] { e.ed().Replace(c.a, c.b, T(c.with)); });
        if (c.cleared) {
            // An end inside the replaced range drops a non-empty selection.
            EXPECT_EQ(0, e.ed().GetSelState());
            continue;
        }
        // The locations are read only when the selection state is still 2; ASSERT ends the case
        // otherwise.
        ASSERT_EQ(2, e.ed().GetSelState());
        EXPECT_EQ(c.anchorAfter, e.ed().GetSelStartLocation());
        EXPECT_EQ(c.endAfter, e.ed().GetSelEndLocation());
    }
}

TEST_F(EngineTest, DeletingASelectionWithTheCursorPutsItAtTheStart) {
    Engine e(kText);
    e.Select(2, 0, 4, 1);
    e.ed().RemoveSelectedText();
    EXPECT_EQ(L"01efghij\nKLMNOPQRST\n", e.Text());
    EXPECT_EQ(CTextLocation(2, 0), e.Cursor());
    EXPECT_EQ(0, e.ed().GetSelState());
}

// TypeChar is called directly, not through Op. Under the repair rule "at the start stays" the
// cursor would remain at x 3, so reaching x 4 shows that the command moved it.
TEST_F(EngineTest, TypingAtTheCursorIsMovedByTheCommandNotTheRepair) {
    Engine e(kText);
    e.At(3, 1);
    e.ed().TypeChar(L'#');
    EXPECT_EQ(L"0123456789\nabc#defghij\nKLMNOPQRST\n", e.Text());
    EXPECT_EQ(CTextLocation(4, 1), e.Cursor());
}

TEST_F(EngineTest, ViewFollowsChangesAboveIt) {
    Engine e(ManyLines(100), 40, 10);
    e.ed().SetViewPosition(0, 50);
    e.Op([&] { e.ed().Insert(CTextLocation(0, 3), T(L"a\nb\nc\n")); });
    EXPECT_EQ(53, e.ed().GetViewY());
    e.Op([&] { e.ed().Remove(CTextLocation(0, 0), CTextLocation(0, 10)); });
    EXPECT_EQ(43, e.ed().GetViewY());
    // The view is part of the undo record.
    e.ed().Undo();
    EXPECT_EQ(53, e.ed().GetViewY());
}

// The removal starts at the top visible line and runs to the end, so no line at or below the view
// is left. The view ends one line above the removal's start.
TEST_F(EngineTest, RemovingEverythingFromTheTopVisibleLine) {
    Engine e(ManyLines(30), 40, 10);
    e.ed().SetViewPosition(0, 20);
    e.Op([&] { e.ed().Remove(CTextLocation(0, 20), CTextLocation(0, 30)); });
    EXPECT_EQ(19, e.ed().GetViewY());
    EXPECT_EQ(20, e.text().GetLineCount());
}

TEST_F(EngineTest, ShiftedCursorLineIsNotified) {
    Engine e(kText);
    e.At(2, 2);
    // The list is cleared so that only the notifications sent by the change are looked at.
    e.control.cursorMoves.clear();
    e.Op([&] { e.ed().Insert(CTextLocation(0, 0), T(L"x\n")); });
    EXPECT_EQ(3, e.ed().GetCursorY());
    ASSERT_FALSE(e.control.cursorMoves.empty());
    EXPECT_EQ(3, e.control.cursorMoves.back().y);
}

TEST_F(EngineTest, ScrollToCursorOnAnEmptyTextWithNoView) {
    Engine e(L"", 0, 0);
    e.ed().MoveCursor(5, 0, false);
    EXPECT_EQ(0, e.ed().GetViewY());
    EXPECT_GE(e.ed().GetViewX(), 0);
}

TEST_F(EngineTest, GotoLineCentresAndKeepsTheColumn) {
    Engine e(ManyLines(100), 40, 20);
    e.ed().GotoLine(3);
    EXPECT_EQ(0, e.ed().GetViewY());
    EXPECT_EQ(3, e.ed().GetCursorY());
    e.ed().SetViewPosition(2, 0);
    e.ed().GotoLine(50);
    EXPECT_EQ(40, e.ed().GetViewY());
    EXPECT_EQ(2, e.ed().GetCursorX());
}

TEST_F(EngineTest, SearchMatchMarksAndMovesTheCursor) {
    Engine e(kText);
    e.Select(0, 0, 2, 0);
    e.ed().SetSearchMatch(13, 3); // "cde" on line 1
    EXPECT_TRUE(e.ed().IsMarkOn());
    EXPECT_EQ(0, e.ed().GetSelState());
    EXPECT_EQ(1, e.ed().GetMarkLine());
    EXPECT_EQ(2, e.ed().GetMarkStartIP());
    EXPECT_EQ(5, e.ed().GetMarkEndIP());
    EXPECT_EQ(CTextLocation(2, 1), e.Cursor());
    EXPECT_EQ(13, e.ed().GetCursorIndex());
    e.ed().ClearSearchMatch();
    EXPECT_FALSE(e.ed().IsMarkOn());
    // Clearing the match must not leave the renderer inside a frame.
    EXPECT_FALSE(e.renderer.IsFrameStarted());
}

TEST_F(EngineTest, SearchMatchFollowsItsTextOrEnds) {
    // The match "cdef" is marked on line 1 (index 11 + 2).
    struct {
        const char* name;
        CTextLocation a, b;
        const wchar_t* with;
        bool on;
        int line, startIP, endIP;
    } cases[] = {
        {"lines inserted above", {0, 0}, {0, 0}, L"new\nlines\n", true, 3, 2, 6},
        {"a line removed above", {0, 0}, {0, 1}, L"", true, 0, 2, 6},
        {"typed before it on its line", {1, 1}, {1, 1}, L"XY", true, 1, 4, 8},
        {"inserted right at its start", {2, 1}, {2, 1}, L"-", true, 1, 3, 7},
        {"joined onto the line above", {10, 0}, {0, 1}, L"", true, 0, 12, 16},
        {"changed after it", {6, 1}, {8, 1}, L"", true, 1, 2, 6},
        {"changed on a later line", {0, 2}, {3, 2}, L"Z", true, 1, 2, 6},
        {"typed inside it", {4, 1}, {4, 1}, L"!", false, 0, 0, 0},
        {"removed with its line", {0, 1}, {0, 2}, L"", false, 0, 0, 0},
        {"its first character replaced", {1, 1}, {3, 1}, L"xx", false, 0, 0, 0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(kText);
        e.ed().SetSearchMatch(13, 4);
        ASSERT_TRUE(e.ed().IsMarkOn());
        e.Op([&] { e.ed().Replace(c.a, c.b, T(c.with)); });
        ASSERT_EQ(c.on, e.ed().IsMarkOn());
        if (!c.on)
            continue;
        EXPECT_EQ(c.line, e.ed().GetMarkLine());
        EXPECT_EQ(c.startIP, e.ed().GetMarkStartIP());
        EXPECT_EQ(c.endIP, e.ed().GetMarkEndIP());
        // The mark's cell column must agree with its repaired insert point.
        EXPECT_EQ(e.ed().IPToCell(c.startIP, c.line), e.ed().GetMarkStartCell());
        // The marked range must still hold exactly the text it held before the change.
        tlib::TString marked = e.ed().GetText()->CopyRange(CTextLocation(c.startIP, c.line),
                                                           CTextLocation(c.endIP, c.line), nullptr);
        EXPECT_EQ(std::wstring(L"cdef"), std::wstring(marked.GetData()));
    }
}

TEST_F(EngineTest, UndoEndsTheSearchMatch) {
    Engine e(kText);
    e.Op([&] { e.ed().Replace(CTextLocation(0, 2), CTextLocation(0, 2), T(L"x")); });
    e.ed().SetSearchMatch(13, 4);
    e.ed().Undo();
    EXPECT_FALSE(e.ed().IsMarkOn());
}

} // namespace
} // namespace InkwellTest
