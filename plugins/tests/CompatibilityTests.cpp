// Compatibility: the conversion of leading spaces, the save stage, and the
// round trip of a file through both.
#include "SaveFixtures.h"

#include "plugins/compatibility/CIndentSaveHandler.h"
#include "plugins/compatibility/IndentConversion.h"
#include "tests/support/TStringText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::Narrow;
using testsupport::T;
using testsupport::W;

// Each line, the last one included, gets an LF after its conversion. Callers therefore pass text
// that is empty or ends with LF, and they get the same line ends back.
std::wstring Convert(const std::wstring& text, int size) {
    // Line by line, as the plug-in converts a document.
    std::wstring out;
    size_t start = 0;
    while (start < text.size()) {
        size_t lf = text.find(L'\n', start);
        out += W(Compatibility::ConvertSpacesToTabs(T(text.substr(start, lf - start)), size));
        out += L'\n';
        start = lf + 1;
    }
    return out;
}

// Runs the save stage over text; the sink reports full after every
// capacity bytes and is drained before the next pass, as the host's stream.
std::wstring Save(const std::wstring& text, int size, size_t capacity = SIZE_MAX) {
    TestSource source(text, 7);
    TestSink sink(capacity);
    Flow::CTextReader reader(&source);
    Flow::CWriter writer(&sink);
    CIndentSaveHandler handler(size);
    // The pass cap makes a handler that stops consuming input fail the comparison instead of
    // hanging the test.
    for (int pass = 0; pass < 100000; pass++) {
        handler.Process(&reader, &writer);
        if (!reader.HasData())
            break;
        sink.Drain();
    }
    // The sink counts writes made after it reported full, and the handler must make none.
    EXPECT_EQ(sink.writesAfterFull, 0);
    return sink.written;
}

TEST(CompatibilityConvert, LeadingSpacesBecomeTabs) {
    struct Case {
        int size;
        std::wstring line, converted;
    } cases[] = {
        {4, L"      x", L"\t  x"},   {2, L"   ", L"\t"},
        {4, L"\t    x", L"\t    x"}, {4, L"", L""},
        {2, L"    x", L"\t\tx"},     {4, L"  \tx", L"  \tx"},
        {4, L"x    y", L"x    y"},   {2, L" x", L" x"},
        {2, L"   \tx", L"\t \tx"},   {4, L"        ", L"\t\t"},
        {4, L"     ", L"\t"},        {2, L"  \U0001F600", L"\t\U0001F600"},
    };
    // Only spaces before the first other character count. With size 4, six spaces give a TAB and
    // two spaces. On a line of only spaces the leftover is dropped, so five spaces give one TAB. A
    // leading TAB or other character stops the conversion at once.
    for (const Case& c : cases)
        EXPECT_EQ(W(Compatibility::ConvertSpacesToTabs(T(c.line), c.size)), c.converted)
            << c.size << " \"" << Narrow(c.line) << "\"";
}

TEST(CompatibilitySave, LeadingTabsBecomeSpacesAndLineEndsAreTrimmed) {
    struct Case {
        int size;
        std::wstring text, saved;
    } cases[] = {
        {2, L"\t\tx  \n", L"    x\n"}, {2, L"x\ty\n", L"x\ty\n"},
        {4, L"\tx\n", L"    x\n"},     {2, L"  \tx\n", L"  \tx\n"},
        {2, L"\t \tx\n", L"   \tx\n"}, {2, L"x \t \n\t\n \n", L"x\n\n\n"},
        {2, L"a\tb\t\n", L"a\tb\n"},   {4, L"\t", L""},
        {2, L"\tx", L"  x"},
    };
    // Only TABs ahead of every other character widen, so "\t \tx" keeps its second TAB. Trailing
    // spaces and TABs are dropped even on a last line with no LF, so "\t" at size 4 saves as
    // nothing.
    for (const Case& c : cases)
        EXPECT_EQ(Save(c.text, c.size), c.saved) << c.size << " \"" << Narrow(c.text) << "\"";
}

TEST(CompatibilityRoundTrip, FilesAsTheUserSeesThem) {
    struct Case {
        const char* what;
        int convertSize, saveSize;
        std::wstring file, saved;
    } cases[] = {
        {"leading TAB of the file", 2, 2, L"\tx\n", L"  x\n"},
        {"TAB after whole steps", 2, 2, L"  \tx\n", L"    x\n"},
        {"TAB after another character", 2, 2, L"x\ty\n", L"x\ty\n"},
        {"TAB after a leftover space", 2, 2, L"   \tx\n", L"   \tx\n"},
        {"trailing whitespace", 2, 2, L"x  \t\n  \n\t\n", L"x\n\n\n"},
        {"switching 2 to 4 doubles", 2, 4, L"    x\n  y\n", L"        x\n    y\n"},
    };
    for (const Case& c : cases) {
        std::wstring edited = Convert(c.file, c.convertSize);
        // Converting again at the save size models switching sizes. TABs already made stay as they
        // are, and each one then saves as saveSize spaces, so going from 2 to 4 doubles the
        // indent.
        if (c.saveSize != c.convertSize)
            edited = Convert(edited, c.saveSize);
        EXPECT_EQ(Save(edited, c.saveSize), c.saved) << c.what;
    }
    // Unchecked: the TABs stay in the document and are saved as TABs.
    EXPECT_EQ(Convert(L"    x\n", 2), L"\t\tx\n");
}

