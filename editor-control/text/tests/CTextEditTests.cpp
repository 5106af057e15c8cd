// CText edit tables: Replace with its end-line rules, the character
// operations, ReplaceLines and its checked counts. Every Replace case runs
// with the line buffer in several states, which must not change the outcome.
#include "TextTestSupport.h"

#include <climits>
#include <new>

namespace Inkwell {
namespace Test {
namespace {

typedef CTextLocation L;

// The flat buffer, GetTextSize UTF-16 units long. It must show a line that was edited but not yet
// written back.
std::wstring Buffer(CText& t) {
    return std::wstring(t.GetBuffer(), t.GetTextSize());
}

// Built without a handler, so edits made while a case prepares the text are not recorded.
std::unique_ptr<CText> Make(const std::wstring& s) {
    return std::unique_ptr<CText>(
        new CText(nullptr, s.data(), static_cast<int>(s.size()), nullptr));
}

SEvent Start(L a, L b) {
    return SEvent{true, a, b, L()};
}
SEvent Changed(L a, L b, L c) {
    return SEvent{false, a, b, c};
}

// Example: in ab, replacing {1, 0} to {2, 0} with X and two spaces stores aX, because no line may
// end in spaces. newEnd is still {4, 0}, counting the dropped spaces. Error cases leave notified
// and newEnd at their defaults.
struct SReplaceCase {
    const wchar_t* before;
    L s, e;
    const wchar_t* text;
    const wchar_t* after; // nullptr: error
    const char* error;
    bool notified;
    L newEnd;
};

// Puts the text's line buffer in a state that readers cannot see.
void PrepareLineBuffer(CText& t, int mode, L s, L e) {
    int line = mode == 1 ? s.y : mode == 2 ? e.y : mode == 3 ? 0 : -1;
    if (line < 0 || line >= t.GetLineCount())
        return;
    if (mode == 3) {
        t.InsertChar(L'Q', 0, line);
        t.RemoveChar(0, line);
        t.GetBuffer(); // clean
        return;
    }
    // Dirty: grown and shrunk back, not written.
    t.InsertChar(L'Q', 0, line);
    t.InsertChar(L'R', 0, line);
    t.RemoveChar(0, line);
    t.RemoveChar(0, line);
}

TEST(CTextReplace, Table) {
    // Traced: inserting x at {6, 0} of ab pads the gap, giving ab, four spaces, x. Inserting only
    // spaces at {2, 0} stores nothing but still notifies, with newEnd {5, 0}. Removing the c of
    // ab, two spaces, c leaves trailing spaces, which then go.
    const SReplaceCase cases[] = {
        // Virtual space, trailing spaces of the text, nothing to store.
        {L"ab\n", {6, 0}, {6, 0}, L"x", L"ab    x\n", nullptr, true, {7, 0}},
        {L"ab\n", {1, 0}, {2, 0}, L"X  ", L"aX\n", nullptr, true, {4, 0}},
        {L"ab\n", {1, 0}, {1, 0}, L"X  ", L"aX  b\n", nullptr, true, {4, 0}},
        {L"ab\n", {2, 0}, {2, 0}, L"   ", L"ab\n", nullptr, true, {5, 0}},
        {L"ab\n", {5, 0}, {7, 0}, L"", L"ab\n", nullptr, false, {}},
        {L"ab cd\n", {2, 0}, {3, 0}, L"", L"abcd\n", nullptr, true, {2, 0}},
        {L"ab  c\n", {4, 0}, {5, 0}, L"", L"ab\n", nullptr, true, {4, 0}},
        {L"a\xD83D\xDE00"
         L"b\n",
         {1, 0},
         {2, 0},
         L"Z",
         L"aZb\n",
         nullptr,
         true,
         {2, 0}},
        // Several lines.
        {L"abc\n", {1, 0}, {2, 0}, L"x\ny", L"ax\nyc\n", nullptr, true, {1, 1}},
        {L"ab\ncd\n", {1, 0}, {1, 1}, L"  \n ", L"a\n d\n", nullptr, true, {1, 1}},
        {L"a  b\ncd\n", {3, 0}, {2, 1}, L"", L"a\n", nullptr, true, {3, 0}},
        {L"a  b\n", {3, 0}, {3, 0}, L"\nX", L"a\nXb\n", nullptr, true, {1, 1}},
        {L"ab\ncd\n", {4, 0}, {0, 1}, L"", L"ab  cd\n", nullptr, true, {4, 0}},
        {L"ab\n\ncd\n", {4, 0}, {0, 1}, L"", L"ab\ncd\n", nullptr, true, {4, 0}},
        {L"ab\ncd\n", {4, 0}, {1, 1}, L"X", L"ab  Xd\n", nullptr, true, {5, 0}},
        {L"ab\ncd\nef\n", {1, 0}, {1, 2}, L"", L"af\n", nullptr, true, {1, 0}},
        // The end of the text.
        {L"ab\ncd\n", {1, 2}, {1, 2}, L"x", nullptr, "Invalid arguments"},
        {L"ab\ncd\n", {0, 0}, {1, 2}, L"", nullptr, "Invalid arguments"},
        {L"ab\ncd\n", {0, 2}, {0, 2}, L"xy", nullptr, "Invalid insert text"},
        {L"ab\ncd\n", {0, 2}, {0, 2}, L"xy\n", L"ab\ncd\nxy\n", nullptr, true, {0, 3}},
        {L"ab\n", {0, 1}, {0, 1}, L"  \nx\n   ", L"ab\n\nx\n", nullptr, true, {3, 3}},
        {L"ab\ncd\n", {1, 0}, {0, 2}, L"", nullptr, "Invalid remove range"},
        {L"ab\ncd\n", {1, 0}, {0, 2}, L"  ", nullptr, "Invalid remove range"},
        {L"ab\ncd\n", {1, 0}, {0, 2}, L"X\n", L"aX\n", nullptr, true, {0, 1}},
        {L"ab\ncd\n", {1, 0}, {0, 2}, L"X\n  ", L"aX\n", nullptr, true, {2, 1}},
        {L"ab\ncd\n", {0, 1}, {0, 2}, L"", L"ab\n", nullptr, true, {0, 1}},
        {L"ab\ncd\n", {0, 1}, {0, 2}, L"x\n  ", L"ab\nx\n", nullptr, true, {2, 2}},
        {L"  x\ncd\n", {2, 0}, {0, 2}, L"", L"", nullptr, true, {2, 0}},
        {L"ab\n", {0, 0}, {0, 1}, L"", L"", nullptr, true, {0, 0}},
        // Checked input.
        {L"ab\n", {1, 0}, {0, 0}, L"", nullptr, "Invalid arguments"},
        {L"ab\n", {-1, 0}, {0, 0}, L"", nullptr, "Invalid arguments"},
        {L"ab\n", {0, 0}, {0, 2}, L"", nullptr, "Invalid arguments"},
        {L"ab\n", {0, 0}, {1, 0}, L"\xD800", nullptr, "CText::Replace() - Invalid text data"},
        {L"ab\n", {0, 0}, {1, 0}, L"x\xDC00", nullptr, "CText::Replace() - Invalid text data"},
        {L"ab\n", {INT_MAX - 1, 0}, {INT_MAX - 1, 0}, L"xy", nullptr, "Invalid arguments"},
    };
    // End-of-text rules, traced on ab, cd: the end line takes no column above 0 and no text
    // without a final newline, so xy at {0, 2} fails while xy with a newline appends a line.
    // Removing {1, 0} to {0, 2} would leave a with no newline, so it fails unless the text adds
    // one. Spaces after that newline are dropped, but newEnd counts them: {2, 1}.
    for (const SReplaceCase& c : cases) {
        for (int mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(testing::Message() << "case " << (&c - cases) << " mode " << mode);
            std::unique_ptr<CText> t = Make(c.before);
            // Preparation runs before the recording handler is attached, so its edits raise no
            // recorded events.
            PrepareLineBuffer(*t, mode, c.s, c.e);
            CRecordingHandler h;
            t->SetEventHandler(&h);
            if (!c.after) {
                // A start after the end, a negative column or a line past the end line gives
                // Invalid arguments. A lone surrogate gives Invalid text data. INT_MAX - 1 plus
                // two characters would end past INT_MAX, so that case is refused as Invalid
                // arguments.
                EXPECT_FW_THROW(t->Replace(c.s, c.e, T(c.text)), c.error);
                // A refused Replace notifies nothing and leaves the buffer as before. The prepared
                // line's content equals its stored copy.
                EXPECT_TRUE(h.events.empty());
                EXPECT_TRUE(Buffer(*t) == c.before);
                continue;
            }
            // Example: for ab, newline, empty line, cd, removing {4, 0} to {0, 1} pads ab to
            // column 4 and joins the empty line. The padding would then end the line, so it goes,
            // giving ab, cd.
            t->Replace(c.s, c.e, T(c.text));
            EXPECT_TRUE(ReadAll(*t) == c.after) << "source";
            EXPECT_TRUE(Buffer(*t) == c.after);
            std::vector<SEvent> expected;
            if (c.notified)
                expected = {Start(c.s, c.e), Changed(c.s, c.e, c.newEnd)};
            EXPECT_EQ(Describe(h.events), Describe(expected));
        }
    }
}

// A range that ends on the edited line while that line is longer or shorter
// than its stored copy, and nobody has written it back.
TEST(CTextReplace, MultiLineRangeEndingOnTheDirtyEditedLine) {
    struct {
        const wchar_t* edit; // typed at the start of line 1
        bool removeOne;      // then remove the character at 1
        L s, e;
        const wchar_t* after;
    } cases[] = {
        {L"XY",
         false,
         {1, 0},
         {2, 1},
         L"aZ"
         L"def\nghi\n"},
        {L"", true, {1, 0}, {1, 1}, L"aZf\nghi\n"},
        {L"\xD83D\xDE00", false, {1, 0}, {1, 1}, L"aZdef\nghi\n"},
        {L"", true, {1, 0}, {0, 2}, L"aZghi\n"},
    };
    for (auto& c : cases) {
        std::unique_ptr<CText> t = Make(L"abc\ndef\nghi\n");
        std::u32string typed = ToCodePoints(c.edit);
        for (size_t i = 0; i < typed.size(); ++i)
            t->InsertChar(static_cast<int>(typed[i]), static_cast<int>(i), 1);
        if (c.removeOne)
            t->RemoveChar(1, 1);
        ASSERT_EQ(CTextTestAccess(*t).EditedLine(), 1);
        ASSERT_TRUE(CTextTestAccess(*t).Dirty() || c.removeOne);
        t->Replace(c.s, c.e, T(L"Z"));
        EXPECT_TRUE(ReadAll(*t) == c.after) << c.s.x << "," << c.e.x;
        EXPECT_TRUE(Buffer(*t) == c.after);
        EXPECT_EQ(CTextTestAccess(*t).EditedLine(), -1);
    }
    // The end line's size unknown (its last character removed).
    std::unique_ptr<CText> t = Make(L"abc\nde  f\nghi\n");
    // Removing f from de, two spaces, f leaves de and two spaces. Replacing {1, 0} to {1, 1} with
    // Z keeps e from column 1, with its trailing spaces gone, giving aZe.
    t->RemoveChar(4, 1);
    ASSERT_TRUE(CTextTestAccess(*t).SizeUnknown());
    t->Replace(L(1, 0), L(1, 1), T(L"Z"));
    EXPECT_TRUE(Buffer(*t) == L"aZe\nghi\n");
}

TEST(CTextReplace, FailedAllocationLeavesTheTextAlone) {
    std::unique_ptr<CText> t = Make(L"ab\ncd\n");
    CRecordingHandler h;
    t->SetEventHandler(&h);
    // Virtual space so wide that the line could not be held.
    EXPECT_THROW(t->Replace(L(INT_MAX - 10, 0), L(INT_MAX - 10, 0), T(L"x")), std::bad_alloc);
    // Here the column plus one character fits in an int, so the call gets past the argument check
    // and fails when the line is allocated. The table's INT_MAX - 1 plus two characters does not
    // fit.
    EXPECT_THROW(t->InsertChar(L'x', INT_MAX - 10, 1), std::bad_alloc);
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(ReadAll(*t) == L"ab\ncd\n");
    t->InsertChar(L'x', 0, 0); // still usable
    EXPECT_TRUE(Buffer(*t) == L"xab\ncd\n");
}

// --- Character operations ----------------------------------------------------------

struct SCharCase {
    const wchar_t* before;
    char op; // 'i' insert, 'r' replace (overwrite), 'd' remove
    // cp is passed as an int, so negative and out-of-range code points reach the check. Removals
    // ignore it.
    int cp, ip, line;
    const wchar_t* after; // nullptr: error
    const char* error;
    std::vector<SEvent> events;
};

TEST(CTextChars, Table) {
    // A space typed at or past the end of ab, or on the end line, stores nothing and raises no
    // events. Typing x at column 3 of the end line first adds a line end, reported with new end
    // {0, 2}. It then pads and inserts x, giving ab, then three spaces and x.
    const SCharCase cases[] = {
        {L"ab\n",
         'i',
         'x',
         6,
         0,
         L"ab    x\n",
         nullptr,
         {Start({6, 0}, {6, 0}), Changed({6, 0}, {6, 0}, {7, 0})}},
        {L"ab\n", 'i', ' ', 2, 0, L"ab\n", nullptr, {}},
        {L"ab\n", 'i', ' ', 7, 0, L"ab\n", nullptr, {}},
        {L"ab\n",
         'i',
         ' ',
         1,
         0,
         L"a b\n",
         nullptr,
         {Start({1, 0}, {1, 0}), Changed({1, 0}, {1, 0}, {2, 0})}},
        {L"ab\n",
         'i',
         0x1F600,
         1,
         0,
         L"a\xD83D\xDE00"
         L"b\n",
         nullptr,
         {Start({1, 0}, {1, 0}), Changed({1, 0}, {1, 0}, {2, 0})}},
        {L"ab\n",
         'i',
         'x',
         3,
         1,
         L"ab\n   x\n",
         nullptr,
         {Start({3, 1}, {3, 1}), Changed({3, 1}, {3, 1}, {0, 2}), Start({3, 1}, {3, 1}),
          Changed({3, 1}, {3, 1}, {4, 1})}},
        {L"ab\n", 'i', ' ', 0, 1, L"ab\n", nullptr, {}},
        {L"ab\n", 'i', 0xD800, 0, 0, nullptr, "CText::InsertChar() - Invalid character", {}},
        {L"ab\n", 'i', 0x110000, 0, 0, nullptr, "CText::InsertChar() - Invalid character", {}},
        {L"ab\n", 'i', -1, 0, 0, nullptr, "CText::InsertChar() - Invalid character", {}},
        {L"ab\n", 'i', '\n', 0, 0, nullptr, "CText::InsertChar() - Invalid character", {}},
        {L"ab\n", 'i', 'x', -1, 0, nullptr, "Invalid arguments", {}},
        {L"ab\n", 'i', 'x', 0, 2, nullptr, "Invalid arguments", {}},
        {L"ab\n", 'i', 'x', INT_MAX, 0, nullptr, "Invalid arguments", {}},

        {L"ab\n",
         'r',
         'x',
         0,
         0,
         L"xb\n",
         nullptr,
         {Start({0, 0}, {1, 0}), Changed({0, 0}, {1, 0}, {1, 0})}},
        {L"ab\n",
         'r',
         ' ',
         1,
         0,
         L"a\n",
         nullptr,
         {Start({1, 0}, {2, 0}), Changed({1, 0}, {2, 0}, {2, 0})}},
        {L"a b\n",
         'r',
         ' ',
         2,
         0,
         L"a\n",
         nullptr,
         {Start({2, 0}, {3, 0}), Changed({2, 0}, {3, 0}, {3, 0})}},
        {L"ab\n",
         'r',
         0x1F600,
         0,
         0,
         L"\xD83D\xDE00"
         L"b\n",
         nullptr,
         {Start({0, 0}, {1, 0}), Changed({0, 0}, {1, 0}, {1, 0})}},
        {L"a\xD83D\xDE00"
         L"b\n",
         'r',
         'z',
         1,
         0,
         L"azb\n",
         nullptr,
         {Start({1, 0}, {2, 0}), Changed({1, 0}, {2, 0}, {2, 0})}},
        {L"ab\n",
         'r',
         'q',
         4,
         0,
         L"ab  q\n",
         nullptr,
         {Start({4, 0}, {5, 0}), Changed({4, 0}, {5, 0}, {5, 0})}},
        {L"ab\n", 'r', ' ', 5, 0, L"ab\n", nullptr, {}},
        {L"ab\n", 'r', 0xDFFF, 0, 0, nullptr, "CText::ReplaceChar() - Invalid character", {}},

        {L"ab  c\n",
         'd',
         0,
         4,
         0,
         L"ab\n",
         nullptr,
         {Start({4, 0}, {5, 0}), Changed({4, 0}, {5, 0}, {4, 0})}},
        {L"a\xD83D\xDE00"
         L"b\n",
         'd',
         0,
         1,
         0,
         L"ab\n",
         nullptr,
         {Start({1, 0}, {2, 0}), Changed({1, 0}, {2, 0}, {1, 0})}},
        {L"ab\ncd\n",
         'd',
         0,
         2,
         0,
         L"abcd\n",
         nullptr,
         {Start({2, 0}, {0, 1}), Changed({2, 0}, {0, 1}, {2, 0})}},
        {L"ab\ncd\n",
         'd',
         0,
         5,
         0,
         L"ab   cd\n",
         nullptr,
         {Start({5, 0}, {0, 1}), Changed({5, 0}, {0, 1}, {5, 0})}},
        {L"ab\ncd\n", 'd', 0, 2, 1, L"ab\ncd\n", nullptr, {}},
        {L"ab\ncd\n", 'd', 0, 9, 1, L"ab\ncd\n", nullptr, {}},
        {L"ab\ncd\n", 'd', 0, 0, 2, L"ab\ncd\n", nullptr, {}},
        {L"ab\n", 'd', 0, -1, 0, nullptr, "Invalid arguments", {}},
    };
    // Overwriting with a space at the line's end drops that character, yet both events still come.
    // Overwriting at column 4 of ab pads it to ab, two spaces, q. Removing at column 5 of ab pads
    // and joins the next line, giving ab, three spaces, cd. Removing past the last line's end, or
    // on the end line, changes nothing.
    for (const SCharCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::unique_ptr<CText> t = Make(c.before);
        CRecordingHandler h;
        h.text = t.get();
        t->SetEventHandler(&h);
        try {
            if (c.op == 'i')
                t->InsertChar(c.cp, c.ip, c.line);
            else if (c.op == 'r')
                t->ReplaceChar(c.cp, c.ip, c.line);
            else
                t->RemoveChar(c.ip, c.line);
            // Reaching here means nothing was thrown, which only cases with an expected result
            // allow.
            EXPECT_TRUE(c.after) << "no exception";
        } catch (const fw::Exception& e) {
            // An exception in a case that expects success is compared against an empty message, so
            // the case fails.
            EXPECT_EQ(e.Message(), c.error ? c.error : "");
        }
        EXPECT_EQ(Describe(h.events), Describe(c.events));
        EXPECT_TRUE(ReadAll(*t) == (c.after ? c.after : c.before));
    }
}

// SplitLine and JoinLine take a column and a line. JoinLine is refused on the end line, while
// SplitLine at column 0 of the end line adds an empty last line.
TEST(CTextChars, SplitAndJoin) {
    std::unique_ptr<CText> t = Make(L"abcd\n");
    t->SplitLine(2, 0);
    EXPECT_TRUE(Buffer(*t) == L"ab\ncd\n");
    t->JoinLine(2, 0);
    EXPECT_TRUE(Buffer(*t) == L"abcd\n");
    EXPECT_FW_THROW(t->JoinLine(0, 1), "Invalid arguments");
    EXPECT_FW_THROW(t->JoinLine(0, INT_MAX), "Invalid arguments");
    t->SplitLine(0, 1); // on the end line: a new last line
    EXPECT_TRUE(Buffer(*t) == L"abcd\n\n");
}

// --- Whole lines ------------------------------------------------------------------------

TEST(CTextLines, ReplaceLinesTable) {
    struct {
        int line, count;
        std::vector<std::wstring> lines;
        const wchar_t* after;
        const char* error;
        L first, last, newEnd;
    } cases[] = {
        {3, -2, {L"X"}, L"a\nX\nd\n", nullptr, {0, 1}, {0, 3}, {0, 2}},
        {1, 2, {}, L"a\nd\n", nullptr, {0, 1}, {0, 3}, {0, 1}},
        {0, 0, {L"x  ", L"\ty"}, L"x\n\ty\na\nb\nc\nd\n", nullptr, {0, 0}, {0, 0}, {0, 2}},
        {4, 0, {L"e"}, L"a\nb\nc\nd\ne\n", nullptr, {0, 4}, {0, 4}, {0, 5}},
        {0, 4, {}, L"", nullptr, {0, 0}, {0, 4}, {0, 0}},
        {4, -4, {L"\xD83D\xDE00"}, L"\xD83D\xDE00\n", nullptr, {0, 0}, {0, 4}, {0, 1}},
        {1, 1, {L"a\nb"}, nullptr, "CText::ReplaceLines() - Invalid text"},
        {1, 1, {L"a\xDC00"}, nullptr, "CText::ReplaceLines() - Invalid text"},
        {1, 1, {L"a\xD800"}, nullptr, "CText::ReplaceLines() - Invalid text"},
        {1, 1, {L"\xD800 "}, nullptr, "CText::ReplaceLines() - Invalid text"},
        {-1, 1, {}, nullptr, "CText::ReplaceLines() - Invalid line index"},
        {5, 0, {L"x"}, nullptr, "CText::ReplaceLines() - Invalid line index"},
        {2, 3, {}, nullptr, "CText::ReplaceLines() - Invalid line index"},
        {1, -2, {}, nullptr, "CText::ReplaceLines() - Invalid line index"},
        {0, INT_MAX, {}, nullptr, "CText::ReplaceLines() - Invalid line index"},
        {0, INT_MIN, {}, nullptr, "CText::ReplaceLines() - Invalid line index"},
        {1, INT_MAX, {}, nullptr, "Invalid arguments"},
        {-1, INT_MIN, {}, nullptr, "Invalid arguments"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::unique_ptr<CText> t = Make(L"a\nb\nc\nd\n");
        CRecordingHandler h;
        h.text = t.get();
        t->SetEventHandler(&h);
        std::vector<tlib::TString> ts;
        for (const std::wstring& l : c.lines)
            ts.push_back(T(l));
        int n = static_cast<int>(ts.size());
        if (!c.after) {
            EXPECT_FW_THROW(t->ReplaceLines(c.line, c.count, ts.data(), n), c.error);
            EXPECT_TRUE(h.events.empty());
            EXPECT_TRUE(Buffer(*t) == L"a\nb\nc\nd\n");
            continue;
        }
        t->ReplaceLines(c.line, c.count, ts.data(), n);
        EXPECT_TRUE(Buffer(*t) == c.after);
        std::vector<SEvent> expected = {Start(c.first, c.last), Changed(c.first, c.last, c.newEnd)};
        EXPECT_EQ(Describe(h.events), Describe(expected));
    }
}

// A negative count of new lines, or a null array with lines, is refused. RemoveLines with 1 and
// INT_MAX overflows an int. RemoveLines(0, -1) fails the line-index check under ReplaceLines'
// message. Zero lines replaced by none raises no events.
TEST(CTextLines, CheckedCounts) {
    std::unique_ptr<CText> t = Make(L"a\nb\n");
    tlib::TString x = T(L"x");
    EXPECT_FW_THROW(t->ReplaceLines(0, 1, &x, -1), "Invalid arguments");
    EXPECT_FW_THROW(t->ReplaceLines(0, 1, nullptr, 2), "Invalid arguments");
    EXPECT_FW_THROW(t->InsertLines(0, nullptr, 1), "Invalid arguments");
    EXPECT_FW_THROW(t->RemoveLines(1, INT_MAX), "Invalid arguments");
    EXPECT_FW_THROW(t->RemoveLines(0, -1), "CText::ReplaceLines() - Invalid line index");
    CRecordingHandler h;
    t->SetEventHandler(&h);
    t->ReplaceLines(1, 0, nullptr, 0); // nothing at all
    EXPECT_TRUE(h.events.empty());
    EXPECT_TRUE(Buffer(*t) == L"a\nb\n");
}

// New lines long enough for the block-wise checks: a fault far into a line,
// or just before its trailing spaces, is found; pairs anywhere count once.
TEST(CTextLines, LongNewLinesAreCheckedToTheirEnd) {
    // Traced: x70, a pair, x70 and three spaces stores 141 characters, with the spaces dropped. A
    // pair, x70, then two pairs stores 73 characters.
    const std::wstring x70(70, L'x');
    const std::wstring pair = L"\xD83D\xDE00";
    struct {
        std::wstring line;
        int length; // characters stored; -1: "CText::ReplaceLines() - Invalid text"
    } cases[] = {
        {x70 + L"\n" + x70, -1},
        {x70 + x70 + L"\n", -1},
        {x70 + L"\xDC00" + L"y", -1},
        {x70 + x70 + L"\xD800", -1},
        {x70 + x70 + L"\xD800" + L"    ", -1},
        {L"\xDC00" + x70, -1},
        {x70 + pair + x70 + L"   ", 141},
        {pair + x70 + pair + pair, 73},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        std::unique_ptr<CText> t = Make(L"a\nb\n");
        tlib::TString lines[2] = {T(c.line), T(L"z")};
        if (c.length < 0) {
            EXPECT_FW_THROW(t->ReplaceLines(1, 1, lines, 2),
                            "CText::ReplaceLines() - Invalid text");
            EXPECT_TRUE(Buffer(*t) == L"a\nb\n");
            continue;
        }
        t->ReplaceLines(1, 1, lines, 2);
        EXPECT_EQ(t->GetLineTextLength(1), c.length);
        // GetIndex and GetTextLength count characters: 2 for a and its newline, then the stored
        // line and its newline, then z and its newline.
        EXPECT_EQ(t->GetIndex(0, 2), 2 + c.length + 1);
        EXPECT_EQ(t->GetTextLength(), 2 + c.length + 1 + 2);
        std::wstring stored = c.line;
        while (stored.back() == L' ')
            stored.pop_back();
        EXPECT_TRUE(Buffer(*t) == L"a\n" + stored + L"\nz\n");
    }
}

// The edited line before, inside and after the replaced block.
TEST(CTextLines, EditedLineAroundTheBlock) {
    struct {
        int edited;
        int expectEdited; // afterwards
        const wchar_t* after;
    } cases[] = {
        {0, 0, L"Qa\nX\nY\nZ\nd\n"},
        {1, -1, L"a\nX\nY\nZ\nd\n"},
        {2, -1, L"a\nX\nY\nZ\nd\n"},
        {3, 4, L"a\nX\nY\nZ\nQd\n"},
    };
    for (auto& c : cases) {
        std::unique_ptr<CText> t = Make(L"a\nb\nc\nd\n");
        t->InsertChar(L'Q', 0, c.edited);
        tlib::TString lines[3] = {T(L"X"), T(L"Y"), T(L"Z")};
        t->ReplaceLines(1, 2, lines, 3);
        EXPECT_EQ(CTextTestAccess(*t).EditedLine(), c.expectEdited) << c.edited;
        EXPECT_TRUE(ReadAll(*t) == c.after) << c.edited;
        EXPECT_TRUE(Buffer(*t) == c.after) << c.edited;
        // Typing goes on in the renumbered line.
        if (c.expectEdited >= 0) {
            // Typing must go on at the edited line's new index.
            t->InsertChar(L'!', 0, c.expectEdited);
            EXPECT_EQ(t->GetLineText(c.expectEdited)[0], L'!');
        }
    }
}

} // namespace
} // namespace Test
} // namespace Inkwell
