// The search over the real text buffer, reached through the controller's
// interface: indexes are characters, and every change of the stored text
// (an edit, a write-back, a replacement of the whole text) first stops and
// joins the workers reading it.
#include "editor-control/text/CText.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/text/tests/EngineTestSupport.h"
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

class CNoEvents : public ITextEventHandler {
public:
    void TextChangeStart(CTextLocation, CTextLocation) override {}
    void TextChanged(CTextLocation, CTextLocation, CTextLocation) override {}
};

// The controller as the search sees it: the text, and no editor.
class CFakeInkEdit : public InkwellTest::FakeInkEdit {
public:
    CFakeInkEdit() { mode = INKEditMode_Search; }

    // As the controller's SetBuffer: the new text first, then the old one goes.
    void SetBuffer(const std::wstring& units) {
        bool stripped = false;
        std::unique_ptr<CText> fresh(
            new CText(&events, units.data(), static_cast<int>(units.size()), &stripped));
        text = fresh.get();
        owned = std::move(fresh);
    }

    CNoEvents events;
    std::unique_ptr<CText> owned;
};

std::wstring Lines(std::mt19937& rng, int units) {
    std::wstring s;
    s.reserve(units + 16);
    while (static_cast<int>(s.size()) < units) {
        switch (rng() % 6) {
        case 0:
            s += L"\n";
            break;
        case 1:
            s += L"\xD83D\xDE00";
            break;
        case 2:
            s += L"ab";
            break;
        default:
            s += L"cab"[rng() % 3];
            break;
        }
    }
    s += L"\n";
    return s;
}

std::wstring Current(CText& text) {
    return std::wstring(text.GetBuffer(), text.GetTextSize());
}

class SearchTextFenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        control.SetBuffer(L"");
        search.reset(new CTextSearch());
        search->Initialise(&control, pump.Window());
        pump.SetSearch(search.get());
    }
    void TearDown() override {
        pump.SetSearch(nullptr);
        search.reset(); // before the text, as the controller does
    }
    std::mt19937 rng{101};
    CSearchPump pump;
    CFakeInkEdit control;
    std::unique_ptr<CTextSearch> search;
};

TEST_F(SearchTextFenceTest, MatchesAreTextIndexesInCharacters) {
    // Units: x D83D DE00 a b \n a b \n; characters: x 😀 a b \n a b \n
    control.SetBuffer(L"x\xD83D\xDE00"
                      L"ab\nab\n");
    search->SearchStart(2, false);
    search->SetString(Str(L"ab"));
    ASSERT_TRUE(WaitForSearch(pump, *search));
    EXPECT_EQ(2, search->GetMatchCount());
    EXPECT_EQ(2, search->GetMatch());
    EXPECT_EQ(4, search->GetMatchEnd());
    search->FindNext();
    ASSERT_TRUE(WaitForSearch(pump, *search));
    EXPECT_EQ(5, search->GetMatch());

    // A pair inside the match: its length in characters is one less.
    search->SetString(Str(L"\xD83D\xDE00"
                          L"a"));
    ASSERT_TRUE(WaitForSearch(pump, *search));
    EXPECT_EQ(1, search->GetMatchCount());
    EXPECT_EQ(1, search->GetMatch());
    EXPECT_EQ(3, search->GetMatchEnd());
    search->FindPrev();
    ASSERT_TRUE(WaitForSearch(pump, *search));
    EXPECT_EQ(1, search->GetMatch());
}

