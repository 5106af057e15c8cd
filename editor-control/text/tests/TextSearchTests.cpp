// The search against a brute-force count and choice, its state checks, and
// its behaviour under restarts and stray messages. Workers report through a
// message-only window on the test thread.
#include "editor-control/text/CSearchWorkerThread.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/text/SearchIndex.h"
#include "editor-control/text/tests/SearchTestSupport.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace Inkwell;
using namespace SearchTest;

namespace {

tlib::TString Str(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

class TextSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        search.Initialise(&site, pump.Window());
        pump.SetSearch(&search);
    }
    void TearDown() override { EXPECT_EQ(0, pump.exceptions); }

    // Opens a search at `cursor` on `text` and runs `pattern` to its end.
    void Run(const std::wstring& text, const std::wstring& pattern, bool caseSensitive, int cursor,
             bool backwards) {
        site.SetText(text);
        search.SearchStart(cursor, backwards);
        if (caseSensitive) {
            search.SetCaseSensitive(true);
        }
        search.SetString(Str(pattern));
        ASSERT_TRUE(WaitForSearch(pump, search));
    }

    int Units(int index) {
        return SearchUnitFromIndex(site.Text().data(), static_cast<int>(site.Text().size()), index);
    }
    int Index(int unit) {
        return SearchIndexFromUnit(site.Text().data(), static_cast<int>(site.Text().size()), unit);
    }

    // The search's visible result equals the brute-force one.
    void ExpectResult(const std::vector<int>& matches, int cursorUnit, bool backwards,
                      int patternUnits, const std::string& where) {
        EXPECT_EQ(static_cast<int>(matches.size()), search.GetMatchCount()) << where;
        int expected = ExpectedChoice(matches, cursorUnit, backwards);
        EXPECT_EQ(expected >= 0, search.IsFound()) << where;
        if (expected >= 0 && search.IsFound()) {
            EXPECT_EQ(Index(expected), search.GetMatch()) << where;
            EXPECT_EQ(Index(expected + patternUnits), search.GetMatchEnd()) << where;
            EXPECT_EQ(search.GetMatch(), site.markIndex) << where;
            EXPECT_EQ(search.GetMatchEnd() - search.GetMatch(), site.markLength) << where;
        }
    }

    CSearchPump pump;
    CFakeSearchSite site;
    CTextSearch search;
};

// Random texts over a small alphabet with newlines and supplementary
// characters, so that matches overlap, straddle part boundaries and
// indexes differ from unit offsets.
std::wstring RandomText(std::mt19937& rng, int maxChars) {
    static const wchar_t* const pieces[] = {
        L"a", L"b", L"a", L"A", L"\n", L"\xD83D\xDE00", L"\xD800\xDC00"};
    std::uniform_int_distribution<int> len(0, maxChars);
    std::uniform_int_distribution<int> pick(0, 6);
    std::wstring s;
    for (int n = len(rng); n > 0; --n) {
        s += pieces[pick(rng)];
    }
    return s;
}

std::wstring RandomPattern(std::mt19937& rng, const std::wstring& text) {
    std::uniform_int_distribution<int> coin(0, 2);
    if (coin(rng) != 0 || text.size() < 2) {
        std::wstring p = RandomText(rng, 3);
        return p.empty() ? std::wstring(L"a") : p;
    }
    // A piece of the text, cut at character boundaries.
    std::uniform_int_distribution<int> at(0, static_cast<int>(text.size()) - 1);
    int from = at(rng);
    if (from > 0 && text[from] >= 0xDC00 && text[from] <= 0xDFFF) {
        --from;
    }
    int to = std::min<int>(static_cast<int>(text.size()), from + 1 + coin(rng) * 2);
    if (to < static_cast<int>(text.size()) && text[to] >= 0xDC00 && text[to] <= 0xDFFF) {
        ++to;
    }
    return text.substr(from, to - from);
}