TEST(CompatibilityRoundTrip, WholeStepsAndRemaindersComeBackByteForByte) {
    const wchar_t* inner[] = {L"", L"\tb", L" b  c", L"b\t\tc", L"\U0001F600"};
    for (int size : {2, 4})
        for (int steps = 0; steps <= 3; steps++)
            for (int rest = 0; rest < size; rest++)
                for (const wchar_t* tail : inner) {
                    // The "a" and tails without trailing whitespace make the line lossless. With
                    // size 4, two steps and rest 3 give eleven spaces; these convert to two TABs
                    // and three spaces and save back to eleven spaces.
                    std::wstring line = std::wstring(steps * size + rest, L' ') + L"a" + tail;
                    std::wstring file = line + L"\n";
                    EXPECT_EQ(Save(Convert(file, size), size), file)
                        << size << " \"" << Narrow(line) << "\"";
                    // One more TAB while editing: one more step of spaces.
                    EXPECT_EQ(Save(L"\t" + Convert(file, size), size),
                              std::wstring(size, L' ') + file);
                }
}

TEST(CompatibilityRoundTrip, RandomLosslessFilesComeBackByteForByte) {
    const unsigned seed = 14;
    std::mt19937 random(seed);
    for (int round = 0; round < 200; round++) {
        int size = random() % 2 ? 4 : 2;
        std::wstring file;
        int lines = static_cast<int>(random() % 30);
        for (int i = 0; i < lines; i++) {
            if (random() % 5 == 0) {
                file += L"\n";
                continue;
            }
            // The indent is spaces only and each line ends with z, so nothing is trimmed, and
            // Convert then Save must give the file back exactly.
            file += std::wstring(random() % 13, L' ');
            file += L"xyz"[random() % 3];
            int n = static_cast<int>(random() % 12);
            for (int k = 0; k < n; k++)
                file += L"ab \t"[random() % 4];
            file += L"z\n";
        }
        ASSERT_EQ(Save(Convert(file, size), size), file) << "seed " << seed << " round " << round;
    }
}

// The save stage as a user would describe it: per line, drop the trailing
// spaces and TABs, then write each TAB before the first other character as
// size spaces.
std::wstring ModelSave(const std::wstring& text, int size) {
    std::wstring out;
    size_t start = 0;
    for (;;) {
        size_t lf = text.find(L'\n', start);
        std::wstring line = text.substr(start, lf == std::wstring::npos ? lf : lf - start);
        // For a line of only spaces and TABs, find_last_not_of gives npos, and npos + 1 wraps to
        // 0, so the whole line is erased.
        line.erase(line.find_last_not_of(L" \t") + 1);
        size_t tabs = line.find_first_not_of(L'\t');
        // After trimming, only an empty line has no non-TAB character, and it gets no spaces.
        tabs = tabs == std::wstring::npos ? line.size() : tabs;
        out += std::wstring(tabs * size, L' ') + line.substr(tabs);
        // Text without a final LF saves without one.
        if (lf == std::wstring::npos)
            return out;
        out += L'\n';
        start = lf + 1;
    }
}

TEST(CompatibilitySave, RandomTextsMatchTheModelWhereverTheSinkFills) {
    const unsigned seed = 6103;
    std::mt19937 random(seed);
    const std::wstring pieces[] = {L"a", L"b", L" ", L"\t", L"\n", L"\U0001F600", L"  ", L"\t\t"};
    for (int round = 0; round < 300; round++) {
        std::wstring text;
        for (int n = static_cast<int>(random() % 80); n > 0; n--)
            text += pieces[random() % 8];
        int size = random() % 2 ? 2 : 4;
        // Capacities are even byte counts from 2 to 80, so the sink fills at many different points
        // in the output.
        size_t capacity = 2 * (1 + random() % 40);
        ASSERT_EQ(Save(text, size, capacity), ModelSave(text, size))
            << "seed " << seed << " round " << round << " \"" << Narrow(text) << "\"";
    }
}

TEST(CompatibilitySave, ResumesAfterFullAtEveryByteOffset) {
    std::wstring text = L"\t\tif (x)  \n\t{\n  \t y\t\n\n\tz \U0001F600\t\n";
    std::wstring whole = Save(text, 4);
    // Capacity runs over every even value from 2 up to twice the saved length plus 2, and each run
    // must match the unbounded save.
    for (size_t capacity = 2; capacity <= whole.size() * 2 + 2; capacity += 2)
        EXPECT_EQ(Save(text, 4, capacity), whole) << "full after " << capacity << " bytes";
}

} // namespace
