// The control fuzzer in the test run: a short run with fixed seeds, the
// replay of an episode alone, and the sequences it once found faults with,
// shrunk, replayed and checked where their Check steps stand and at their
// end. The long run is scripts/fuzz.sh.
#include "editor-control/view/fuzz/FuzzRun.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace InkwellFuzz;

// One control for the program (a form costs seconds to make under Wine).
CFuzzHarness& Harness() {
    static std::unique_ptr<CFuzzHarness> h(new CFuzzHarness());
    return *h;
}

// Runs a kept sequence and collects what the control holds after each step;
// the fault found, or "".
std::string RunTraced(CFuzzHarness& h, const std::vector<SFuzzOp>& ops,
                      std::vector<std::string>& trace) {
    h.trace = &trace;
    const std::string fault = RunFuzzOps(h, ops, true);
    h.trace = nullptr;
    return fault;
}

TEST(Fuzz, FixedSeedsRunWithoutAFault) {
    for (unsigned seed : {1u, 2u, 3u}) {
        for (int episode = 0; episode < 2; ++episode) {
            std::mt19937 rng = EpisodeRng(seed, episode);
            std::vector<SFuzzOp> done;
            const std::string fault = RunFuzzEpisode(Harness(), rng, 120, 10, true, done);
            ASSERT_EQ(fault, "") << "seed " << seed << " episode " << episode << "\n"
                                 << FormatFuzzOps(done);
        }
    }
}

// An episode replayed alone does what it did in the run, step by step,
// whatever ran before each: the episodes of a seed run in turn, then each is
// replayed after another one.
TEST(Fuzz, AnEpisodeReplaysAloneAsItRan) {
    CFuzzHarness& h = Harness();
    const int count = 3;
    std::vector<std::vector<SFuzzOp>> episodes(count);
    std::vector<std::vector<std::string>> traces(count);
    for (int e = 0; e < count; ++e) {
        std::mt19937 rng = EpisodeRng(9, e);
        h.trace = &traces[e];
        const std::string fault = RunFuzzEpisode(h, rng, 120, 10, true, episodes[e]);
        h.trace = nullptr;
        ASSERT_EQ(fault, "") << "episode " << e;
    }
    for (int e = count - 1; e >= 0; --e)
        EXPECT_EQ(CompareReplay(h, episodes[e], true, traces[e]), "") << "episode " << e;
}

// A replay starts from scratch: everything the control and the system keep
// between steps is left behind on purpose (overwrite mode, the search bar
// and its string, a click to double, a captured mouse, the clipboard, an
// open modify block, the focus elsewhere, a small window), and a probe that
// meets each of them still does what it did after a clean start.
TEST(Fuzz, AStartLeavesNothingOfTheStepsBefore) {
    CFuzzHarness& h = Harness();
    const std::vector<SFuzzOp> probe =
        ParseFuzzOps("SetBuffer 12 0 0 0 \"ab ab\\u000Acd ab\\u000A\"\n"
                     "Mouse 513 100 5 1 \"\"\n" // a click in the text
                     "Mouse 514 100 5 0 \"\"\n"
                     "Char 120 0 1 0 \"\"\n" // x: insert or overwrite
                     "Key 114 0 0 0 \"\"\n"  // F3: the last search
                     "Key 13 0 0 0 \"\"\n"
                     "Key 27 0 0 0 \"\"\n"
                     "Paste 0 0 0 0 \"\"\n"
                     "Mouse 512 60 20 0 \"\"\n"
                     "Check 0 0 0 0 \"\"\n");
    std::vector<std::string> clean;
    h.trace = &clean;
    ASSERT_EQ(RunFuzzOps(h, probe, true), "");
    h.trace = nullptr;

    const std::vector<SFuzzOp> leftovers = ParseFuzzOps("SetBuffer 6 0 0 0 \"zz ab\\u000A\"\n"
                                                        "Key 45 0 0 0 \"\"\n" // overwrite on
                                                        "SelectAll 0 0 0 0 \"\"\n"
                                                        "Copy 0 0 0 0 \"\"\n"
                                                        "ToggleSearch 0 0 0 0 \"\"\n"
                                                        "Char 100 0 1 0 \"\"\n"    // search "d"
                                                        "Mouse 513 100 5 1 \"\"\n" // held down
                                                        "Mouse 512 90 40 1 \"\"\n"
                                                        "Size 150 80 0 0 \"\"\n"
                                                        "BeginModify 0 0 0 0 \"\"\n"
                                                        "Focus 0 0 0 0 \"\"\n");
    h.Start(L"", 600, 400);
    for (const SFuzzOp& op : leftovers)
        ASSERT_EQ(h.Apply(op), "") << FormatFuzzOp(op);
    EXPECT_EQ(CompareReplay(h, probe, true, clean), "");
}