TEST_F(TextSearchTest, RandomTextsMatchTheBruteForceCountAndChoice) {
    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        const int maxChars = round % 10 == 0 ? 3000 : 40;
        std::wstring text = RandomText(rng, maxChars);
        std::wstring pattern = RandomPattern(rng, text);
        bool caseSensitive = rng() % 2 == 0;
        bool backwards = rng() % 2 == 0;
        int chars = SearchIndexFromUnit(text.data(), static_cast<int>(text.size()),
                                        static_cast<int>(text.size()));
        int cursor = static_cast<int>(rng() % (chars + 3)) - 1;
        std::string where = "round " + std::to_string(round);

        Run(text, pattern, caseSensitive, cursor, backwards);
        std::vector<int> matches = BruteForceMatches(text, pattern, caseSensitive);
        ExpectResult(matches, Units(cursor), backwards, static_cast<int>(pattern.size()), where);

        // Step through the matches: each step starts one character past (or
        // before) the match shown.
        for (int step = 0; step < 3 && search.IsFound(); ++step) {
            bool back = rng() % 2 == 0;
            int from = back ? search.GetMatch() - 1 : search.GetMatch() + 1;
            if (back) {
                search.FindPrev();
            } else {
                search.FindNext();
            }
            ASSERT_TRUE(WaitForSearch(pump, search));
            ExpectResult(matches, Units(from), back, static_cast<int>(pattern.size()),
                         where + " step " + std::to_string(step));
        }
        search.SearchFinish();
    }
}

// One range's case-sensitive scan over random ranges of texts where the
// pattern's first units are common (many candidates, in every block of the
// block-wise scan, across the stretches between stop checks), against the
// brute force: the same matches, counted and chosen in the same order.
TEST(SearchScan, CaseSensitiveRangeMatchesTheBruteForce) {
    std::mt19937 rng(77);
    static const wchar_t* const pieces[] = {L"a", L"b", L"a", L"\n", L"\xD83D\xDE00", L"ab"};
    static const wchar_t* const patterns[] = {L"a",
                                              L"ab",
                                              L"aa",
                                              L"ba",
                                              L"b",
                                              L"aab",
                                              L"\xD83D",
                                              L"\xDE00",
                                              L"a\n",
                                              L"abab\na",
                                              L"\xDE00\xD83D",
                                              L"\xD83D\xDE00"
                                              L"a"};
    for (int round = 0; round < 400; ++round) {
        const int pieceCount = round % 20 == 0 ? 6000 : static_cast<int>(rng() % 120);
        std::wstring text;
        for (int i = 0; i < pieceCount; ++i)
            text += pieces[rng() % 6];
        const std::wstring pattern = patterns[rng() % 12];
        const int length = static_cast<int>(text.size());
        const int start = length > 0 ? static_cast<int>(rng() % (length + 1)) : 0;
        const int end = start + static_cast<int>(rng() % (length - start + 2));
        const int cursor = static_cast<int>(rng() % (length + 2));
        std::vector<int> all = BruteForceMatches(text, pattern, true);
        SSearchPart expected;
        expected.start = start;
        expected.end = end;
        bool after = false, before = false;
        for (int m : all) {
            if (m < start || m >= end)
                continue;
            if (expected.count == 0)
                expected.first = m;
            expected.last = m;
            ++expected.count;
            if (start <= cursor && cursor < end) {
                if (!after && m >= cursor) {
                    after = true;
                    expected.matchAfter = m;
                }
                if (m <= cursor) {
                    before = true;
                    expected.matchBefore = m;
                }
            }
        }
        SSearchPart q =
            CSearchWorkerThread::ScanRange(text.data(), length, start, end, cursor, pattern.data(),
                                           static_cast<int>(pattern.size()), true);
        std::string where = "round " + std::to_string(round);
        ASSERT_EQ(expected.count, q.count) << where;
        if (q.count > 0) {
            EXPECT_EQ(expected.first, q.first) << where;
            EXPECT_EQ(expected.last, q.last) << where;
        }
        if (after) {
            EXPECT_EQ(expected.matchAfter, q.matchAfter) << where;
        }
        if (before) {
            EXPECT_EQ(expected.matchBefore, q.matchBefore) << where;
        }
    }
}

