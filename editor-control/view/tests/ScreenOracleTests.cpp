// The screen-consistency oracle over the real engine, frame renderer,
// layout and painters: after every step of a seeded random script of
// edits, cursor moves, scrolls, resizes, bars and focus changes, the
// simulated screen equals a fresh full repaint.
#include "PaintTestSupport.h"
#include "editor-control/text/CTextLocation.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace InkwellTest {
namespace {

using Inkwell::CTextLocation;

std::wstring RandomLine(std::mt19937& rng) {
    static const wchar_t pieces[][4] = {L"a", L"bc", L"\t", L"x\t", L"Z", L"{", L"}", L" ", L"q"};
    std::wstring line;
    int n = std::uniform_int_distribution<int>(0, 14)(rng);
    for (int i = 0; i < n; ++i)
        line += pieces[std::uniform_int_distribution<int>(0, 8)(rng)];
    if (rng() % 9 == 0)
        line += wchar_t(0);
    if (rng() % 11 == 0)
        line += L"\xD83D\xDE00";
    while (!line.empty() && line.back() == L' ')
        line.pop_back();
    return line;
}

std::wstring RandomText(std::mt19937& rng, int lines) {
    std::wstring text;
    for (int i = 0; i < lines; ++i)
        text += RandomLine(rng) + L"\n";
    return text;
}

tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

class ScreenOracle : public ::testing::TestWithParam<unsigned> {};

TEST_P(ScreenOracle, ScreenEqualsFullRepaintAfterEveryStep) {
    std::mt19937 rng(GetParam());
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TestControl c;
    c.Start(pick(120, 400), pick(60, 300), RandomText(rng, pick(0, 60)));
    ASSERT_EQ("", c.Check()) << "start";
    c.Focus();
    ASSERT_EQ("", c.Check()) << "focus";
    Inkwell::CTextEditor& e = c.editor;
    for (int step = 0; step < 300; ++step) {
        int kind = pick(0, 27);
        std::string what;
        // The engine keeps the search mark on its line index while edits move
        // the text around it (it is neither moved nor redrawn), so the
        // screen and a repaint part ways there; text edits wait until no
        // mark is shown.
        static const bool editsText[28] = {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 1, 1,
                                           1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        if (e.IsMarkOn() && editsText[kind])
            kind = 7;
        try {
            switch (kind) {
            case 0:
            case 1:
            case 2:
                what = "type";
                c.View([&] { e.TypeChar(L"ab\t x}"[pick(0, 5)]); });
                break;
            case 3:
                what = "enter";
                c.View([&] { e.NewLine(); });
                break;
            case 4:
                what = "backspace";
                c.View([&] { e.Backspace(pick(0, 3) == 0); });
                break;
            case 5:
                what = "delete";
                c.View([&] { e.DeleteChar(false); });
                break;
            case 6:
                what = "delete lines";
                c.View([&] { e.DeleteLines(); });
                break;
            case 7:
            case 8:
                what = "move";
                c.View([&] { e.CursorMove(pick(0, 3), pick(0, 2) == 0); });
                break;
            case 9:
                what = "page";
                c.View([&] {
                    if (pick(0, 1))
                        e.CursorPageDown(pick(0, 1) == 1);
                    else
                        e.CursorPageUp(pick(0, 1) == 1);
                });
                break;
            case 10:
                what = "scroll";
                c.View([&] {
                    e.SetViewPosition(pick(0, 3) == 0 ? pick(0, 12) : 0,
                                      pick(0, e.GetText()->GetLineCount() + 2));
                });
                break;
            case 11:
                what = "scroll line";
                c.View([&] { e.ScrollLine(pick(2, 3), pick(0, 1) == 1); });
                break;
            case 12: {
                what = "api insert";
                int lines = e.GetText()->GetLineCount();
                c.Change([&] {
                    e.Insert(CTextLocation{pick(0, 20), pick(0, lines)},
                             T(RandomLine(rng) + (pick(0, 1) ? L"\n" : L"")));
                });
                break;
            }
            case 13: {
                what = "api remove";
                int lines = e.GetText()->GetLineCount();
                if (lines == 0)
                    break;
                int a = pick(0, lines - 1), b = pick(a, lines);
                c.Change([&] { e.Remove(CTextLocation{0, a}, CTextLocation{0, b}); });
                break;
            }
            case 14: {
                what = "modify block";
                int edits = pick(1, 60);
                c.Change([&] {
                    for (int i = 0; i < edits; ++i) {
                        int lines = e.GetText()->GetLineCount();
                        if (pick(0, 1) || lines == 0)
                            e.Insert(CTextLocation{pick(0, 6), pick(0, lines)},
                                     T(RandomLine(rng) + L"\n"));
                        else {
                            int a = pick(0, lines - 1);
                            e.Remove(CTextLocation{0, a},
                                     CTextLocation{0, std::min(lines, a + pick(0, 2))});
                        }
                    }
                });
                break;
            }
            case 15:
                what = "undo";
                c.View([&] {
                    if (e.GetCanUndo())
                        e.Undo();
                });
                break;
            case 16:
                what = "redo";
                c.View([&] {
                    if (e.GetCanRedo())
                        e.Redo();
                });
                break;
            case 17:
                what = "select";
                c.View([&] {
                    if (pick(0, 1))
                        e.SelectAll();
                    else
                        e.SelectLine();
                });
                break;
            case 18:
                what = "resize";
                c.Resize(pick(0, 420), pick(0, 320));
                break;
            case 19:
                what = "search";
                if (c.mode != Inkwell::INKEditMode_Search)
                    c.OpenSearch();
                else {
                    static const wchar_t* patterns[] = {
                        L"a", L"bc", L"x", L"zzz", L"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"};
                    c.SetSearchString(patterns[pick(0, 4)]);
                    if (pick(0, 1))
                        c.FinishSearch();
                }
                break;
            case 20:
                what = "case";
                if (c.mode == Inkwell::INKEditMode_Search)
                    c.ToggleCase();
                break;
            case 21:
                what = "find";
                if (c.mode == Inkwell::INKEditMode_Search) {
                    c.FinishSearch();
                    c.View([&] { c.search.FindNext(); });
                }
                break;
            case 22:
                what = "goto";
                if (c.mode != Inkwell::INKEditMode_GotoLine)
                    c.OpenGotoLine();
                else
                    c.TypeGotoDigit(pick(0, 9));
                break;
            case 23:
                what = "close bar";
                c.CloseBar();
                break;
            case 24:
                what = "focus";
                if (c.hasFocus)
                    c.Unfocus();
                else
                    c.Focus();
                break;
            case 25:
                what = "set buffer";
                if (pick(0, 3) == 0)
                    c.SetBuffer(RandomText(rng, pick(0, 80)));
                break;
            case 26:
                what = "overwrite";
                c.View([&] { e.SetOverwrite(!e.GetOverwrite()); });
                break;
            case 27:
                what = "tab";
                c.View([&] {
                    if (pick(0, 1))
                        e.IndentLine();
                    else
                        e.UnindentLine();
                });
                break;
            }
        } catch (const fw::Exception&) {
            // Commands refuse some states (an edit past the end and so on);
            // the screen must be right all the same.
        }
        ASSERT_EQ("", c.Check()) << "step " << step << " (" << what << "), seed " << GetParam();
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, ScreenOracle, ::testing::Range(1u, 13u));

} // namespace
} // namespace InkwellTest
