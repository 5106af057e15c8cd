/*
 * Checks the conversion between UTF-16 unit offsets and character indices, where a surrogate pair
 * counts as one character. The tests cover both directions, offsets inside a pair, offsets outside
 * the text, and text with no pairs.
 */
#include "editor-control/text/SearchIndex.h"

#include <gtest/gtest.h>

#include <string>

using namespace Inkwell;

namespace {

// "a" U+1F600 "b" "\n" U+10000: units a D83D DE00 b \n D800 DC00
const std::wstring Mixed = L"a\xD83D\xDE00"
                           L"b\n\xD800\xDC00";

struct SIndexCase {
    int index;
    int unit;
};

TEST(SearchIndex, UnitsAndCharactersConvertBothWays) {
    // The pair at units 1-2 makes index 2 start at unit 3. The pair at units 5-6 makes the end
    // index 5 equal unit 7.
    const SIndexCase cases[] = {{0, 0}, {1, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 7}};
    const int units = static_cast<int>(Mixed.size());
    for (const SIndexCase& c : cases) {
        EXPECT_EQ(c.unit, SearchUnitFromIndex(Mixed.data(), units, c.index)) << c.index;
        EXPECT_EQ(c.index, SearchIndexFromUnit(Mixed.data(), units, c.unit)) << c.unit;
    }
}

// Unit 2 is the low half of the first pair, so it maps to the character after that pair. Unit 6
// does the same for the final pair.
TEST(SearchIndex, UnitInsideAPairGivesTheNextCharacter) {
    const int units = static_cast<int>(Mixed.size());
    EXPECT_EQ(2, SearchIndexFromUnit(Mixed.data(), units, 2));
    EXPECT_EQ(5, SearchIndexFromUnit(Mixed.data(), units, 6));
}

// Negative values pass through unchanged. Beyond the end, index 7 (two past 5) gives unit 9 (two
// past 7), and unit 10 gives index 8. Empty text behaves as the identity.
TEST(SearchIndex, OutsideTheTextKeepsTheDistanceToTheEnd) {
    const int units = static_cast<int>(Mixed.size());
    EXPECT_EQ(-1, SearchUnitFromIndex(Mixed.data(), units, -1));
    EXPECT_EQ(-1, SearchIndexFromUnit(Mixed.data(), units, -1));
    EXPECT_EQ(units + 2, SearchUnitFromIndex(Mixed.data(), units, 5 + 2));
    EXPECT_EQ(5 + 3, SearchIndexFromUnit(Mixed.data(), units, units + 3));
    EXPECT_EQ(0, SearchUnitFromIndex(L"", 0, 0));
    EXPECT_EQ(1, SearchUnitFromIndex(L"", 0, 1));
}

// Without surrogates, every offset up to and including the end maps to itself.
TEST(SearchIndex, PlainTextIsTheIdentity) {
    const std::wstring t = L"hello\nworld\n";
    const int units = static_cast<int>(t.size());
    for (int i = 0; i <= units; ++i) {
        EXPECT_EQ(i, SearchUnitFromIndex(t.data(), units, i));
        EXPECT_EQ(i, SearchIndexFromUnit(t.data(), units, i));
    }
}

} // namespace