// The scan reads no unit past the text: each text ends at the last unit of
// its committed memory with nothing readable after it, and the pattern sits
// at its very end, for every pattern length and for text lengths around the
// block-wise scan's block, so that its last loads come as close to the end
// as they may.
TEST(SearchScan, ReadsNothingPastTheEndOfTheText) {
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    const size_t page = system.dwPageSize;
    char* base = static_cast<char*>(VirtualAlloc(nullptr, 4 * page, MEM_RESERVE, PAGE_NOACCESS));
    ASSERT_NE(nullptr, base);
    ASSERT_NE(nullptr, VirtualAlloc(base, 3 * page, MEM_COMMIT, PAGE_READWRITE));
    wchar_t* const endOfPages = reinterpret_cast<wchar_t*>(base + 3 * page);
    for (int m = 1; m <= 70; ++m) {
        std::wstring pattern(static_cast<size_t>(m), L'x');
        pattern[0] = L'N';
        pattern[m - 1] = L'e';
        for (int extra : {0, 1, 31, 32, 33, 64, 100, 1000}) {
            const int units = m + extra;
            wchar_t* text = endOfPages - units;
            for (int i = 0; i < units; ++i)
                text[i] = L"Nxe"[i % 3];
            std::copy(pattern.begin(), pattern.end(), text + extra);
            const std::wstring copy(text, static_cast<size_t>(units));
            for (bool caseSensitive : {true, false}) {
                SSearchPart q = CSearchWorkerThread::ScanRange(text, units, 0, units, 0,
                                                               pattern.data(), m, caseSensitive);
                EXPECT_EQ(static_cast<int>(BruteForceMatches(copy, pattern, caseSensitive).size()),
                          q.count)
                    << "pattern of " << m << ", text of " << units
                    << (caseSensitive ? "" : ", ignoring case");
                EXPECT_EQ(extra, q.last) << m << " " << units;
            }
        }
    }
    VirtualFree(base, 0, MEM_RELEASE);
}

// The parts cover their range in order without gaps, and the four workers
// taking them at once get each part exactly once.
TEST(SearchParts, CoverTheTextAndGoOutOnceEach) {
    const struct {
        int start, end, count;
    } cases[] = {{0, 0, 4}, {0, 3, 4}, {0, 12, 4}, {5, 1000, 7}, {0, 2147483647, 64}};
    for (const auto& c : cases) {
        const CSearchParts parts(c.start, c.end, c.count);
        ASSERT_EQ(c.count, parts.Count());
        int at = c.start;
        for (int k = 0; k < parts.Count(); ++k) {
            EXPECT_EQ(at, parts.Results()[k].start) << c.end << " part " << k;
            EXPECT_LE(parts.Results()[k].start, parts.Results()[k].end);
            at = parts.Results()[k].end;
        }
        EXPECT_EQ(c.end, at);
    }
    const struct {
        int units, parts;
    } counts[] = {{0, 4}, {1000, 4}, {1 << 20, 4}, {1 << 22, 16}, {1 << 30, 64}};
    for (const auto& c : counts)
        EXPECT_EQ(c.parts, CSearchParts::CountFor(c.units)) << c.units;

    CSearchParts parts(0, 64000, 64);
    std::atomic<int> taken[64] = {};
    std::vector<std::thread> takers;
    for (int t = 0; t < 4; ++t) {
        takers.emplace_back([&] {
            for (int k; (k = parts.Take()) >= 0;)
                taken[k].fetch_add(1);
        });
    }
    for (std::thread& t : takers)
        t.join();
    for (int k = 0; k < 64; ++k)
        EXPECT_EQ(1, taken[k].load()) << k;
    EXPECT_EQ(-1, parts.Take());
}

