// The screen-consistency oracle over the real engine, frame renderer,
// layout and painters: after every step of a seeded random script of
// edits, cursor moves, scrolls, resizes, bars and focus changes, the
// simulated screen equals a fresh full repaint.
#include "RandomScript.h"
#include "editor-control/text/CTextLocation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace InkwellTest {
namespace {

class ScreenOracle : public ::testing::TestWithParam<unsigned> {};

TEST_P(ScreenOracle, ScreenEqualsFullRepaintAfterEveryStep) {
    std::mt19937 rng(GetParam());
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    TestControl c;
    c.Start(pick(120, 400), pick(60, 300), RandomText(rng, pick(0, 60)));
    ASSERT_EQ("", c.Check()) << "start";
    c.Focus();
    ASSERT_EQ("", c.Check()) << "focus";
    for (int step = 0; step < 300; ++step) {
        std::string what = RandomStep(c, rng);
        ASSERT_EQ("", c.Check()) << "step " << step << " (" << what << "), seed " << GetParam();
    }
}

// Seeds 11, 49, 197 and 206 once merged frames that had left out the moves
// of lines below the view.
INSTANTIATE_TEST_SUITE_P(Seeds, ScreenOracle,
                         ::testing::Values(1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u,
                                           14u, 15u, 16u, 49u, 197u, 206u));

// A modify block of eight line edits on empty lines, presented one edit at
// a time and as one block. The block's frames are merged into one list,
// which follows the lines through every place the edits moved them, also
// below the view: when an edit below the view reported no move, the merged
// list took row 14 from itself, and the "a" that went down to line 15
// stayed visible on row 14.
TEST(ScreenOracleCases, MergedFramesOfAModifyBlock) {
    std::wstring text(14, L'\n');
    text += L"a\n";
    struct SEdit {
        bool insert;
        int line, end;
    } edits[] = {{true, 13, 0}, {true, 12, 0},   {true, 12, 0}, {false, 12, 13},
                 {true, 14, 0}, {false, 10, 12}, {true, 6, 0},  {false, 13, 14}};
    auto apply = [](TestControl& c, const SEdit& edit) {
        if (edit.insert)
            c.editor.Insert(Inkwell::CTextLocation{0, edit.line}, tlib::TString(1, L"\n"));
        else
            c.editor.Remove(Inkwell::CTextLocation{0, edit.line},
                            Inkwell::CTextLocation{0, edit.end});
    };
    TestControl separate;
    separate.Start(300, 245, text);
    for (const SEdit& edit : edits)
        separate.Change([&] { apply(separate, edit); });
    EXPECT_EQ("", separate.Check());
    TestControl block;
    block.Start(300, 245, text);
    block.Change([&] {
        for (const SEdit& edit : edits)
            apply(block, edit);
    });
    EXPECT_EQ("", block.Check());
}

// Edits while the editor area has no size leave no frames behind for the
// moment it has one again.
TEST(ScreenOracleCases, EditsWhileTheEditorHasNoSize) {
    TestControl c;
    std::wstring text;
    for (int i = 0; i < 30; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    c.Start(300, 200, text);
    c.Resize(60, 200);
    c.Change([&] { c.editor.Insert(Inkwell::CTextLocation{0, 2}, tlib::TString(2, L"x\n")); });
    c.Resize(300, 200);
    ASSERT_EQ("", c.Check());
    c.View([] {});
    EXPECT_EQ("", c.Check());
}

} // namespace
} // namespace InkwellTest
