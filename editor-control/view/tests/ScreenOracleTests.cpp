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

INSTANTIATE_TEST_SUITE_P(Seeds, ScreenOracle, ::testing::Range(1u, 13u));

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