// Texts made of the pattern, its beginnings and ends, copies of it with one
// middle unit changed and stray units (surrogate pairs and lone halves among
// them): nearly every block of the case-sensitive scan then holds positions
// whose first and last units are the pattern's while its middle differs. The
// pattern is also laid across each boundary between the parts the workers
// share.
std::wstring NearMissText(std::mt19937& rng, const std::wstring& pattern, int units) {
    static const wchar_t* const strays[] = {L"a",      L"b",     L"A", L"\n", L" ", L"\xD83D\xDE00",
                                            L"\xD83D", L"\xDE00"};
    const int m = static_cast<int>(pattern.size());
    std::wstring text;
    while (static_cast<int>(text.size()) < units) {
        switch (rng() % 5) {
        case 0:
            text += pattern;
            break;
        case 1: {
            std::wstring changed = pattern;
            if (m > 2)
                changed[1 + rng() % (m - 2)] ^= 1;
            text += changed;
            break;
        }
        case 2:
            text += pattern.substr(0, rng() % (m + 1));
            break;
        case 3:
            text += pattern.substr(rng() % (m + 1));
            break;
        default:
            text += strays[rng() % 8];
        }
    }
    const int size = static_cast<int>(text.size());
    const CSearchParts parts(0, size, CSearchParts::CountFor(size));
    for (int k = 1; k < parts.Count(); ++k) {
        const int boundary = parts.Results()[k].start;
        const int at = boundary - static_cast<int>(rng() % m);
        if (at >= 0 && at + m <= size)
            text.replace(at, m, pattern);
    }
    return text;
}

// A pattern of 1 to 40 units over the same pieces, cut anywhere (a pair may
// be split at either end).
std::wstring RandomNearMissPattern(std::mt19937& rng) {
    static const wchar_t* const pieces[] = {L"a", L"b", L"A", L"\n", L" ", L"\xD83D\xDE00", L"ab"};
    const int m = 1 + static_cast<int>(rng() % 40);
    std::wstring p;
    while (static_cast<int>(p.size()) < m + 1)
        p += pieces[rng() % 7];
    const int from = static_cast<int>(rng() % 2);
    return p.substr(from, m);
}

// The four workers against the plain single-thread search of the test
// support, over near-miss texts: the same count and the same chosen match,
// both ways, with and without case. Some texts are long enough for every
// part to span several stretches between the workers' stop checks, and some
// are cut into more parts than there are workers.
TEST_F(TextSearchTest, FourWorkersFindWhatThePlainSearchFindsInNearMissTexts) {
    const unsigned seed = 20261212;
    std::mt19937 rng(seed);
    for (int round = 0; round < 160; ++round) {
        const std::wstring pattern = RandomNearMissPattern(rng);
        const bool caseSensitive = rng() % 4 != 0;
        const int units = !caseSensitive    ? 50 + static_cast<int>(rng() % 3000)
                          : round % 16 == 0 ? 1200000 + static_cast<int>(rng() % 1000000)
                          : round % 8 == 0  ? 300000 + static_cast<int>(rng() % 100000)
                                            : 1 + static_cast<int>(rng() % 6000);
        const std::wstring text = NearMissText(rng, pattern, units);
        const bool backwards = rng() % 2 == 0;
        const int chars = SearchIndexFromUnit(text.data(), static_cast<int>(text.size()),
                                              static_cast<int>(text.size()));
        const int cursor = static_cast<int>(rng() % (chars + 1));
        const std::string where =
            "seed " + std::to_string(seed) + " round " + std::to_string(round) + ", pattern of " +
            std::to_string(pattern.size()) + " units, text of " + std::to_string(text.size()) +
            (caseSensitive ? "" : ", ignoring case");

        Run(text, pattern, caseSensitive, cursor, backwards);
        const std::vector<int> matches = BruteForceMatches(text, pattern, caseSensitive);
        ExpectResult(matches, Units(cursor), backwards, static_cast<int>(pattern.size()), where);
        search.SearchFinish();
        if (HasFailure())
            return;
    }
}