// Search reports that a slow queue holds back arrive after the pattern has
// changed and after a Find Next that found nothing yet: the stale ones are
// dropped, the current ones count, and Find Next then walks the three
// matches of "ab". The trace shows the match after each step.
TEST(Fuzz, LateSearchReportsCountOnlyForTheCurrentPattern) {
    CFuzzHarness& h = Harness();
    const std::vector<SFuzzOp> ops =
        ParseFuzzOps("SetBuffer 15 0 0 0 \"xx ab\\u000Acd ab\\u000Aab\\u000A\"\n"
                     "HoldReports 1 0 0 0 \"\"\n"
                     "ToggleSearch 0 0 0 0 \"\"\n"
                     "Char 97 0 1 0 \"\"\n"
                     "Char 98 0 1 0 \"\"\n"
                     "Key 13 0 0 0 \"\"\n"
                     "HoldReports 0 0 0 0 \"\"\n"
                     "Key 13 0 0 0 \"\"\n"
                     "Key 13 0 0 0 \"\"\n"
                     "Check 0 0 0 0 \"\"\n");
    std::vector<std::string> trace;
    ASSERT_EQ(RunTraced(h, ops, trace), "");
    const struct {
        size_t step;
        const char* shows;
    } expected[] = {
        {3, "found -1,-1"}, {4, "found -1,-1"}, {5, "found -1,-1"},
        {6, "found 3,3"},   {7, "found 3,9"},   {8, "found 3,12"},
    };
    for (const auto& e : expected) {
        ASSERT_LT(e.step, trace.size());
        EXPECT_NE(trace[e.step].find(e.shows), std::string::npos)
            << "step " << e.step << ": " << trace[e.step];
    }
}

// Keys and characters that arrive while the host holds a modify block open
// are dropped, not kept for the block's end: when it ends the control holds
// what it held before them, with no undo step of theirs, and the next
// character is typed as usual. The trace shows the control after each step.
TEST(Fuzz, KeysDuringAModifyBlockAreDropped) {
    CFuzzHarness& h = Harness();
    const std::vector<SFuzzOp> ops = ParseFuzzOps("SetBuffer 3 0 0 0 \"ab\\u000A\"\n"
                                                  "BeginModify 0 0 0 0 \"\"\n"
                                                  "Char 120 0 1 0 \"\"\n"
                                                  "Char 120 0 300 0 \"\"\n"
                                                  "Key 13 0 0 0 \"\"\n" // Enter
                                                  "Key 46 0 0 0 \"\"\n" // Delete
                                                  "Key 65 0 0 0 \"\"\n" // a
                                                  "Key 86 2 0 0 \"\"\n" // Ctrl+V
                                                  "Key 90 2 0 0 \"\"\n" // Ctrl+Z
                                                  "Char 8 0 1 0 \"\"\n"
                                                  "EndModify 0 0 0 0 \"\"\n"
                                                  "Char 121 0 1 0 \"\"\n"
                                                  "Check 0 0 0 0 \"\"\n");
    std::vector<std::string> trace;
    ASSERT_EQ(RunTraced(h, ops, trace), "");
    ASSERT_GE(trace.size(), 12u);
    const auto digest = [&](size_t step) { return trace[step].substr(trace[step].find(" -> ")); };
    const size_t blockEnded = 10, typed = 11;
    EXPECT_EQ(digest(blockEnded), digest(0));
    EXPECT_NE(digest(typed).find(" lines 1 cursor 0,1,1 "), std::string::npos) << trace[typed];
    EXPECT_NE(digest(typed), digest(0));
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

// A SetBuffer step with count lines of "x" (its text escaped as in a kept
// sequence).
std::string LinesOfX(int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "x\\u000A";
    return "SetBuffer " + std::to_string(2 * count) + " 0 0 0 \"" + text + "\"\n";
}

const struct {
    const char* fault;
    std::string steps;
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
    {"a removed line with a surrogate pair, and a bar toggled twice inside a modify block",
     "InsertLine 0 0 0 0 \"\\uD83D\\uDE00a\"\n"
     "BeginModify 0 0 0 0 \"\"\n"
     "RemoveLines 0 1 0 0 \"\"\n"
     "ToggleSearch 0 0 0 0 \"\"\n"
     "ToggleSearch 0 0 0 0 \"\"\n"},
    {"a selected line end past the widest line stayed behind when the lines below moved up",
     "SetCursor 2 0 0 0 \"\"\n"
     "Insert 0 1 0 0 \"\\uD83D\\uDE00e\"\n"
     "InsertAt 0 0 0 0 \"\\u0009\\u000D.\\u000A\"\n"
     "Char 32 1 533 0 \"\"\n"
     "Key 67 0 0 0 \"\"\n"
     "Mouse 513 185 285 12 \"\"\n"
     "RemoveLines 0 1 0 0 \"\"\n"},
    {"characters wider than their cell drew past the search box, where typing never repaints",
     "ToggleSearch 0 0 0 0 \"\"\n"
     "Char 97 0 25 0 \"\"\n"
     "Char 55357 0 1 0 \"\"\n"
     "Char 56832 0 1 0 \"\"\n"
     "Char 55357 0 1 0 \"\"\n"
     "Char 56832 0 1 0 \"\"\n"
     "Char 55357 0 1 0 \"\"\n"
     "Char 56832 0 1 0 \"\"\n"
     "Char 55357 0 1 0 \"\"\n"
     "Char 56832 0 1 0 \"\"\n"},
    {"Backspace in the go-to-line bar jumped past the end of a text made shorter meanwhile",
     LinesOfX(2038) + "ToggleGoto 0 0 0 0 \"\"\n"
                      "Char 49 0 1 0 \"\"\n"
                      "Char 49 0 1 0 \"\"\n"
                      "Char 49 0 1 0 \"\"\n"
                      "SetBuffer 5 0 0 0 \"b c\\u0009\\u000A\"\n"
                      "Char 8 0 1 0 \"\"\n"},
};

TEST(Fuzz, FoundSequencesRunWithoutAFault) {
    for (const auto& f : found) {
        SCOPED_TRACE(f.fault);
        const std::vector<SFuzzOp> ops = ParseFuzzOps(f.steps);
        EXPECT_EQ(RunFuzzOps(Harness(), ops, true), "");
    }
}

} // namespace
