// Cell conversions, pointer hit-testing, indentation and the widest line.
#include "EngineTestSupport.h"

#include "editor-control/text/ITextMeasurer.h"

#include "framework/Exception.h"

namespace InkwellTest {
namespace {

// "a", tab, "b", tab, tab, "c": cells a 0, tab 1..3, b 4, tab 5..7,
// tab 8..11, c 12; the line ends at cell 13.
const wchar_t* kTabs = L"a\tb\t\tc\n";

TEST_F(EngineTest, InsertPointsToCells) {
    Engine e(kTabs);
    struct {
        int ip, cell;
    } cases[] = {{0, 0}, {1, 1}, {2, 4}, {3, 5}, {4, 8}, {5, 12}, {6, 13}, {8, 15}};
    for (auto c : cases)
        EXPECT_EQ(c.cell, e.ed().IPToCell(c.ip, 0)) << "ip " << c.ip;
}

TEST_F(EngineTest, CellsToInsertPoints) {
    Engine e(kTabs);
    struct {
        int cell, exact, snapped, nearest, start, end;
    } cases[] = {
        {0, 0, 0, 0, 0, 0},    {1, 1, 1, 1, 1, 1},    {2, -1, 1, 1, 1, 4},   {3, -1, 1, 2, 1, 4},
        {4, 2, 2, 2, 4, 4},    {6, -1, 3, 3, 5, 8},   {7, -1, 3, 4, 5, 8},   {9, -1, 4, 4, 8, 12},
        {10, -1, 4, 5, 8, 12}, {12, 5, 5, 5, 12, 12}, {13, 6, 6, 6, 13, 13}, {16, 9, 9, 9, 16, 16},
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "cell " << c.cell);
        EXPECT_EQ(c.exact, e.ed().CellToIP(c.cell, 0, false));
        EXPECT_EQ(c.snapped, e.ed().CellToIP(c.cell, 0, true));
        EXPECT_EQ(c.nearest, e.ed().CellToNearestIP(c.cell, 0));
        EXPECT_EQ(c.start, e.ed().GetCharStartCell(c.cell, 0));
        EXPECT_EQ(c.end, e.ed().GetCharEndCell(c.cell, 0));
    }
}

TEST_F(EngineTest, TabAtCellTwoAndTheEndLine) {
    Engine e(L"ab\tc\n");
    EXPECT_EQ(-1, e.ed().CellToIP(3, 0, false));
    EXPECT_EQ(2, e.ed().CellToIP(3, 0, true));
    EXPECT_EQ(3, e.ed().CellToNearestIP(3, 0)); // a tie goes to the right
    // On the end line insert points are cells, both ways.
    EXPECT_EQ(7, e.ed().IPToCell(7, 1));
    EXPECT_EQ(7, e.ed().CellToIP(7, 1, false));
    EXPECT_EQ(7, e.ed().CellToNearestIP(7, 1));
}

TEST_F(EngineTest, SurrogatePairIsOneCharacterAndOneCell) {
    Engine e(L"x\xD83D\xDE00y\n");
    EXPECT_EQ(2, e.ed().IPToCell(2, 0));
    EXPECT_EQ(3, e.ed().CellToIP(3, 0, false));
    e.At(2, 0);
    EXPECT_EQ(2, e.ed().GetCursorX());
    EXPECT_EQ(2, e.ed().GetCursorIndex());
}

TEST_F(EngineTest, CursorInsideATabReportsNoInsertPoint) {
    Engine e(kTabs);
    e.ed().SetCursor(2, 0);
    EXPECT_EQ(-1, e.ed().GetCursorIP());
    ASSERT_FALSE(e.control.cursorMoves.empty());
    EXPECT_EQ(-1, e.control.cursorMoves.back().ip);
    EXPECT_EQ(2, e.control.cursorMoves.back().x);
    // The index of such a cursor is the tab's own.
    EXPECT_EQ(1, e.ed().GetCursorIndex());
    EXPECT_TRUE(e.ed().IsCursorAfter(1));
    EXPECT_FALSE(e.ed().IsCursorAfter(2));
    EXPECT_TRUE(e.ed().IsCursorBefore(2));
    EXPECT_FALSE(e.ed().IsCursorBefore(1));
}

TEST_F(EngineTest, PointToLocationInBothModes) {
    Engine e(L"a\tb\nx\n");
    // a [0,8) px, tab [8,32), b [32,40); mode 1 shifts every span by 4 px.
    struct {
        int px, py, mode, cell, line;
    } cases[] = {
        {3, 0, 0, 0, 0},   {4, 0, 0, 1, 0},  {18, 0, 0, 1, 0},  {20, 0, 0, 4, 0}, {41, 0, 0, 5, 0},
        {3, 0, 1, 0, 0},   {9, 0, 1, 1, 0},  {20, 0, 1, 1, 0},  {30, 0, 1, 4, 0}, {50, 0, 1, 6, 0},
        {12, 17, 0, 2, 1}, {-5, 0, 0, 0, 0}, {5, 500, 0, 1, 2}, // below the text: the end line
    };
    for (auto c : cases) {
        SCOPED_TRACE(testing::Message() << "px " << c.px << " py " << c.py << " mode " << c.mode);
        int cell = -1, line = -1;
        e.ed().PointToLocation(c.px, c.py, &cell, &line, c.mode);
        EXPECT_EQ(c.cell, cell);
        EXPECT_EQ(c.line, line);
    }
}

TEST_F(EngineTest, IndentationCountsLeadingTabsOnly) {
    Engine e(L"\t\tx\n  y\n\t\t\n");
    EXPECT_EQ(2, e.ed().GetLineIndent(0));
    EXPECT_EQ(0, e.ed().GetLineIndent(1));
    EXPECT_EQ(2, e.ed().GetLineIndent(2));
    EXPECT_EQ(0, e.ed().GetLineIndent(3));
    try {
        e.ed().GetLineIndent(4);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("Invalid line index", ex.Message());
    }
}

TEST_F(EngineTest, WidestLineFirstWinsAndErrors) {
    std::wstring longLine(600, L'x');
    Engine e(L"a\n" + longLine + L"\n" + longLine + L"\n\t\n");
    EXPECT_EQ(1, e.ed().GetWidestLine());
    EXPECT_EQ(600, e.ed().GetWidestWidth());
    int line = 0, width = 0;
    e.ed().GetMaxCellWidth(3, 4, &line, &width, 512);
    EXPECT_EQ(-1, line);
    EXPECT_EQ(512, width);
    e.ed().GetMaxCellWidth(3, 3, &line, &width, 0);
    EXPECT_EQ(4, width);
    const char* texts[] = {"CTextEditor::GetMaxCellWidth() - Invalid arguments",
                           "CTextEditor::GetMaxCellWidth() - Invalid startY",
                           "CTextEditor::GetMaxCellWidth() - Invalid endY"};
    int args[][2] = {{2, 1}, {-1, 1}, {0, 5}};
    for (int i = 0; i < 3; ++i) {
        try {
            e.ed().GetMaxCellWidth(args[i][0], args[i][1], &line, &width, 0);
            FAIL();
        } catch (const fw::Exception& ex) {
            EXPECT_EQ(texts[i], ex.Message());
        }
    }
}

TEST_F(EngineTest, WidestLineFollowsEdits) {
    std::wstring longLine(600, L'x');
    Engine e(L"a\n" + longLine + L"\nb\n");
    // Typing in the widest line keeps it widest and counts the new width.
    e.At(600, 1);
    e.ed().TypeChar(L'y');
    EXPECT_EQ(1, e.ed().GetWidestLine());
    EXPECT_EQ(601, e.ed().GetWidestWidth());
    // Lines inserted above move it.
    e.Op([&] { e.ed().Insert(CTextLocation(0, 0), T(L"1\n2\n")); });
    EXPECT_EQ(3, e.ed().GetWidestLine());
    // Removing it falls back to the minimum.
    e.Op([&] { e.ed().Remove(CTextLocation(0, 3), CTextLocation(0, 4)); });
    EXPECT_EQ(-1, e.ed().GetWidestLine());
    EXPECT_EQ(512, e.ed().GetWidestWidth());
    // Undo brings width and line back.
    e.ed().Undo();
    EXPECT_EQ(3, e.ed().GetWidestLine());
    EXPECT_EQ(601, e.ed().GetWidestWidth());
}

TEST_F(EngineTest, ViewSizeAndScaling) {
    Engine e(L"");
    e.ed().SetWindowSize(8 * 10 + 7, 16 * 3 + 15);
    EXPECT_EQ(10, e.ed().GetViewWidth());
    EXPECT_EQ(3, e.ed().GetViewHeight());
    Inkwell::CCellMetrics::SetForTesting(8, 16, 144, 192);
    EXPECT_EQ(150, e.ed().ScaleX(100));
    EXPECT_EQ(200, e.ed().ScaleY(100));
    try {
        e.ed().SetViewPosition(-1, 0);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("Invalid view position", ex.Message());
    }
}

} // namespace
} // namespace InkwellTest

