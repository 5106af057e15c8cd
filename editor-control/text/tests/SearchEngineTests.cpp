// The search with the real editing engine: the chosen match is marked and
// the cursor moves to it, in characters; an edit made through the engine
// while workers scan stops them first.
#include "editor-control/text/CTextSearch.h"
#include "editor-control/text/tests/EngineTestSupport.h"
#include "editor-control/text/tests/SearchTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Inkwell;
using InkwellTest::T;

namespace {

class SearchEngineTest : public InkwellTest::EngineTest {
protected:
    // The search lives inside the engine's lifetime, as in the controller.
    void Attach(InkwellTest::Engine& engine, CTextSearch& search) {
        search.Initialise(&engine.control, pump.Window());
        pump.SetSearch(&search);
    }
    SearchTest::CSearchPump pump;
};

TEST_F(SearchEngineTest, TheChosenMatchIsMarkedAndTheCursorMovesToIt) {
    InkwellTest::Engine e(L"one two\nthree two\n");
    CTextSearch search;
    Attach(e, search);
    e.At(2, 1);
    search.SearchStart(e.ed().GetCursorIndex(), false);
    search.SetString(T(L"two"));
    ASSERT_TRUE(SearchTest::WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatchCount());
    EXPECT_EQ(14, search.GetMatch());
    EXPECT_TRUE(e.ed().IsMarkOn());
    EXPECT_EQ(1, e.ed().GetMarkLine());
    EXPECT_EQ(6, e.ed().GetMarkStartIP());
    EXPECT_EQ(9, e.ed().GetMarkEndIP());
    EXPECT_EQ(6, e.Cursor().x);
    EXPECT_EQ(1, e.Cursor().y);

    search.FindNext(); // wraps to the first line
    ASSERT_TRUE(SearchTest::WaitForSearch(pump, search));
    EXPECT_EQ(0, e.ed().GetMarkLine());
    EXPECT_EQ(4, e.ed().GetMarkStartIP());
    EXPECT_EQ(4, e.Cursor().x);
    EXPECT_EQ(0, e.Cursor().y);

    search.SearchFinish();
    EXPECT_FALSE(e.ed().IsMarkOn());
}

TEST_F(SearchEngineTest, SupplementaryCharactersCountAsOneCharacter) {
    InkwellTest::Engine e(L"\xD83D\xDE00"
                          L"ab\xD83D\xDE00"
                          L"ab\n");
    CTextSearch search;
    Attach(e, search);
    search.SearchStart(2, false);
    search.SetString(T(L"\xD83D\xDE00"
                       L"ab"));
    ASSERT_TRUE(SearchTest::WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatchCount());
    EXPECT_EQ(3, search.GetMatch());
    EXPECT_EQ(6, search.GetMatchEnd());
    EXPECT_EQ(3, e.ed().GetMarkStartIP());
    EXPECT_EQ(6, e.ed().GetMarkEndIP());
}

TEST_F(SearchEngineTest, EngineEditsDuringAScanStopItFirst) {
    std::mt19937 rng(8);
    std::wstring initial;
    while (initial.size() < (4u << 20)) {
        initial += (rng() % 9 == 0) ? L"\n" : (rng() % 2 ? L"abc " : L"cab ");
    }
    initial += L"\n";
    InkwellTest::Engine e(initial);
    CTextSearch search;
    Attach(e, search);
    search.SearchStart(0, false);
    for (int round = 0; round < 6; ++round) {
        search.SetString(T(round % 2 ? L"abc" : L"cab"));
        ASSERT_TRUE(search.IsRunning());
        Sleep(rng() % 3);
        if (round % 3 == 2) {
            // As the controller: Undo runs in a view change, not an operation.
            e.ed().Undo();
        } else {
            const int index = static_cast<int>(rng() % 1000);
            e.Op([&] { e.ed().Insert(index, T(L"abc\nxyz")); });
        }
        EXPECT_FALSE(search.IsRunning()) << round;
    }
    ASSERT_TRUE(SearchTest::WaitForSearch(pump, search, 60000));
    EXPECT_EQ(-1, search.GetMatchCount()); // every scan was stopped by an edit

    // The next search reads the edited text.
    search.SetCaseSensitive(true);
    search.SetString(T(L"cab"));
    ASSERT_TRUE(SearchTest::WaitForSearch(pump, search, 60000));
    const std::wstring now = e.Text();
    EXPECT_EQ(static_cast<int>(SearchTest::BruteForceMatches(now, L"cab", true).size()),
              search.GetMatchCount());
}

} // namespace
