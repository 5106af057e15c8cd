// The editor painter: line layout, colour fading, cell scaling, the view
// change's calls on the window, and the caret.
#include "PaintTestSupport.h"
#include "editor-control/view/CEditorWindowOutput.h"
#include "editor-control/view/PaintColours.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace InkwellTest {
namespace {

using Inkwell::CEditorWindowOutput;
using Inkwell::ColorToRRGGBB;
using Inkwell::EAreaRole;
using Inkwell::STextColour;
using RectLib::CRect;

std::string Narrow(const tlib::TString& s) {
    std::string out;
    for (const wchar_t* p = s.GetData(); *p; ++p)
        out += *p == L'\t'            ? std::string("<tab>")
               : *p >= 32 && *p < 127 ? std::string(1, static_cast<char>(*p))
                                      : "<" + std::to_string(*p) + ">";
    return out;
}

class EditorOutputTest : public ::testing::Test {
protected:
    CEditorWindowOutput* Output() {
        return static_cast<CEditorWindowOutput*>(c.Area(EAreaRole::Editor)->GetOutput());
    }
    std::string Layout(int line, int viewX, int viewWidth) {
        tlib::TArray<tlib::TString> texts;
        tlib::TArray<STextColour> colours;
        Output()->LayoutLine(line, viewX, viewWidth, texts, colours);
        std::string out;
        for (int i = 0; i < texts._GetCount(); ++i)
            out += "[" + Narrow(texts[i]) + "]";
        out += " runs";
        for (int i = 0; i < colours._GetCount(); ++i) {
            const STextColour& r = colours[i];
            std::string kind = r.backColour == 0 && r.textColour == 0xFFFFFF    ? "match"
                               : r.backColour == ColorToRRGGBB(fw::clHighlight) ? "sel"
                                                                                : "plain";
            out += " " + std::to_string(r.cell) + ":" + kind;
        }
        return out;
    }
    TestControl c;
};

TEST_F(EditorOutputTest, LayoutLineTable) {
    c.Start(400, 200,
            std::wstring(L"a\tb\nab\tcd\nx\t\n") + wchar_t(0) + L"z\n\xD83D\xDE00y\nabcdef\n");
    struct Case {
        int line, viewX, viewWidth;
        const char* expected;
    } cases[] = {
        {0, 0, 10, "[a][<tab>][b] runs 0:plain"},
        // A tab straddling the left edge keeps its remaining columns.
        {1, 3, 10, "[<tab>][cd] runs 0:plain"},
        {1, 2, 10, "[<tab>][cd] runs 0:plain"},
        {1, 4, 10, "[cd] runs 0:plain"},
        // A line shorter than the view's left edge has no pieces.
        {0, 9, 10, " runs 0:plain"},
        // A tab at the right edge is cut; characters stop at the edge.
        {2, 0, 3, "[x][<tab>] runs 0:plain"},
        {5, 0, 3, "[abc] runs 0:plain"},
        // U+0000 shows as U+007F; a surrogate pair is one piece character.
        {3, 0, 10, "[<127>z] runs 0:plain"},
        {4, 0, 10, "[<55357><56832>y] runs 0:plain"},
        {4, 1, 10, "[y] runs 0:plain"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, Layout(k.line, k.viewX, k.viewWidth))
            << "line " << k.line << " viewX " << k.viewX << " width " << k.viewWidth;
}

TEST_F(EditorOutputTest, LayoutLineColours) {
    c.Start(400, 200, L"abc\nabcdef\nabcdef\n");
    c.View([&] {
        c.editor.SelectionStart(1, 0);
        c.editor.SelectionEnd(8, 0);
    });
    // A selection past the line's end keeps its colour to its end column.
    EXPECT_EQ("[a][bc] runs 0:plain 1:sel 8:plain", Layout(0, 0, 20));
    // Seen from column 2 on.
    EXPECT_EQ("[c] runs 0:sel 6:plain", Layout(0, 2, 20));
    c.View([&] {
        c.editor.SelectionStart(4, 0);
        c.editor.SelectionEnd(2, 2);
    });
    // An inner line of a selection is coloured to the right edge.
    EXPECT_EQ("[abcdef] runs 0:sel", Layout(1, 0, 20));
    EXPECT_EQ("[ab][cdef] runs 0:sel 2:plain", Layout(2, 0, 20));
    // Selection and match overlapping: the one starting later wins.
    c.View([&] { c.editor.SelectionClear(); });
    c.View([&] { c.editor.SetSearchMatch(13, 2); }); // "cd" of line 2
    c.View([&] {
        c.editor.SelectionStart(1, 2);
        c.editor.SelectionEnd(5, 2);
    });
    ASSERT_TRUE(c.editor.IsMarkOn());
    EXPECT_EQ("[a][b][cd][e][f] runs 0:plain 1:sel 2:match 4:sel 5:plain", Layout(2, 0, 20));
    EXPECT_EQ("Invalid line index", [&] {
        try {
            Layout(-1, 0, 10);
        } catch (const fw::Exception& e) {
            return e.Message();
        }
        return std::string();
    }());
    EXPECT_THROW(Layout(3, 0, 10), fw::Exception);
}

TEST_F(EditorOutputTest, LayoutLineReadsOnlyTheVisiblePart) {
    // A line of 4 million characters laid out many times: the cost must not
    // grow with the line's length (a whole-line copy per row would take
    // minutes here).
    std::wstring big(4000000, L'q');
    big += L"\n";
    c.Start(400, 200, big);
    for (int i = 0; i < 2000; ++i)
        EXPECT_EQ("[qqqqq] runs 0:plain", Layout(0, 100 + i, 5)) << i;
}

TEST_F(EditorOutputTest, LayoutLineFarRightOfALongLine) {
    // The view starts 100,000 columns into long lines: lines without tabs and
    // surrogate pairs before the view are entered directly, the others are
    // walked; both must land on the same cells.
    const std::wstring q(100000, L'q');
    const std::wstring pair = L"\xD83D\xDE00";
    c.Start(400, 200,
            q + L"XYZqqq\n" +                       // 0: plain
                L"\t" + q.substr(4) + L"XYZqqq\n" + // 1: a tab at the start
                pair + q.substr(1) + L"XYZqqq\n" +  // 2: a pair at the start
                q + L"XYZqq" + pair + L"\n" +       // 3: a pair after the view only
                q.substr(2) + L"\tXYZqqq\n" +       // 4: a tab ending at the view
                q + L"\tXYZ\n" +                    // 5: a tab at the view's first column
                q.substr(0, 10) + L"\n");           // 6: shorter than the view's left edge
    struct Case {
        int line, viewX;
        const char* expected;
    } cases[] = {
        {0, 100000, "[XYZqq] runs 0:plain"},
        {1, 100000, "[XYZqq] runs 0:plain"},
        {2, 100000, "[XYZqq] runs 0:plain"},
        {3, 100000, "[XYZqq] runs 0:plain"},
        {3, 100001, "[YZqq<55357><56832>] runs 0:plain"},
        {4, 100000, "[XYZqq] runs 0:plain"},
        {4, 99999, "[<tab>][XYZq] runs 0:plain"},
        {5, 100000, "[<tab>][X] runs 0:plain"},
        {5, 99999, "[q][<tab>] runs 0:plain"},
        {6, 100000, " runs 0:plain"},
        {0, 99998, "[qqXYZ] runs 0:plain"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.expected, Layout(k.line, k.viewX, 5))
            << "line " << k.line << " viewX " << k.viewX;
}

TEST_F(EditorOutputTest, ColourHelpers) {
    EXPECT_EQ(0x563412, Inkwell::RGBToColor(0x123456));
    EXPECT_EQ(0x123456u, ColorToRRGGBB(0x563412));
    struct Case {
        bool focused;
        Inkwell::INKEditMode mode;
        std::uint32_t rgb, base, expected;
    } cases[] = {
        {true, Inkwell::INKEditMode_Edit, 0x102030, 0xFFFFFF, 0x102030},
        // (c - b) * f + b, truncated toward zero.
        {false, Inkwell::INKEditMode_Edit, 0x000000, 0xFFFFFF, 0x4C4C4C},
        {false, Inkwell::INKEditMode_Edit, 0xFFFFFF, 0x000000, 0xB2B2B2},
        {true, Inkwell::INKEditMode_Search, 0x000000, 0xFFFFFF, 0x8E8E8E},
        {false, Inkwell::INKEditMode_GotoLine, 0x000000, 0xFFFFFF, 0xB0B0B0},
        {false, Inkwell::INKEditMode_Edit, 0x9F0010, 0x1020FF, 0x740957},
    };
    c.Start(300, 200);
    for (const auto& k : cases) {
        c.hasFocus = k.focused;
        c.mode = k.mode;
        c.color = Inkwell::RGBToColor(k.base);
        EXPECT_EQ(Inkwell::RGBToColor(k.expected), Output()->MixColour(k.rgb)) << std::hex << k.rgb;
    }
}

TEST_F(EditorOutputTest, FillBelowTheTextIsTheControlColourUnfaded) {
    c.color = Inkwell::RGBToColor(0x336699);
    c.Start(300, 200, L"a\n");
    c.OpenGotoLine();
    ASSERT_EQ("", c.Check());
    // Row 1 lies below the only line.
    EXPECT_EQ(fw::ColorToRGB(c.color), c.system.screen.At(73 + 20, 16 + 3).back);
    // Row 0's background is the faded window colour.
    EXPECT_EQ(fw::ColorToRGB(Output()->MixColour(ColorToRRGGBB(fw::clWindow))),
              c.system.screen.At(73 + 20, 3).back);
}

TEST_F(EditorOutputTest, ScaleRect) {
    EXPECT_EQ(CRect(16, 32, 39, 63), Inkwell::ScaleRect(CRect(2, 2, 4, 3), 8, 16, true));
    EXPECT_EQ(CRect(16, 32, 32, 48), Inkwell::ScaleRect(CRect(2, 2, 4, 3), 8, 16, false));
    EXPECT_EQ(CRect(0, 0, 6, 13), Inkwell::ScaleRect(CRect(0, 0, 0, 0), 7.5, 14.5, true));
    EXPECT_TRUE(Inkwell::ScaleRect(CRect(), 8, 16, true).IsEmpty());
}

class EditorViewChangeTest : public EditorOutputTest {
protected:
    void SetUp() override {
        std::wstring text;
        for (int i = 0; i < 40; ++i)
            text += L"line " + std::to_wstring(i) + L"\n";
        c.Start(300, 200, text);
        c.Focus();
        c.system.logging = true;
        c.system.log.clear();
    }
    std::vector<std::string> Calls(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& s : c.system.log)
            if (s.compare(0, prefix.size(), prefix) == 0)
                out.push_back(s);
        return out;
    }
};

TEST_F(EditorViewChangeTest, ScrollingMovesThePixelsWithTheCaretHidden) {
    c.View([&] { c.editor.MoveCursor(0, 5, false); });
    c.system.log.clear();
    c.View([&] { c.editor.SetViewPosition(0, 2); });
    // The editor area is at x = 73, 226 x 192: the clip leaves out its two
    // border columns; the margin scrolls its rows below row 0.
    EXPECT_EQ((std::vector<std::string>{"ScrollWindowEx 0,-32 0,48,72,192 clip 0,16,72,192",
                                        "ScrollWindowEx 0,-32 74,32,298,192 clip 74,0,298,192"}),
              Calls("ScrollWindowEx"));
    // The rows scrolled in from below the clip are invalidated by the areas.
    EXPECT_EQ(1u, Calls("InvalidateRect 0,160,72,192").size());
    EXPECT_EQ(1u, Calls("InvalidateRect 74,160,298,192").size());
    EXPECT_EQ(1u, Calls("HideCaret").size());
    EXPECT_EQ(1u, Calls("ShowCaret").size());
    EXPECT_EQ("", c.Check());
}

TEST_F(EditorViewChangeTest, MovesBecomeScrollsAndRedrawsOneRegion) {
    c.Change([&] { c.editor.Insert(Inkwell::CTextLocation{0, 1}, tlib::TString(2, L"x\n")); });
    std::vector<std::string> scrolls = Calls("ScrollWindowEx");
    ASSERT_EQ(1u, scrolls.size());
    // Lines 2.. moved one row down inside the editor's clip (line 1, where
    // the text went in, is redrawn).
    EXPECT_EQ("ScrollWindowEx 0,16 74,32,298,176 clip 74,0,298,192", scrolls[0]);
    std::vector<std::string> editorInvalidations = Calls("InvalidateRect 74,");
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 74,16,298,48"}), editorInvalidations);
    EXPECT_EQ("", c.Check());
}

TEST_F(EditorViewChangeTest, ModeChangeInvalidatesAllAndDiscardsTheQueue) {
    c.Change([&] {
        // Frames that the mode change's full repaint makes stale.
        c.editor.Insert(Inkwell::CTextLocation{0, 3}, tlib::TString(2, L"y\n"));
        c.EnableSearch();
    });
    EXPECT_TRUE(Calls("ScrollWindowEx").empty());
    EXPECT_EQ(0, c.frames.GetFrameCount());
    EXPECT_EQ(0, c.frames.GetDrawOpCount());
    std::vector<std::string> invalidations = Calls("InvalidateRect 73,0,");
    ASSERT_FALSE(invalidations.empty());
    EXPECT_EQ("InvalidateRect 73,0,299,144", invalidations[0]);
    EXPECT_EQ("", c.Check());
}

TEST_F(EditorViewChangeTest, ACollapsedQueueRedrawsTheWholeView) {
    c.Change([&] {
        for (int i = 0; i < 100; ++i)
            c.editor.Insert(Inkwell::CTextLocation{0, 1}, tlib::TString(2, L"z\n"));
        EXPECT_TRUE(c.frames.IsCollapsed());
    });
    EXPECT_TRUE(Calls("ScrollWindowEx").empty());
    std::vector<std::string> editorInvalidations = Calls("InvalidateRect 74,");
    ASSERT_EQ(1u, editorInvalidations.size());
    EXPECT_EQ("InvalidateRect 74,0,298,192", editorInvalidations[0]);
    EXPECT_EQ("", c.Check());
}

TEST_F(EditorViewChangeTest, CaretPlacement) {
    auto caret = [&] {
        return std::to_string(c.system.caretPos.x) + "," + std::to_string(c.system.caretPos.y) +
               (c.system.caretVisible ? " shown" : " hidden") + " w" +
               std::to_string(c.system.caretWidth);
    };
    c.View([&] { c.editor.MoveCursor(3, 2, false); });
    // px = cw * cx (+1 in overwrite), py = ch * cy + 1, from the area's x.
    EXPECT_EQ("97,33 shown w2", caret());
    // The column just past the last visible one still shows the caret ...
    c.View([&] {
        c.editor.SetViewPosition(0, 0);
        c.editor.MoveCursor(28, 2, false);
        c.editor.SetViewPosition(0, 0);
    });
    EXPECT_EQ(28, c.editor.GetCursorX() - c.editor.GetViewX());
    EXPECT_EQ(28, c.editor.GetViewWidth());
    EXPECT_EQ("297,33 shown w2", caret());
    // ... the row below the last visible one does not.
    c.View([&] {
        c.editor.MoveCursor(0, 12, false);
        c.editor.SetViewPosition(0, 0);
    });
    EXPECT_EQ(12, c.editor.GetViewHeight());
    EXPECT_FALSE(c.system.caretVisible);
    // Overwrite: one cell wide, one pixel to the right.
    c.View([&] {
        c.editor.MoveCursor(1, 1, false);
        c.editor.SetOverwrite(true);
    });
    EXPECT_EQ("82,17 shown w8", caret());
    // A bar hides it.
    c.OpenGotoLine();
    EXPECT_FALSE(c.system.caretVisible);
    c.CloseBar();
    EXPECT_TRUE(c.system.caretVisible);
    // The same position after a cursor move restarts the blinking.
    c.system.log.clear();
    c.View([&] {
        c.editor.MoveCursor(2, 1, false);
        c.editor.MoveCursor(1, 1, false);
    });
    EXPECT_EQ(1u, Calls("DestroyCaret").size());
    EXPECT_EQ("82,17 shown w8", caret());
    // A view change that moved nothing only places it.
    c.system.log.clear();
    c.View([] {});
    EXPECT_TRUE(Calls("DestroyCaret").empty());
    EXPECT_EQ(1u, Calls("SetCaretPos").size());
}

TEST_F(EditorOutputTest, CaretExistsExactlyWhileTheControlHasTheFocus) {
    c.Start(300, 200, L"abc\n");
    // Focus gained with the search bar open: the editor is not active and
    // makes no caret.
    c.OpenSearch();
    c.Focus();
    EXPECT_FALSE(c.system.caretExists);
    EXPECT_FALSE(c.renderer.IsCaretCreated());
    // The bar closes: the editor becomes active and gets its caret.
    c.CloseBar();
    EXPECT_TRUE(c.renderer.IsCaretCreated());
    EXPECT_TRUE(c.system.caretVisible);
    // Opening a bar hides it; the focus loss in the bar destroys it.
    c.OpenSearch();
    c.Unfocus();
    EXPECT_FALSE(c.system.caretExists);
    EXPECT_FALSE(c.renderer.IsCaretCreated());
    // Closing the bar without the focus makes none.
    c.CloseBar();
    EXPECT_FALSE(c.system.caretExists);
    // Focus lost again without a caret: no failure.
    c.Focus();
    EXPECT_TRUE(c.system.caretVisible);
    c.Unfocus();
    c.system.logging = true;
    c.system.log.clear();
    c.Unfocus();
    for (const std::string& call : c.system.log)
        EXPECT_NE("DestroyCaret", call);
}

TEST_F(EditorOutputTest, AFailedCaretResizeLeavesNoCaretClaimed) {
    c.Start(300, 200, L"abc\n");
    c.Focus();
    c.system.Fail("CreateCaret");
    EXPECT_THROW(c.View([&] { c.editor.SetOverwrite(true); }), fw::Exception);
    EXPECT_FALSE(c.renderer.IsCaretCreated());
    c.system.Heal();
    // The next placement makes a new caret of the right width.
    c.View([] {});
    EXPECT_TRUE(c.system.caretExists);
    EXPECT_TRUE(c.system.caretVisible);
    EXPECT_EQ(8, c.system.caretWidth);
}

} // namespace
} // namespace InkwellTest