namespace InkwellTest {
namespace {

// The engine asks the view's measurer once and keeps the cell for the
// process; without a measurer (or when it fails) the cell is an error.
class CountingMeasurer : public Inkwell::ITextMeasurer {
public:
    int cells = 0, dpis = 0;
    bool fails = false;
    bool MeasureCell(Inkwell::IInkEdit*, int* w, int* h) override {
        ++cells;
        *w = 7;
        *h = 15;
        return !fails;
    }
    void ScreenDpi(int* x, int* y) override {
        ++dpis;
        *x = 120;
        *y = 144;
    }
};

TEST_F(EngineTest, CellIsMeasuredOnceThroughTheViewsMeasurer) {
    CountingMeasurer m;
    Inkwell::CCellMetrics::SetMeasurer(&m);
    Inkwell::CCellMetrics::ResetForTesting();
    EXPECT_EQ(7, Inkwell::CCellMetrics::GetCellWidth(nullptr));
    EXPECT_EQ(15, Inkwell::CCellMetrics::GetCellHeight(nullptr));
    EXPECT_EQ(1, m.cells);
    EXPECT_EQ(125, Inkwell::CCellMetrics::ScaleX(100));
    EXPECT_EQ(150, Inkwell::CCellMetrics::ScaleY(100));
    EXPECT_EQ(-3, Inkwell::CCellMetrics::ScaleX(-2)); // rounds half away from zero
    EXPECT_EQ(1, m.dpis);

    Inkwell::CCellMetrics::ResetForTesting();
    m.fails = true;
    EXPECT_THROW(Inkwell::CCellMetrics::GetCellWidth(nullptr), fw::Exception);
    Inkwell::CCellMetrics::SetMeasurer(nullptr);
    EXPECT_THROW(Inkwell::CCellMetrics::GetCellHeight(nullptr), fw::Exception);
    EXPECT_EQ(100, Inkwell::CCellMetrics::ScaleX(100)); // unknown: 96 dots per inch
    Inkwell::CCellMetrics::SetForTesting(8, 16);
}

} // namespace
} // namespace InkwellTest
