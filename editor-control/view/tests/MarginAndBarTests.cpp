// The line-number margin and the two bars: number formats, what their view
// changes and resizes invalidate, and what the bars show.
#include "PaintTestSupport.h"
#include "editor-control/view/CSearchWindowOutput.h"
#include "editor-control/view/CSideWindowOutput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace InkwellTest {
namespace {

using Inkwell::CSideWindowOutput;
using Inkwell::EAreaRole;

TEST(MarginFormat, Table) {
    struct Case {
        int number, row;
        const char* text;
    } cases[] = {
        {1, 3, "    1"},     {999, 3, "  999"},     {1000, 3, "1k"},       {1001, 3, " +001"},
        {12345, 3, " +345"}, {12345, 0, "12k"},     {1, 0, "    1"},       {999, 0, "  999"},
        {1000000, 5, "1M"},  {1000000, 0, "1M"},    {2000000000, 2, "2G"}, {2000000000, 0, "2G"},
        {1234567, 0, "1M"},  {1234567, 1, " +567"}, {1235000, 1, "1M"},    {7000, 1, "7k"},
    };
    for (const Case& k : cases)
        EXPECT_EQ(k.text, CSideWindowOutput::FormatLineNumber(k.number - 1, k.row))
            << k.number << " row " << k.row;
}

class MarginTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::wstring text;
        for (int i = 0; i < 30; ++i)
            text += L"x\n";
        c.Start(300, 200, text);
        c.system.logging = true;
        c.system.log.clear();
    }
    // Calls on the margin's part of the window (x < 72).
    std::vector<std::string> MarginCalls() {
        std::vector<std::string> out;
        for (const std::string& s : c.system.log) {
            bool margin =
                (s.rfind("InvalidateRect 0,", 0) == 0) ||
                (s.rfind("ScrollWindowEx 0,", 0) == 0 && s.find(" 0,") != std::string::npos &&
                 s.find(" 74,") == std::string::npos);
            if (margin)
                out.push_back(s);
        }
        return out;
    }
    TestControl c;
};

TEST_F(MarginTest, ScrollMovesRowsBelowTheFirstAndRepaintsRowZero) {
    c.View([&] { c.editor.SetViewPosition(0, 1); });
    EXPECT_EQ((std::vector<std::string>{"ScrollWindowEx 0,-16 0,32,72,208 clip 0,16,72,192",
                                        "InvalidateRect 0,0,72,16"}),
              MarginCalls());
    EXPECT_EQ("", c.Check());
}

TEST_F(MarginTest, NewlyNumberedRowsAreInvalidated) {
    c.View([&] { c.editor.SetViewPosition(0, 25); });
    c.system.log.clear();
    // Lines 25..29 are shown on rows 0..4; a new last line appears on row 5.
    c.Change([&] { c.editor.Insert(Inkwell::CTextLocation{0, 30}, tlib::TString(2, L"y\n")); });
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 0,80,72,96"}), MarginCalls());
    EXPECT_EQ("", c.Check());
    // Removing three lines takes three numbers away.
    c.system.log.clear();
    c.Change([&] {
        c.editor.Remove(Inkwell::CTextLocation{0, 28}, Inkwell::CTextLocation{0, 31});
    });
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 0,48,72,96"}), MarginCalls());
    EXPECT_EQ("", c.Check());
}

TEST_F(MarginTest, ResizeRegions) {
    struct Case {
        int w, h, oldW, oldH;
        std::vector<std::string> calls;
    } cases[] = {
        {72, 200, 60, 200, {"InvalidateRect 60,0,72,200"}},
        // Taller: the new rows and the row that became whole.
        {72, 140, 72, 100, {"InvalidateRect 0,96,72,140"}},
        // Lower: the row that became partial loses its number.
        {72, 100, 72, 140, {"InvalidateRect 0,96,72,100"}},
        // No row changed: nothing.
        {72, 97, 72, 100, {}},
        {72, 112, 72, 100, {"InvalidateRect 0,96,72,112"}},
    };
    Inkwell::CWindowArea* margin = c.Area(EAreaRole::Margin);
    for (const Case& k : cases) {
        margin->SetRect(0, 0, k.w, k.h, false);
        c.system.log.clear();
        margin->GetOutput()->Resize(margin, k.w, k.h, k.oldW, k.oldH);
        EXPECT_EQ(k.calls, c.system.log)
            << k.w << "x" << k.h << " from " << k.oldW << "x" << k.oldH;
    }
}

TEST_F(MarginTest, NumbersStandInAFiveCharacterFieldRightOfTheText) {
    // x = 72 - 6 - 5 * 8 = 26 for every row.
    EXPECT_EQ('1', c.system.screen.CharAt(26 + 4 * 8, 0));
    EXPECT_EQ('2', c.system.screen.CharAt(26 + 4 * 8, 16));
    // Rows below the text show no number, and the partial row none either.
    c.SetBuffer(L"a\n");
    EXPECT_EQ(0, c.system.screen.CharAt(26 + 4 * 8, 16));
    // The two lines at the right edge.
    EXPECT_EQ(0xFFFFFFu, c.system.screen.At(70, 50).back);
    EXPECT_EQ(0x7F7F7Fu, c.system.screen.At(71, 50).back);
}

