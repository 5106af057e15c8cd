// The case-insensitive filter must never change what the system comparison
// finds: a scan with it and one without give the same matches.
#include "editor-control/text/CNoCaseFilter.h"
#include "editor-control/text/CSearchWorkerThread.h"
#include "editor-control/text/tests/SearchTestSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

using namespace Inkwell;

namespace {

TEST(NoCaseFilter, ClassesFollowTheSystemComparison) {
    CNoCaseFilter filter = CNoCaseFilter::ForUserLocale();
    EXPECT_NE(0, filter.ClassOf(L'a'));
    EXPECT_EQ(filter.ClassOf(L'a'), filter.ClassOf(L'A'));
    EXPECT_NE(filter.ClassOf(L'a'), filter.ClassOf(L'b'));
    EXPECT_NE(filter.ClassOf(L'1'), filter.ClassOf(L'2'));
    // Outside the small set the system is always asked.
    EXPECT_EQ(0, filter.ClassOf(L'-'));
    EXPECT_EQ(0, filter.ClassOf(L'\n'));
    EXPECT_EQ(0, filter.ClassOf(0x00E9));
    EXPECT_EQ(0, CNoCaseFilter().ClassOf(L'a'));
}

TEST(NoCaseFilter, FilteredScansFindExactlyWhatTheSystemFinds) {
    // Letters and digits mixed with units that the comparison treats
    // specially: hyphen and apostrophe, a soft hyphen, a combining accent,
    // precomposed letters, sharp s, ligatures, control characters, NUL, a
    // fullwidth letter and a surrogate pair.
    const std::wstring alphabet = std::wstring(L"aAbBeEsSiI0 1-'\n\t") + L'\0' + L"\x00AD\x0301" +
                                  L"\x00E9\x00C9\x00DF\x00E5\x00C5\x00E6\xFB01\xFF41\x0131\x0130" +
                                  L"\xD83D\xDE00";
    const CNoCaseFilter filter = CNoCaseFilter::ForUserLocale();
    std::mt19937 rng(4242);
    for (int round = 0; round < 300; ++round) {
        std::wstring text;
        for (int n = 200 + rng() % 400; n > 0; --n) {
            text += alphabet[rng() % alphabet.size()];
        }
        std::wstring pattern;
        for (int n = 1 + rng() % 3; n > 0; --n) {
            pattern += alphabet[rng() % alphabet.size()];
        }
        const int size = static_cast<int>(text.size());
        const int m = static_cast<int>(pattern.size());
        SSearchPart plain = CSearchWorkerThread::ScanRange(text.data(), size, 0, size,
                                                                size / 2, pattern.data(), m, false);
        SSearchPart fast = CSearchWorkerThread::ScanRange(text.data(), size, 0, size, size / 2,
                                                               pattern.data(), m, false, filter);
        ASSERT_EQ(plain.count, fast.count) << round;
        EXPECT_EQ(plain.first, fast.first) << round;
        EXPECT_EQ(plain.last, fast.last) << round;
        EXPECT_EQ(plain.matchAfter, fast.matchAfter) << round;
        EXPECT_EQ(plain.matchBefore, fast.matchBefore) << round;
        EXPECT_EQ(static_cast<int>(SearchTest::BruteForceMatches(text, pattern, false).size()),
                  fast.count)
            << round;
    }
}

} // namespace
