// The control fuzzer in the test run: a short run with fixed seeds, and the
// sequences it once found faults with, shrunk, replayed and checked at their
// end (a check in between would change what the next step meets: it ends
// modify blocks and moves through the undo history). The long run is scripts/fuzz.sh.
#include "editor-control/view/fuzz/CFuzzHarness.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace InkwellFuzz;

// One control for the program (a form costs seconds to make under Wine).
CFuzzHarness& Harness() {
    static std::unique_ptr<CFuzzHarness> h(new CFuzzHarness());
    return *h;
}

TEST(Fuzz, FixedSeedsRunWithoutAFault) {
    for (unsigned seed : {1u, 2u, 3u}) {
        for (int episode = 0; episode < 2; ++episode) {
            std::mt19937 rng(seed * 1000003u + static_cast<unsigned>(episode));
            std::vector<SFuzzOp> done;
            const std::string fault = RunFuzzEpisode(Harness(), rng, 120, 10, true, done);
            ASSERT_EQ(fault, "") << "seed " << seed << " episode " << episode << "\n"
                                 << FormatFuzzOps(done);
        }
    }
}

// The text form of a sequence reads back as it was written.
TEST(Fuzz, StepsSurviveTheirTextForm) {
    std::mt19937 rng(5);
    std::vector<SFuzzOp> ops;
    SFuzzState state;
    state.lines = 7;
    state.length = 40;
    state.lineLength = 6;
    state.width = 300;
    state.height = 200;
    for (int i = 0; i < 300; ++i)
        ops.push_back(MakeFuzzOp(rng, state));
    const std::string text = FormatFuzzOps(ops);
    EXPECT_EQ(FormatFuzzOps(ParseFuzzOps(text)), text);
}

const struct {
    const char* fault;
    const char* steps;
} found[] = {
    {"the view line past the text broke the renderer and Undo",
     "SetViewLine 2147483646 0 0 0 \"\"\n"},
    {"typing during a modify block showed an internal error", "BeginModify 0 0 0 0 \"\"\n"
                                                              "Char 97 0 1 0 \"\"\n"},
    {"keys during a modify block broke its undo step", "Write 10 0 0 0 \"\\u0000\"\n"
                                                       "BeginModify 0 0 0 0 \"\"\n"
                                                       "Wheel -7429 4 0 0 \"\"\n"
                                                       "Key 65 0 0 0 \"\"\n"
                                                       "Key 9 0 0 0 \"\"\n"},
    {"a bar toggled inside a modify block left the margin's digits stale",
     "BeginModify 0 0 0 0 \"\"\n"
     "Insert 0 0 0 0 \"x\"\n"
     "ToggleGoto 0 0 0 0 \"\"\n"},
    {"a new size inside a modify block left stale pixels", "Key 9 0 0 0 \"\"\n"
                                                           "Size 80 150 0 0 \"\"\n"
                                                           "ToggleSearch 0 0 0 0 \"\"\n"
                                                           "Scroll 0 1 40103 0 \"\"\n"
                                                           "ToggleSearch 0 0 0 0 \"\"\n"
                                                           "BeginModify 0 0 0 0 \"\"\n"
                                                           "SetViewLine 0 0 0 0 \"\"\n"
                                                           "Size 1100 75 0 0 \"\"\n"},
    {"a focus change inside a modify block left the margin stale", "Char 49 1 1 0 \"\"\n"
                                                                   "BeginModify 0 0 0 0 \"\"\n"
                                                                   "Insert 2 0 0 0 \"\\u000A\"\n"
                                                                   "Focus 0 0 0 0 \"\"\n"},
    {"a refused Write deleted the selection", "Key 13 0 0 0 \"\"\n"
                                              "SelectAll 0 0 0 0 \"\"\n"
                                              "Write 4 1 0 0 \"a\\uD800\\u0009\"\n"},
    {"a range far past a line's end was copied from outside the text",
     "SetBuffer 4 0 0 0 \"ab\\u000Ac\\u000A\"\n"
     "ReplaceAt 2147483392 0 2147483393 0 \"x\"\n"
     "RemoveAt 0 1 2147483646 1 \"\"\n"},
    {"a character repeated 65535 times was 65535 edits and repaints",
     "SetBuffer 3 0 0 0 \"ab\\u000A\"\n"
     "Char 120 0 65535 0 \"\"\n"
     "Char 9 0 65535 0 \"\"\n"
     "Key 5 2 0 0 \"\"\n"
     "Char 69 0 65535 0 \"\"\n"
     "Char 8 0 65535 0 \"\"\n"},
    {"a window of 32000 pixels and of none", "SetBuffer 3 0 0 0 \"ab\\u000A\"\n"
                                             "Size 32000 7 0 0 \"\"\n"
                                             "Key 35 0 0 0 \"\"\n"
                                             "Size 0 0 0 0 \"\"\n"
                                             "Undo 0 0 0 0 \"\"\n"
                                             "Size 1 32000 0 0 \"\"\n"
                                             "Key 34 0 0 0 \"\"\n"},
};

TEST(Fuzz, FoundSequencesRunWithoutAFault) {
    for (const auto& f : found) {
        SCOPED_TRACE(f.fault);
        const std::vector<SFuzzOp> ops = ParseFuzzOps(f.steps);
        EXPECT_EQ(RunFuzzOps(Harness(), ops, static_cast<int>(ops.size()), true), "");
    }
}

} // namespace