class BarTest : public ::testing::Test {
protected:
    void SetUp() override {
        c.Start(700, 200, L"abc abc Abc\n");
        c.system.logging = true;
    }
    std::vector<std::string> BarInvalidations() {
        std::vector<std::string> out;
        for (const std::string& s : c.system.log)
            if (s.rfind("InvalidateRect", 0) == 0) {
                int y = std::stoi(s.substr(s.find(',') + 1));
                if (y >= 144)
                    out.push_back(s);
            }
        return out;
    }
    std::string BoxText(int x, int y, int chars) {
        std::string out;
        for (int i = 0; i < chars; ++i) {
            int ch = c.system.screen.CharAt(x + i * 8, y);
            out += ch == 0 ? ' ' : ch < 128 ? static_cast<char>(ch) : '?';
        }
        return out;
    }
    TestControl c;
};

TEST_F(BarTest, OpeningMarksTheBarMovedInsteadOfInvalidatingParts) {
    c.system.log.clear();
    c.OpenSearch();
    // The bar is invalidated whole, never in parts.
    int whole = 0;
    for (const std::string& call : BarInvalidations()) {
        if (call == "InvalidateRect 0,144,700,200")
            ++whole;
        else
            EXPECT_TRUE(call.rfind("InvalidateRect 0,144,72,", 0) == 0 ||
                        call.rfind("InvalidateRect 73,", 0) == 0)
                << call; // the margin and the editor giving up those rows
    }
    EXPECT_GE(whole, 1);
    EXPECT_EQ("", c.Check());
}

TEST_F(BarTest, SearchBarInvalidatesOnlyWhatChanged) {
    c.OpenSearch();
    c.system.log.clear();
    c.SetSearchString(L"abc");
    // The pattern's box text; the count stays -1 while the workers run.
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 104,165,336,181"}), BarInvalidations());
    EXPECT_EQ("", c.Check());
    c.system.log.clear();
    c.FinishSearch();
    // The count appeared: its new rectangle (the old one was empty) after
    // "Matches found: " (15 characters of 8 pixels).
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 480,164,488,180"}), BarInvalidations());
    EXPECT_EQ("", c.Check());
    EXPECT_EQ("3", BoxText(480, 164, 1));
    c.system.log.clear();
    c.ToggleCase();
    // Only the check box: the count stays until the new search finishes.
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 600,166,613,179"}), BarInvalidations());
    c.system.log.clear();
    c.FinishSearch();
    EXPECT_EQ("2", BoxText(480, 164, 1));
    // The old and the new count's rectangles.
    EXPECT_EQ((std::vector<std::string>{"InvalidateRect 480,164,488,180",
                                        "InvalidateRect 480,164,488,180"}),
              BarInvalidations());
    EXPECT_EQ("", c.Check());
}

TEST_F(BarTest, SearchBoxShowsTheLast29Characters) {
    c.OpenSearch();
    std::wstring pattern;
    for (int i = 0; i < 40; ++i)
        pattern += static_cast<wchar_t>(L'A' + i % 26);
    c.SetSearchString(pattern);
    EXPECT_EQ("LMNOPQRSTUVWXYZABCDEFGHIJKLMN ", BoxText(104, 165, 30));
    EXPECT_EQ("", c.Check());
    // Characters, not units: a surrogate pair is never cut.
    std::wstring pairs;
    for (int i = 0; i < 30; ++i)
        pairs += L"\xD83D\xDE00";
    tlib::TString tail = Inkwell::CSearchWindowOutput::VisibleTail(
        tlib::TString(static_cast<uint32_t>(pairs.size()), pairs.data()));
    EXPECT_EQ(58u, std::wstring(tail.GetData()).size());
    EXPECT_EQ(29u, tail._GetLength());
}

TEST_F(BarTest, GotoLineBarShowsTheNumberTyped) {
    c.SetBuffer(std::wstring(2000, L'\n'));
    c.OpenGotoLine();
    EXPECT_EQ("    ", BoxText(93, 165, 4));
    c.system.log.clear();
    for (int d : {1, 2, 3, 4})
        c.TypeGotoDigit(d);
    EXPECT_EQ("1234", BoxText(93, 165, 4));
    // Each digit invalidates the whole box.
    std::vector<std::string> calls = BarInvalidations();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ("InvalidateRect 89,162,329,185", calls[0]);
    EXPECT_EQ("", c.Check());
}

TEST_F(BarTest, BarFrame) {
    c.OpenGotoLine();
    FakeCanvas& s = c.system.screen;
    EXPECT_EQ(0xDFDFDFu, s.At(5, 144).back);
    EXPECT_EQ(fw::ColorToRGB(fw::clBtnFace), s.At(5, 145).back);
    EXPECT_EQ(0x7F7F7Fu, s.At(5, 146).back);
    EXPECT_EQ(0xFFFFFFu, s.At(5, 147).back);
    EXPECT_EQ(FakeCanvas::EdgeOuterColour, s.At(89, 162).back);
    EXPECT_EQ(FakeCanvas::EdgeInnerColour, s.At(90, 163).back);
    EXPECT_EQ(fw::ColorToRGB(fw::clWindow), s.At(92, 165).back);
    EXPECT_EQ('G', s.CharAt(12, 164));
    EXPECT_EQ(FakeCanvas::FontId("Arial", fw::fpDefault), s.At(12, 164).font);
}

} // namespace
} // namespace InkwellTest