TEST_F(TextSearchTest, OverlappingMatchesAllCount) {
    Run(L"aaaa", L"aa", true, 0, false);
    EXPECT_EQ(3, search.GetMatchCount());
    EXPECT_EQ(0, search.GetMatch());
    EXPECT_EQ(2, search.GetMatchEnd());
}

TEST_F(TextSearchTest, AMatchAtEveryPositionIsFoundOnce) {
    // Twelve units give four parts of three; a three-unit pattern straddles
    // every boundary at some position.
    for (int p = 0; p + 3 <= 12; ++p) {
        std::wstring text(12, L'x');
        text.replace(p, 3, L"abc");
        Run(text, L"abc", true, 0, false);
        EXPECT_EQ(1, search.GetMatchCount()) << p;
        EXPECT_EQ(p, search.GetMatch()) << p;
        search.SearchFinish();
    }
}

TEST_F(TextSearchTest, TextsShorterThanFourUnits) {
    struct SCase {
        const wchar_t* text;
        const wchar_t* pattern;
        int count;
    } cases[] = {{L"", L"a", 0},    {L"a", L"a", 1},    {L"ab", L"b", 1},
                 {L"aba", L"a", 2}, {L"ab", L"abc", 0}, {L"\xD83D\xDE00", L"\xD83D\xDE00", 1}};
    for (const SCase& c : cases) {
        Run(c.text, c.pattern, true, 0, false);
        EXPECT_EQ(c.count, search.GetMatchCount()) << c.count;
        EXPECT_EQ(c.count > 0, search.IsFound());
        search.SearchFinish();
    }
}

TEST_F(TextSearchTest, WrapsAroundInBothDirections) {
    // Matches at 2 and 10.
    const std::wstring text = L"xxabxxxxxxabxxxx";
    Run(text, L"ab", true, 11, false);
    EXPECT_EQ(2, search.GetMatch()); // after the last: the first
    search.SearchFinish();
    Run(text, L"ab", true, 1, true);
    EXPECT_EQ(10, search.GetMatch()); // before the first: the last
    search.SearchFinish();
    Run(text, L"ab", true, 10, false);
    EXPECT_EQ(10, search.GetMatch()); // a match at the cursor counts both ways
    search.SearchFinish();
    Run(text, L"ab", true, 10, true);
    EXPECT_EQ(10, search.GetMatch());
    search.SearchFinish();
}

TEST_F(TextSearchTest, FindNextAndFindPrevStepThroughTheMatches) {
    const std::wstring text = L"ab ab ab\n";
    Run(text, L"ab", true, 0, false);
    EXPECT_EQ(0, search.GetMatch());
    const int forward[] = {3, 6, 0, 3};
    for (int expected : forward) {
        search.FindNext();
        ASSERT_TRUE(WaitForSearch(pump, search));
        EXPECT_EQ(expected, search.GetMatch());
        EXPECT_EQ(expected, site.markIndex);
    }
    const int backward[] = {0, 6, 3};
    for (int expected : backward) {
        search.FindPrev();
        ASSERT_TRUE(WaitForSearch(pump, search));
        EXPECT_EQ(expected, search.GetMatch());
    }
    search.SearchFinish();

    // A single match is found again in both directions.
    Run(L"xxabxx", L"ab", true, 0, false);
    search.FindNext();
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatch());
    search.FindPrev();
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatch());
    EXPECT_EQ(1, search.GetMatchCount());
}

TEST_F(TextSearchTest, FindNextBeforeAnyMatchStartsAtTheCursor) {
    site.SetText(L"abab");
    search.SearchStart(2, false);
    search.FindNext(); // empty pattern: nothing runs
    EXPECT_FALSE(search.IsRunning());
    search.SetString(Str(L"zz"));
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_FALSE(search.IsFound());
    search.SetString(Str(L"ab"));
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatch());
}