TEST_F(SearchTextFenceTest, RandomTextsCountLikeTheBruteForce) {
    for (int round = 0; round < 30; ++round) {
        control.SetBuffer(Lines(rng, static_cast<int>(rng() % 3000)));
        std::wstring text = Current(*control.text);
        const wchar_t* const patterns[] = {L"ab", L"a\xD83D\xDE00", L"b\nc", L"aa", L"\n"};
        std::wstring pattern = patterns[rng() % 5];
        const int chars = control.text->GetTextLength();
        const int cursor = static_cast<int>(rng() % (chars + 1));
        const bool backwards = rng() % 2 == 0;
        search->SearchStart(cursor, backwards);
        search->SetCaseSensitive(true);
        search->SetString(Str(pattern));
        ASSERT_TRUE(WaitForSearch(pump, *search));
        std::vector<int> matches = BruteForceMatches(text, pattern, true);
        EXPECT_EQ(static_cast<int>(matches.size()), search->GetMatchCount()) << round;
        int expected = ExpectedChoice(matches, control.text->UnitFromIndex(cursor), backwards);
        if (expected >= 0) {
            EXPECT_EQ(control.text->IndexFromUnit(expected), search->GetMatch()) << round;
        }
        search->SearchFinish();
    }
}

TEST_F(SearchTextFenceTest, EditsDuringAScanStopItAndTheNextSearchSeesThem) {
    control.SetBuffer(Lines(rng, 6 << 20));
    search->SearchStart(0, false);
    for (int round = 0; round < 12; ++round) {
        search->SetString(Str(round % 2 ? L"cab" : L"abc"));
        ASSERT_TRUE(search->IsRunning());
        Sleep(rng() % 3);
        CText& text = *control.text;
        const int line = static_cast<int>(rng() % (text.GetLineCount() - 1));
        switch (round % 4) {
        case 0: // an edit of the stored text
            text.Replace(CTextLocation(0, line), CTextLocation(0, line + 1), Str(L"cab\n"));
            break;
        case 1: // lines inserted: the buffer may grow and move
            for (int i = 0; i < 50; ++i) {
                text.InsertLine(line, Str(std::wstring(200, L'c')));
            }
            break;
        case 2: // typing on a line, then GetBuffer writes it back
            text.InsertChar(L'a', 0, line);
            text.InsertChar(L'b', 0, line);
            text.GetBuffer();
            break;
        case 3: // lines removed
            text.RemoveLines(line, 1);
            break;
        }
        EXPECT_FALSE(search->IsRunning()) << round; // the fence dropped the scan
    }
    ASSERT_TRUE(WaitForSearch(pump, *search));
    EXPECT_EQ(-1, search->GetMatchCount());

    // The next search reads the edited text.
    search->SetCaseSensitive(true);
    search->SetString(Str(L"cab"));
    ASSERT_TRUE(WaitForSearch(pump, *search, 60000));
    EXPECT_EQ(static_cast<int>(BruteForceMatches(Current(*control.text), L"cab", true).size()),
              search->GetMatchCount());
}

TEST_F(SearchTextFenceTest, ReplacingTheTextDuringAScanWaitsForTheWorkers) {
    for (int round = 0; round < 4; ++round) {
        control.SetBuffer(Lines(rng, 4 << 20));
        search->SearchStart(0, round % 2 == 0);
        search->SetString(Str(L"abc"));
        search->SetString(Str(L"bca"));
        Sleep(rng() % 3);
        control.SetBuffer(L"abc abc\n"); // the old text's destructor runs the fence
        EXPECT_FALSE(search->IsRunning());
        search->SetString(Str(L"abc"));
        ASSERT_TRUE(WaitForSearch(pump, *search));
        EXPECT_EQ(2, search->GetMatchCount());
        search->SearchFinish();
    }
}

TEST_F(SearchTextFenceTest, DestroyingTheSearchDuringAScanLeavesNoFenceBehind) {
    for (int round = 0; round < 4; ++round) {
        control.SetBuffer(Lines(rng, 4 << 20));
        search->SearchStart(0, false);
        search->SetString(Str(L"abc"));
        Sleep(rng() % 3);
        pump.SetSearch(nullptr);
        search.reset();
        EXPECT_EQ(nullptr, control.text->GetFence());
        control.text->InsertLine(0, Str(L"abc")); // no fence to call any more
        pump.PumpFor(20);
        search.reset(new CTextSearch());
        search->Initialise(&control, pump.Window());
        pump.SetSearch(search.get());
    }
}

} // namespace
