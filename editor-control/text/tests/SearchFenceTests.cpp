// The fence: every worker has ended before the text it reads is changed or
// freed, whether the text changes under a running scan or the search itself
// is destroyed during one. The text lives in pages of its own that are
// released right after the fence, so a worker still reading would fault.
#include "editor-control/text/CTextSearch.h"
#include "editor-control/text/tests/SearchTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace Inkwell;
using namespace SearchTest;

namespace {

tlib::TString Str(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

std::wstring LargeText(std::mt19937& rng, int units) {
    std::wstring s(units, L'a');
    for (wchar_t& c : s) {
        c = L"abc\n"[rng() % 4];
    }
    return s;
}

class SearchFenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        search.Initialise(&site, pump.Window());
        pump.SetSearch(&search);
    }
    std::mt19937 rng{31};
    CSearchPump pump;
    CFakeSearchSite site;
    CTextSearch search;
};

TEST_F(SearchFenceTest, EditsDuringAScanDiscardItsResult) {
    std::wstring text = LargeText(rng, 8 << 20);
    site.SetText(text);
    search.SearchStart(0, false);
    for (int round = 0; round < 6; ++round) {
        // Case-insensitive scans are slow enough to be caught mid-way.
        search.SetString(Str(round % 2 ? L"abca" : L"cab"));
        Sleep(rng() % 4);
        search.StopAndJoinWorkers();
        EXPECT_FALSE(search.IsRunning());
        // An edit: the old pages go away, new text takes their place.
        text[rng() % text.size()] = L'b';
        site.SetText(text);
    }
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(-1, search.GetMatchCount()); // no interrupted result was published
    EXPECT_EQ(0, site.markCalls);

    // The next search reads the new text.
    site.SetText(L"xcabx cab\n");
    search.SetString(Str(L"cab"));
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatchCount());
}

TEST_F(SearchFenceTest, TheFenceAlsoStopsWorkersOfEarlierSearches) {
    site.SetText(LargeText(rng, 8 << 20));
    search.SearchStart(0, false);
    for (int i = 0; i < 20; ++i) {
        search.SetString(Str(i % 2 ? L"abc" : L"cba"));
    }
    search.StopAndJoinWorkers();
    site.ReleaseText();
    EXPECT_GT(search.GetLiveWorkerCount(), 0); // reclaimed when their messages arrive
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(0, search.GetLiveWorkerCount());
    EXPECT_EQ(-1, search.GetMatchCount());
}

TEST_F(SearchFenceTest, AResultAfterTheFenceCountsTheNewText) {
    site.SetText(L"ab ab\n");
    search.SearchStart(0, false);
    search.SetString(Str(L"ab"));
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatchCount());

    // The text shrinks under a finished search; stepping on clamps and wraps.
    search.StopAndJoinWorkers();
    site.SetText(L"ab\n");
    search.FindNext();
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(1, search.GetMatchCount());
    EXPECT_EQ(0, search.GetMatch());
}

TEST(SearchLifetime, DestroyingTheSearchDuringAScanWaitsForItsWorkers) {
    std::mt19937 rng(57);
    CSearchPump pump;
    for (int round = 0; round < 8; ++round) {
        CFakeSearchSite site(LargeText(rng, 8 << 20));
        std::unique_ptr<CTextSearch> search(new CTextSearch());
        search->Initialise(&site, pump.Window());
        pump.SetSearch(search.get());
        search->SearchStart(0, round % 2 == 0);
        if (round % 3 == 0) {
            search->SetCaseSensitive(true);
        }
        search->SetString(Str(L"abc"));
        search->SetString(Str(L"bca"));
        Sleep(rng() % 5);
        pump.SetSearch(nullptr);
        search.reset();
        EXPECT_EQ(1, site.detachCalls);
        site.ReleaseText();
        // The reports of the destroyed search's workers arrive and are dropped.
        pump.PumpFor(20);
    }
}

} // namespace