TEST_F(TextSearchTest, AnEmptyPatternStartsNothingAndKeepsThePreviousResult) {
    site.SetText(L"abcabc");
    search.SearchStart(0, false);
    EXPECT_EQ(-1, search.GetMatchCount());
    EXPECT_FALSE(search.IsRunning());
    EXPECT_EQ(0, search.GetLiveWorkerCount());
    EXPECT_EQ(0, site.markCalls);

    search.SetString(Str(L"bc"));
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatchCount());
    EXPECT_EQ(1, site.markCalls);

    search.SetString(tlib::TString());
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(2, search.GetMatchCount());
    EXPECT_EQ(1, site.markCalls);
    EXPECT_EQ(1, site.markIndex);

    search.SearchFinish();
    EXPECT_EQ(1, site.clearCalls);
    EXPECT_EQ(-1, site.markIndex);
}

TEST_F(TextSearchTest, FindNextWhileRunningIsIgnored) {
    // Large enough that the workers are still scanning.
    std::wstring text(4000000, L'x');
    site.SetText(text);
    search.SearchStart(0, false);
    search.SetString(Str(L"xy"));
    ASSERT_TRUE(search.IsRunning());
    const int before = site.textRequests;
    search.FindNext();
    search.FindPrev();
    EXPECT_EQ(before, site.textRequests);
    EXPECT_FALSE(search.IsBackwards());
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(0, search.GetMatchCount());
}

TEST_F(TextSearchTest, CaseInsensitiveAsciiThroughTheSystemComparison) {
    const std::wstring text = L"Hello HELLO hello hElLo help\n";
    Run(text, L"hello", false, 0, false);
    EXPECT_EQ(4, search.GetMatchCount());
    EXPECT_FALSE(search.GetCaseSensitive());

    search.SetCaseSensitive(true);
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(1, search.GetMatchCount());
    EXPECT_EQ(12, search.GetMatch());
    search.SetString(Str(L"HEL"));
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(1, search.GetMatchCount());
    search.SearchFinish();

    // LastSearch keeps pattern and case and runs at once.
    search.LastSearch(0, true);
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(L"HEL", std::wstring(search.GetString().GetData()));
    EXPECT_TRUE(search.GetCaseSensitive());
    EXPECT_EQ(1, search.GetMatchCount());
    EXPECT_EQ(6, search.GetMatch());
    search.SearchFinish();

    // SearchStart resets the pattern and makes the search case-insensitive.
    search.SearchStart(0, false);
    EXPECT_TRUE(search.GetString().IsEmpty());
    EXPECT_FALSE(search.GetCaseSensitive());
    search.SetString(Str(L"HEL"));
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(5, search.GetMatchCount());
}

TEST_F(TextSearchTest, CaseInsensitiveRandomAsciiMatchesTheBruteForce) {
    std::mt19937 rng(77);
    const wchar_t alphabet[] = L"aAbB zZ09\n";
    for (int round = 0; round < 40; ++round) {
        std::wstring text;
        for (int n = rng() % 400; n > 0; --n) {
            text += alphabet[rng() % 10];
        }
        std::wstring pattern;
        for (int n = 1 + rng() % 3; n > 0; --n) {
            pattern += alphabet[rng() % 8];
        }
        Run(text, pattern, false, static_cast<int>(rng() % (text.size() + 1)), false);
        EXPECT_EQ(static_cast<int>(BruteForceMatches(text, pattern, false).size()),
                  search.GetMatchCount())
            << round;
        search.SearchFinish();
    }
}

TEST_F(TextSearchTest, StateChecksThrowTheirTexts) {
    struct SCase {
        std::function<void()> call;
        const char* message;
    } notStarted[] = {
        {[&] { search.SearchFinish(); }, "CTextSearch::SearchFinish() - Search not started"},
        {[&] { search.FindNext(); }, "CTextSearch::FindNext() - Search not started"},
        {[&] { search.FindPrev(); }, "CTextSearch::FindPrev() - Search not started"},
        {[&] { search.SetString(Str(L"a")); }, "CTextSearch::SetString() - Search not started"},
        {[&] { search.GetString(); }, "CTextSearch::GetString() - Search not started"},
        {[&] { search.GetCaseSensitive(); },
         "CTextSearch::GetCaseSensitive() - Search not started"},
        {[&] { search.SetCaseSensitive(true); },
         "CTextSearch::SetCaseSensitive() - Search not started"},
    };
    for (const SCase& c : notStarted) {
        try {
            c.call();
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const fw::Exception& e) {
            EXPECT_EQ(c.message, e.Message());
        }
    }

    site.SetText(std::wstring(4000000, L'x'));
    search.SearchStart(0, false);
    const SCase started[] = {
        {[&] { search.SearchStart(0, false); },
         "CTextSearch::SearchStart() - Search already started"},
        {[&] { search.LastSearch(0, false); },
         "CTextSearch::LastSearch() - Search already started"},
        {[&] {
             search.SetString(Str(L"xy"));
             search.StartSearch();
         },
         "CTextSearch::StartSearch() - Search already running"},
    };
    for (const SCase& c : started) {
        try {
            c.call();
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const fw::Exception& e) {
            EXPECT_EQ(c.message, e.Message());
        }
    }
    ASSERT_TRUE(WaitForSearch(pump, search));
}

// A search whose third worker cannot start.
class CFailingSearch : public CTextSearch {
public:
    int failAt = -1;
    int calls = 0;

protected:
    CSearchWorkerThread* NewWorker(int index) override {
        if (calls++ == failAt) {
            throw fw::Exception(
                "CSearchWorkerThread::CSearchWorkerThread() - Failed to create thread");
        }
        return CTextSearch::NewWorker(index);
    }
};

TEST(TextSearchStart, AWorkerThatCannotStartEndsTheSearchWithoutAResult) {
    CSearchPump pump;
    CFakeSearchSite site(L"ab ab ab ab ab ab\n");
    CFailingSearch search;
    search.Initialise(&site, pump.Window());
    pump.SetSearch(&search);
    search.SearchStart(0, false);
    search.failAt = 2;
    try {
        search.SetString(Str(L"ab"));
        ADD_FAILURE() << "no exception";
    } catch (const fw::Exception& e) {
        EXPECT_EQ("CSearchWorkerThread::CSearchWorkerThread() - Failed to create thread",
                  e.Message());
    }
    // Not left running: the next command searches again.
    EXPECT_FALSE(search.IsRunning());
    EXPECT_EQ(2, search.GetLiveWorkerCount()); // the two started report later
    search.FindNext();
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(6, search.GetMatchCount());
    EXPECT_EQ(0, search.GetMatch());
    EXPECT_EQ(0, search.GetLiveWorkerCount());
    EXPECT_EQ(0, pump.exceptions);
}

TEST_F(TextSearchTest, RestartStormCountsOnlyTheLastSearch) {
    std::mt19937 rng(5);
    std::wstring text;
    for (int i = 0; i < 1 << 20; ++i) {
        text += L"ab\n"[rng() % 3];
    }
    site.SetText(text);
    search.SearchStart(0, false);
    const wchar_t* const patterns[] = {L"a", L"ab", L"ba", L"aab", L"b\nb", L"bb"};
    for (int i = 0; i < 1000; ++i) {
        search.SetString(Str(patterns[i % 6]));
    }
    // The 1000th pattern (index 999 % 6 = 3) is the one that counts.
    ASSERT_TRUE(WaitForSearch(pump, search, 120000));
    EXPECT_EQ(4000, pump.reports);
    EXPECT_EQ(0, search.GetLiveWorkerCount());
    EXPECT_EQ(static_cast<int>(BruteForceMatches(text, L"aab", true).size()),
              search.GetMatchCount());
    EXPECT_EQ(1, site.markCalls);
}

// A queue that refuses the reports for a while (as a full one does) only
// delays them: the search finishes with its result and Find Next works.
std::atomic<int> refusals{0};
BOOL WINAPI RefusingPost(HWND window, UINT message, WPARAM w, LPARAM l) {
    if (refusals.fetch_sub(1) > 0)
        return FALSE;
    return PostMessageW(window, message, w, l);
}

TEST_F(TextSearchTest, ReportsRefusedByAFullQueueStillArrive) {
    refusals = 4 * 150; // more tries than a worker once made before giving up
    CSearchWorkerThread::SetPostForTesting(&RefusingPost);
    const std::wstring text = L"one two one three one\n";
    Run(text, L"one", true, 0, false);
    CSearchWorkerThread::SetPostForTesting(nullptr);
    EXPECT_LE(refusals.load(), 0);
    EXPECT_FALSE(search.IsRunning());
    EXPECT_EQ(3, search.GetMatchCount());
    EXPECT_EQ(0, search.GetMatch());
    search.FindNext();
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(8, search.GetMatch());
}

// A queue that never takes a report does not hold up the fence: a stopped
// worker stops trying.
TEST_F(TextSearchTest, TheFenceEndsWorkersWhoseReportsAreRefused) {
    refusals = 1 << 30;
    CSearchWorkerThread::SetPostForTesting(&RefusingPost);
    site.SetText(std::wstring(4000, L'a') + L"\n");
    search.SearchStart(0, false);
    search.SetString(Str(L"ab"));
    search.StopAndJoinWorkers();
    CSearchWorkerThread::SetPostForTesting(nullptr);
    EXPECT_FALSE(search.IsRunning());
}

// After the fence every worker's thread has ended. Each worker's report is
// held up for a while (its post waits, then is refused), so a fence that
// only stopped the workers would find them all still running.
BOOL WINAPI SlowRefusingPost(HWND, UINT, WPARAM, LPARAM) {
    Sleep(150);
    return FALSE;
}

TEST_F(TextSearchTest, AfterTheFenceEveryWorkerHasEnded) {
    CSearchWorkerThread::SetPostForTesting(&SlowRefusingPost);
    site.SetText(L"abc abc abc\n");
    search.SearchStart(0, false);
    search.SetString(Str(L"abc"));
    EXPECT_EQ(4, search.GetLiveWorkerCount());
    search.StopAndJoinWorkers();
    EXPECT_TRUE(search.AllWorkersEnded());
    CSearchWorkerThread::SetPostForTesting(nullptr);
}

TEST_F(TextSearchTest, StrayCompletionMessagesAreIgnored) {
    std::mt19937 rng(9);
    std::wstring text;
    for (int i = 0; i < 2000000; ++i) {
        text += L"xyz"[rng() % 3];
    }
    site.SetText(text);
    search.SearchStart(0, false);
    // Idle: strays change nothing.
    for (int i = 0; i < 20; ++i) {
        PostMessageW(pump.Window(), WM_USER, static_cast<WPARAM>(rng()), 0);
    }
    PostMessageW(pump.Window(), WM_USER, 0, 0);
    pump.PumpFor(20);
    EXPECT_EQ(-1, search.GetMatchCount());

    // Running: strays between the real reports change nothing either.
    search.SetString(Str(L"xyzzy"));
    for (int i = 0; i < 50; ++i) {
        PostMessageW(pump.Window(), WM_USER, static_cast<WPARAM>(rng()), 0);
    }
    ASSERT_TRUE(WaitForSearch(pump, search));
    EXPECT_EQ(static_cast<int>(BruteForceMatches(text, L"xyzzy", true).size()),
              search.GetMatchCount());
}

} // namespace
