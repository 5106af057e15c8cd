// The editing commands: typing, new lines, deleting, indenting, the
// clipboard and the programmatic replacements.
#include "EngineTestSupport.h"

#include "editor-control/text/CUndoDiff.h"
#include "editor-control/text/CUndoManager.h"
#include "framework/Exception.h"

#include <functional>
#include <string>

namespace InkwellTest {
namespace {

// One row of a table-driven command test: the starting text and cursor, the command to run, and
// the text and cursor expected afterwards. Positions are the (x, y) pairs given to Engine::At and
// compared with Engine::Cursor; within a line each character, a tab included, counts one, so {2,
// 1} on "\t\tcd" sits after both tabs, and past the line's end x keeps counting columns.
struct SCommandCase {
    const char* name;
    const wchar_t* text;
    CTextLocation cursor;
    // A std::function, so a case can first set up state such as overwrite mode, a selection or a
    // cursor cell inside a tab, and then run the command.
    std::function<void(Inkwell::CTextEditor&)> command;
    const wchar_t* expected;
    CTextLocation cursorAfter;
};

// Each case gets a fresh Engine, so no text, cursor, mode or undo history carries over from one
// case to the next; SCOPED_TRACE tags every failure with the case name.
void RunCases(const std::vector<SCommandCase>& cases) {
    for (const SCommandCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(c.text);
        e.At(c.cursor.x, c.cursor.y);
        c.command(e.ed());
        EXPECT_EQ(c.expected, e.Text());
        EXPECT_EQ(c.cursorAfter, e.Cursor());
        // Every command is undone whole.
        while (e.ed().GetCanUndo())
            e.ed().Undo();
        // Undoing until nothing is left must give back the starting text exactly, which checks
        // that every edit the command made went through the undo history; a case whose text never
        // changes passes here trivially.
        EXPECT_EQ(c.text, e.Text());
    }
}

using Ed = Inkwell::CTextEditor;

TEST_F(EngineTest, TypingCases) {
    RunCases({
        {"letter in virtual space pads",
         L"ab\n",
         {6, 0},
         [](Ed& e) { e.TypeChar(L'x'); },
         L"ab    x\n",
         {7, 0}},
        {"space in virtual space only moves",
         L"ab\n",
         {6, 0},
         [](Ed& e) { e.TypeChar(L' '); },
         L"ab\n",
         {7, 0}},
        {"letter on the end line appends",
         L"ab\n",
         {2, 1},
         [](Ed& e) { e.TypeChar(L'x'); },
         L"ab\n  x\n",
         {3, 1}},
        {"overwrite",
         L"abc\n",
         {1, 0},
         [](Ed& e) {
             // Overwrite mode makes the typed X replace the b at x 1 instead of pushing it right.
             e.SetOverwrite(true);
             e.TypeChar(L'X');
         },
         L"aXc\n",
         {2, 0}},
        {"inside a tab types after it",
         L"a\tb\n",
         {0, 0},
         [](Ed& e) {
             // SetCursor takes a cell, and cell 2 lies inside the tab spanning cells 1..3 of
             // "a\tb"; the letter goes after the tab, so the cursor ends at x 3, past a, the tab
             // and x.
             e.SetCursor(2, 0);
             e.TypeChar(L'x');
         },
         L"a\txb\n",
         {3, 0}},
        {"over a selection",
         L"abcdef\n",
         {0, 0},
         [](Ed& e) {
             // The second call extends the selection to x 4, covering "bcd", which the typed Z
             // replaces; the cursor lands right after Z.
             e.MoveCursorToIP(1, 0, false);
             e.MoveCursorToIP(4, 0, true);
             e.TypeChar(L'Z');
         },
         L"aZef\n",
         {2, 0}},
    });
}

TEST_F(EngineTest, NewLineCases) {
    // NewLine at the end of the last line stores nothing and only moves the cursor to the end
    // line. Inside the leading tabs the whole line moves down; after tabs and text the new line
    // repeats the two tabs. OpenLine(false) in mid-line carries the rest, "b", to the next line
    // after its tab instead of adding a line; in the indentation it adds a tab-only line above; on
    // a line of only tabs it adds an empty line below and the cursor stays.
    RunCases({
        {"end of the last line without indentation",
         L"abc\n",
         {3, 0},
         [](Ed& e) { e.NewLine(); },
         L"abc\n",
         {0, 1}},
        {"inside the leading tabs moves the line down",
         L"\t\tabc\n",
         {1, 0},
         [](Ed& e) { e.NewLine(); },
         L"\n\t\tabc\n",
         {1, 1}},
        {"after tabs and text keeps the indentation",
         L"\t\tabc\n",
         {4, 0},
         [](Ed& e) { e.NewLine(); },
         L"\t\tab\n\t\tc\n",
         {2, 1}},
        {"on the end line appends", L"ab\n", {3, 1}, [](Ed& e) { e.NewLine(); }, L"ab\n\n", {0, 2}},
        {"break line", L"abc\nd\n", {1, 0}, [](Ed& e) { e.BreakLine(); }, L"a\nbc\nd\n", {0, 1}},
        {"break on the end line beyond column 0",
         L"ab\n",
         {4, 1},
         [](Ed& e) { e.BreakLine(); },
         L"ab\n\n",
         {0, 2}},
        {"break at the end of the last line",
         L"ab\n",
         {2, 0},
         [](Ed& e) { e.BreakLine(); },
         L"ab\n",
         {0, 1}},
        {"open line after the indentation moves the rest down",
         L"\tab\n\tc\n",
         {2, 0},
         [](Ed& e) { e.OpenLine(false); },
         L"\ta\n\tbc\n",
         {2, 1}},
        {"open line in the indentation inserts above",
         L"\tab\n",
         {0, 0},
         [](Ed& e) { e.OpenLine(false); },
         L"\t\n\tab\n",
         {1, 0}},
        {"open line on an indentation-only line inserts below",
         L"\t\t\nx\n",
         {2, 0},
         [](Ed& e) { e.OpenLine(false); },
         L"\t\t\n\nx\n",
         {2, 0}},
    });
}

TEST_F(EngineTest, DeleteCases) {
    // Joining by Delete drops the next line's leading tabs and the Ctrl form keeps them; from
    // virtual space the join pads with spaces up to the cursor column, giving "ab  cd". Backspace
    // right after a line's tabs also joins without them and puts the cursor at the join, {2, 0}.
    // DeleteLines keeps x and moves up when the last line goes. JoinPrevLine carries only the text
    // before the cursor, minus indentation, onto the previous line.
    RunCases({
        {"delete joins and drops the tabs",
         L"ab\n\t\tcd\n",
         {2, 0},
         [](Ed& e) { e.DeleteChar(false); },
         L"abcd\n",
         {2, 0}},
        {"ctrl+delete keeps them",
         L"ab\n\t\tcd\n",
         {2, 0},
         [](Ed& e) { e.DeleteChar(true); },
         L"ab\t\tcd\n",
         {2, 0}},
        {"delete in virtual space joins at the column",
         L"ab\ncd\n",
         {4, 0},
         [](Ed& e) { e.DeleteChar(false); },
         L"ab  cd\n",
         {4, 0}},
        {"delete on an empty line deletes it",
         L"a\n\nb\n",
         {0, 1},
         [](Ed& e) { e.DeleteChar(false); },
         L"a\nb\n",
         {0, 1}},
        {"backspace in the indentation joins without tabs",
         L"ab\n\t\tcd\n",
         {2, 1},
         [](Ed& e) { e.Backspace(false); },
         L"abcd\n",
         {2, 0}},
        {"backspace removes an empty previous line",
         L"ab\n\n\tcd\n",
         {0, 2},
         [](Ed& e) { e.Backspace(false); },
         L"ab\n\tcd\n",
         {0, 1}},
        {"ctrl+backspace at the line start keeps the tabs",
         L"ab\n\tcd\n",
         {0, 1},
         [](Ed& e) { e.Backspace(true); },
         L"ab\tcd\n",
         {2, 0}},
        {"backspace in virtual space only moves",
         L"ab\n",
         {5, 0},
         [](Ed& e) { e.Backspace(false); },
         L"ab\n",
         {4, 0}},
        {"backspace after a tab",
         L"a\tb\n",
         {2, 0},
         [](Ed& e) { e.Backspace(false); },
         L"ab\n",
         {1, 0}},
        {"delete lines", L"a\nb\nc\n", {0, 1}, [](Ed& e) { e.DeleteLines(); }, L"a\nc\n", {0, 1}},
        {"delete the last line goes up",
         L"a\nbb\n",
         {1, 1},
         [](Ed& e) { e.DeleteLines(); },
         L"a\n",
         {1, 0}},
        {"join previous line",
         L"ab\n\tcd\n",
         {3, 1},
         [](Ed& e) { e.JoinPrevLine(false); },
         L"abcd\n",
         {2, 0}},
        {"join previous moves the text before the cursor",
         L"ab\n\tcd\n",
         {2, 1},
         [](Ed& e) { e.JoinPrevLine(false); },
         L"abc\n\td\n",
         {2, 0}},
    });
}

// With "ab" selected, Backspace changes neither the text nor the selection, while DeleteChar
// throws; the last check shows the throw still leaves no operation open.
TEST_F(EngineTest, BackspaceAndDeleteWithASelection) {
    Engine e(L"abc\n");
    e.Select(0, 0, 2, 0);
    e.ed().Backspace(false);
    EXPECT_EQ(L"abc\n", e.Text());
    EXPECT_TRUE(e.ed().IsSelectionNonEmpty());
    try {
        e.ed().DeleteChar(false);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("Invalid selection", ex.Message());
    }
    EXPECT_FALSE(e.ed().IsOperationOpen());
}

TEST_F(EngineTest, IndentAndUnindentLines) {
    // IndentLine adds one leading tab and shifts a cursor in the text by one, or puts a cursor
    // that stood in the indentation right after the new indentation; UnindentLine does the
    // reverse, and on a line without tabs changes nothing and keeps the cursor.
    RunCases({
        {"indent a line", L"\tab\n", {2, 0}, [](Ed& e) { e.IndentLine(); }, L"\t\tab\n", {3, 0}},
        {"indent from the indentation",
         L"\tab\n",
         {0, 0},
         [](Ed& e) { e.IndentLine(); },
         L"\t\tab\n",
         {2, 0}},
        {"unindent", L"\t\tab\n", {3, 0}, [](Ed& e) { e.UnindentLine(); }, L"\tab\n", {2, 0}},
        {"unindent from the indentation",
         L"\t\tab\n",
         {0, 0},
         [](Ed& e) { e.UnindentLine(); },
         L"\tab\n",
         {1, 0}},
        {"unindent without indentation",
         L"ab\n",
         {1, 0},
         [](Ed& e) { e.UnindentLine(); },
         L"ab\n",
         {1, 0}},
    });
}

TEST_F(EngineTest, IndentSelectionIsOneChangeOfTheBlock) {
    Engine e(L"a\n\n\tb\nc\nd\n");
    e.Select(0, 0, 0, 3);
    e.ed().IndentSelection();
    EXPECT_EQ(L"\ta\n\n\t\tb\nc\nd\n", e.Text());
    EXPECT_EQ(CTextLocation(0, 0), e.ed().GetSelStartLocation());
    EXPECT_EQ(CTextLocation(0, 3), e.ed().GetSelEndLocation());
    EXPECT_EQ(CTextLocation(0, 3), e.Cursor());
    // Undo on the undo manager returns the diff it reverted; a single text diff shows the whole
    // block changed as one range. Redo restores the indented text before the unindent runs.
    const Inkwell::CUndoDiff* r = e.ed().GetUndoManager()->Undo();
    EXPECT_EQ(1u, r->GetTextDiffs().size());
    e.ed().GetUndoManager()->Redo();
    e.ed().UnindentSelection();
    EXPECT_EQ(L"a\n\n\tb\nc\nd\n", e.Text());
    // The first Undo reverts the unindent and the second the indent, so two steps lead back to the
    // original text.
    e.ed().Undo();
    e.ed().Undo();
    EXPECT_EQ(L"a\n\n\tb\nc\nd\n", e.Text());
    EXPECT_EQ(2, e.ed().GetSelState());
}

// The text with a tab put before every line of first..last that is not
// empty (lines end with newlines).
std::wstring IndentedModel(const std::wstring& text, int first, int last) {
    std::wstring out;
    int y = 0;
    bool lineStart = true;
    for (wchar_t c : text) {
        // The tab goes only before the first unit of a line that is not empty and lies in
        // first..last.
        if (lineStart && c != L'\n' && y >= first && y <= last)
            out += L'\t';
        out += c;
        lineStart = c == L'\n';
        // y grows after the newline is copied, so the next line's first unit is tested with the
        // new line number.
        y += c == L'\n';
    }
    return out;
}

// The text's line index and character counts are those of a text built
// afresh from the same units.
void ExpectIndexAsBuilt(Inkwell::CText& t, const std::wstring& s, const std::string& where) {
    // A reference CText built from the same units; the line count is asserted first so the
    // per-line loop below only uses valid line numbers.
    Inkwell::CText fresh(nullptr, s.data(), static_cast<int>(s.size()), nullptr);
    ASSERT_EQ(fresh.GetLineCount(), t.GetLineCount()) << where;
    EXPECT_EQ(fresh.GetTextLength(), t.GetTextLength()) << where;
    EXPECT_EQ(fresh.GetTextSize(), t.GetTextSize()) << where;
    // y runs up to GetLineCount itself, so the index of the end line past the last line is
    // compared as well.
    for (int y = 0; y <= t.GetLineCount(); ++y) {
        EXPECT_EQ(fresh.GetIndex(0, y), t.GetIndex(0, y)) << where << ", line " << y;
        EXPECT_EQ(fresh.GetLineTextLength(y), t.GetLineTextLength(y)) << where << ", line " << y;
    }
    // i reaches GetTextLength, one past the last unit, so the mapping at the very end is checked
    // too.
    for (int i = 0; i <= fresh.GetTextLength(); ++i)
        EXPECT_EQ(fresh.UnitFromIndex(i), t.UnitFromIndex(i)) << where << ", index " << i;
}

// Tab and Shift+Tab on blocks with surrogate pairs before, inside and after
// them, empty lines, and a line edited just before (not yet written back):
// the text is as expected and its index as if built afresh, after each
// command, its Undo and its Redo.
TEST_F(EngineTest, IndentSelectionKeepsTheTextIndexExact) {
    // The pair is two UTF-16 units forming one character; the cases put it before, inside and
    // after the selected block, where a unit count that drifted from a character count would show.
    const std::wstring pair = L"\xD83D\xDE00";
    const struct {
        std::wstring text;
        int first, last;
        int editLine; // a pair typed at the start of this line first (-1: none)
    } cases[] = {
        {L"a" + pair + L"b\n\n" + pair + L"\n\tc\n", 0, 3, -1},
        {pair + L"x\ny" + pair + L"\n\nz\n" + pair + L"\n", 1, 3, -1},
        {pair + L"x\ny" + pair + L"\n\nz\n" + pair + L"\n", 1, 3, 2},
        {pair + L"x\ny\n" + pair + pair + L"\n", 1, 2, 0},
        {L"\n\n\n", 0, 2, 1},
        {L"one\ntwo\n", 1, 1, -1},
    };
    for (const auto& c : cases) {
        const std::string where = "lines " + std::to_string(c.first) + ".." +
                                  std::to_string(c.last) + " edit " + std::to_string(c.editLine);
        Engine e(c.text);
        std::wstring before = c.text;
        // The edit runs as its own operation before anything is selected, and before is read back
        // afterwards, so the model starts from the edited text.
        if (c.editLine >= 0) {
            e.Op([&] { e.text().InsertChar(0x1F600, 0, c.editLine); });
            before = e.Text();
        }
        // Selecting from column 0 of first to column 0 of last + 1 covers exactly lines
        // first..last, the lines IndentedModel indents.
        e.Select(0, c.first, 0, c.last + 1);
        e.ed().IndentSelection();
        const std::wstring after = IndentedModel(before, c.first, c.last);
        EXPECT_EQ(after, e.Text()) << where;
        // The index is compared after the command, its Undo and its Redo, since each path rewrites
        // the text separately.
        ExpectIndexAsBuilt(e.text(), after, where + ", Tab");
        e.ed().Undo();
        EXPECT_EQ(before, e.Text()) << where;
        ExpectIndexAsBuilt(e.text(), before, where + ", its Undo");
        e.ed().Redo();
        ExpectIndexAsBuilt(e.text(), after, where + ", its Redo");

        // The selection is set again so Shift+Tab acts on the same lines whatever Redo left
        // selected.
        e.Select(0, c.first, 0, c.last + 1);
        e.ed().UnindentSelection();
        EXPECT_EQ(before, e.Text()) << where;
        ExpectIndexAsBuilt(e.text(), before, where + ", Shift+Tab");
        // Undoing the unindent must rebuild the indented text's index exactly.
        e.ed().Undo();
        ExpectIndexAsBuilt(e.text(), after, where + ", its Undo");
    }
}

// Because line " b" starts with a space, UnindentSelection refuses the whole block: "\ta" keeps
// its tab too and nothing is recorded for undo.
TEST_F(EngineTest, UnindentSelectionWithALineStartingWithASpaceDoesNothing) {
    Engine e(L"\ta\n b\n");
    e.Select(0, 0, 0, 2);
    e.ed().UnindentSelection();
    EXPECT_EQ(L"\ta\n b\n", e.Text());
    EXPECT_FALSE(e.ed().GetCanUndo());
    // A fresh engine has a cursor but no selection, so IndentSelection has no block to work on and
    // throws.
    Engine n(L"a\n");
    try {
        n.ed().IndentSelection();
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("No text selected", ex.Message());
    }
}

TEST_F(EngineTest, IsolateSelectionBreaksAroundIt) {
    Engine e(L"\tab cd ef\n");
    e.Select(4, 0, 6, 0);
    e.ed().IsolateSelection(false);
    // The space before the break is not stored: no line ends with spaces.
    EXPECT_EQ(L"\tab\n\tcd\n\t ef\n", e.Text());
    EXPECT_EQ(CTextLocation(0, 1), e.ed().GetSelStartLocation());
    EXPECT_EQ(CTextLocation(0, 2), e.ed().GetSelEndLocation());
    EXPECT_EQ(CTextLocation(0, 2), e.Cursor());
}

TEST_F(EngineTest, ProgrammaticReplaceAtTheEndOfTheText) {
    struct {
        const char* name;
        CTextLocation a, b;
        const wchar_t* with;
        const wchar_t* expected;
    } cases[] = {
        {"last line and final newline by a letter", {0, 1}, {0, 2}, L"x", L"ab\nx\n"},
        {"from inside a line takes the final newline", {1, 0}, {0, 2}, L"X", L"aX\n"},
        {"text on the end line becomes a last line", {3, 2}, {3, 2}, L"z", L"ab\ncd\n   z\n"},
        {"removal from inside keeps the final newline", {1, 0}, {0, 2}, L"", L"a\n"},
        {"removal from beyond the last line's end", {5, 1}, {0, 2}, L"", L"ab\ncd\n"},
        {"removal of whole lines to the end", {0, 1}, {0, 2}, L"", L"ab\n"},
        {"nothing on the end line", {2, 2}, {4, 2}, L"", L"ab\ncd\n"},
        {"text with its own newline", {0, 2}, {0, 2}, L"e\n", L"ab\ncd\ne\n"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(L"ab\ncd\n");
        e.Op([&] { e.ed().Replace(c.a, c.b, T(c.with)); });
        EXPECT_EQ(c.expected, e.Text());
        e.ed().Undo();
        EXPECT_EQ(L"ab\ncd\n", e.Text());
        e.ed().Redo();
        EXPECT_EQ(c.expected, e.Text());
    }
}

// Remove with two indices takes both bounds inclusive in either order: Remove(5, 3) drops indices
// 3 through 5, "345", leaving "0126789". RemoveLength(3, -2) counts backwards from 3, dropping
// "12".
TEST_F(EngineTest, ProgrammaticEditsByIndex) {
    Engine e(L"0123456789\n");
    e.Op([&] { e.ed().Remove(5, 3); });
    EXPECT_EQ(L"0126789\n", e.Text());
    e.Op([&] { e.ed().RemoveLength(3, -2); });
    EXPECT_EQ(L"06789\n", e.Text());
    // Length 2 from index 1 of "06789" replaces "67" with "ab".
    e.Op([&] { e.ed().ReplaceLength(1, 2, T(L"ab")); });
    EXPECT_EQ(L"0ab89\n", e.Text());
    // Replace(4, 1) again includes both bounds, indices 1..4, so "ab89" becomes "-".
    e.Op([&] { e.ed().Replace(4, 1, T(L"-")); });
    EXPECT_EQ(L"0-\n", e.Text());
    // Index 2 of "0-\n" is just before the final newline.
    e.Op([&] { e.ed().Insert(2, T(L"+")); });
    EXPECT_EQ(L"0-+\n", e.Text());
    // Location (1, 0) is index 1, so one unit removes "-".
    e.Op([&] { e.ed().RemoveLength(CTextLocation(1, 0), 1); });
    EXPECT_EQ(L"0+\n", e.Text());
    // Three units from the start reach the final newline, yet the result still ends with one:
    // "w\n".
    e.Op([&] { e.ed().ReplaceLength(CTextLocation(0, 0), 3, T(L"w")); });
    EXPECT_EQ(L"w\n", e.Text());
    // Each call here, made on "w\n", must throw "Invalid arguments".
    const std::function<void()> bad[] = {
        [&] { e.ed().Remove(0, 5); },
        [&] { e.ed().Replace(0, 2, T(L"")); },
        [&] { e.ed().RemoveLength(1, 5); },
        [&] { e.ed().RemoveLength(0, -1); },
        [&] { e.ed().RemoveLength(CTextLocation(0, 0), -1); },
        [&] { e.ed().ReplaceLength(CTextLocation(0, 0), -1, T(L"")); },
        [&] { e.ed().RemoveLength(3, 0); },
        [&] { e.ed().Replace(CTextLocation(0, 5), CTextLocation(0, 0), T(L"")); },
    };
    // ADD_FAILURE rather than FAIL, so one call that does not throw still lets the remaining calls
    // be tried.
    for (auto& f : bad) {
        try {
            e.Op(f);
            ADD_FAILURE() << "no exception";
        } catch (const fw::Exception& ex) {
            EXPECT_EQ("Invalid arguments", ex.Message());
        }
    }
    // None of the rejected calls may have changed the text.
    EXPECT_EQ(L"w\n", e.Text());
}

TEST_F(EngineTest, BlockedMatrix) {
    struct {
        const char* name;
        std::function<void(Engine&)> command;
        bool acts;
    } cases[] = {
        {"TypeChar", [](Engine& e) { e.ed().TypeChar(L'x'); }, false},
        {"NewLine", [](Engine& e) { e.ed().NewLine(); }, false},
        {"BreakLine", [](Engine& e) { e.ed().BreakLine(); }, false},
        {"OpenLine", [](Engine& e) { e.ed().OpenLine(false); }, false},
        {"IsolateSelection", [](Engine& e) { e.ed().IsolateSelection(false); }, false},
        {"RemoveSelectedText", [](Engine& e) { e.ed().RemoveSelectedText(); }, false},
        // The commands that do nothing over a selection, or on a line without
        // indentation, get a cursor where they would act.
        {"DeleteChar",
         [](Engine& e) {
             e.ed().SelectionClear();
             e.ed().DeleteChar(false);
         },
         false},
        {"Backspace",
         [](Engine& e) {
             e.ed().SelectionClear();
             e.ed().Backspace(false);
         },
         false},
        {"DeleteLines", [](Engine& e) { e.ed().DeleteLines(); }, false},
        {"JoinPrevLine",
         [](Engine& e) {
             e.ed().SelectionClear();
             e.ed().JoinPrevLine(false);
         },
         false},
        {"IndentLine", [](Engine& e) { e.ed().IndentLine(); }, false},
        {"UnindentLine",
         [](Engine& e) {
             e.At(2, 1);
             e.ed().UnindentLine();
         },
         false},
        {"IndentSelection", [](Engine& e) { e.ed().IndentSelection(); }, false},
        {"UnindentSelection",
         [](Engine& e) {
             e.Select(0, 0, 0, 2);
             e.ed().UnindentSelection();
         },
         false},
        {"Cut", [](Engine& e) { e.ed().Cut(); }, false},
        {"Paste", [](Engine& e) { e.ed().Paste(false); }, false},
        {"Undo", [](Engine& e) { e.ed().Undo(); }, false},
        {"Write", [](Engine& e) { e.ed().Write(T(L"W"), false); }, true},
        {"CopySelection", [](Engine& e) { e.ed().CopySelection(); }, true},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(L"\tab\n\tcd\nef\n");
        // This insertion gives Undo a step to revert and makes the text four lines long.
        e.Op([&] { e.ed().Insert(CTextLocation(0, 3), T(L"gh\n")); });
        // A clipboard holding text lets Paste change the text if the block were ignored.
        e.clipboard.hasText = true;
        e.clipboard.content = L"P";
        e.Select(1, 1, 2, 2);
        std::wstring before = e.Text();
        e.ed().SetBlocked(true);
        c.command(e);
        // A command counts as acting if it changed the text or replaced the clipboard's "P"; only
        // Write and CopySelection may do so while blocked.
        bool changedText = e.Text() != before;
        bool copied = e.clipboard.content != L"P";
        EXPECT_EQ(c.acts, changedText || copied);
        // Moving the cursor works while blocked.
        int y = e.ed().GetCursorY();
        e.ed().CursorMove(3, false);
        EXPECT_EQ(y + 1, e.ed().GetCursorY());
    }
}

TEST_F(EngineTest, CopyAndPasteConvertNewlines) {
    // Copying "b\nc" puts "b\r\nc" plus a terminating NUL on the clipboard, and the clipboard is
    // closed exactly once.
    Engine e(L"ab\ncd\n");
    e.Select(1, 0, 1, 1);
    e.ed().CopySelection();
    EXPECT_EQ(std::wstring(L"b\r\nc\0", 5), e.clipboard.content);
    EXPECT_EQ(1, e.clipboard.closes);

    Engine p(L"");
    p.clipboard.hasText = true;
    // Pasting turns "\r\n" into "\n" but keeps a lone "\r" as a character; the stored text gains
    // its final newline and the cursor ends after "b\rc", at {3, 1}.
    p.clipboard.content = L"a\r\nb\rc";
    p.ed().Paste(false);
    EXPECT_EQ(L"a\nb\rc\n", p.Text());
    EXPECT_EQ(CTextLocation(3, 1), p.Cursor());
    EXPECT_EQ(1, p.clipboard.closes);

    // Paste with select selects what came in; Cut puts it back.
    Engine q(L"xy\n");
    q.At(1, 0);
    q.clipboard.hasText = true;
    q.clipboard.content = L"12\n3";
    // Paste(true) at x 1 selects from the insertion point to the end of the pasted text, {1, 0} to
    // {1, 1}; Cut of that selection restores "xy" and sends the text back with "\r\n" and a NUL.
    q.ed().Paste(true);
    EXPECT_EQ(L"x12\n3y\n", q.Text());
    EXPECT_EQ(CTextLocation(1, 0), q.ed().GetSelStartLocation());
    EXPECT_EQ(CTextLocation(1, 1), q.ed().GetSelEndLocation());
    q.ed().Cut();
    EXPECT_EQ(L"xy\n", q.Text());
    EXPECT_EQ(std::wstring(L"12\r\n3\0", 6), q.clipboard.content);
}

TEST_F(EngineTest, ClipboardFailures) {
    // The text holds a NUL at index 2, inside the selection 0..4.
    Engine e(std::wstring(L"ab\0c\n", 5));
    e.Select(0, 0, 4, 0);
    // When the clipboard cannot be opened nothing is stored and it is never closed, so closes
    // stays 0.
    e.control.clipboardFails = true;
    e.ed().CopySelection();
    EXPECT_FALSE(e.clipboard.hasText);
    EXPECT_EQ(0, e.clipboard.closes);
    e.control.clipboardFails = false;
    // Out of memory, CopySelection returns false and reports once; closesAtLastReport of 1 shows
    // the clipboard was closed before the report.
    e.clipboard.outOfMemory = true;
    EXPECT_FALSE(e.ed().CopySelection());
    EXPECT_EQ(1, e.clipboard.memoryReports);
    EXPECT_EQ(1, e.clipboard.closes);
    EXPECT_EQ(1, e.clipboard.closesAtLastReport);
    e.clipboard.outOfMemory = false;
    // The NUL in the text reaches the clipboard as "?", so the terminating NUL is the only one.
    e.ed().CopySelection();
    EXPECT_EQ(std::wstring(L"ab?c\0", 5), e.clipboard.content);

    // Broken surrogates from another program arrive as U+FFFD.
    Engine p(L"");
    p.clipboard.hasText = true;
    // A lone low surrogate and then a lone high surrogate at the very end.
    p.clipboard.content = std::wstring(L"a\xDC00"
                                       L"b\xD800",
                                       4);
    p.ed().Paste(false);
    EXPECT_EQ(L"a\xFFFD"
              L"b\xFFFD\n",
              p.Text());

    // A bar mode: Paste does nothing, Write refuses.
    Engine m(L"");
    m.clipboard.hasText = true;
    m.clipboard.content = L"x";
    // In search mode Paste does nothing silently, while Write throws and leaves no operation open.
    m.control.mode = Inkwell::INKEditMode_Search;
    m.ed().Paste(false);
    EXPECT_EQ(L"", m.Text());
    try {
        m.ed().Write(T(L"x"), false);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("Invalid operation when not in edit mode", ex.Message());
    }
    EXPECT_FALSE(m.ed().IsOperationOpen());
}

// Cut deletes only what is safe on the clipboard: when the clipboard cannot
// be opened or takes no text, text, selection and undo history stay.
TEST_F(EngineTest, CutKeepsEverythingWhenTheCopyFails) {
    const struct {
        const char* name;
        bool openFails, outOfMemory;
        int reports;
    } cases[] = {{"clipboard not opened", true, false, 0}, {"no memory", false, true, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(L"lpha beta\n");
        // Typing 'a' first gives exactly one undo step, so after the failed Cut a single Undo must
        // reach the original text and empty the history, which shows the Cut recorded nothing.
        e.ed().TypeChar('a');
        // Columns 6..10 of "alpha beta" select "beta".
        e.Select(6, 0, 10, 0);
        e.control.clipboardFails = c.openFails;
        e.clipboard.outOfMemory = c.outOfMemory;
        e.ed().Cut();
        EXPECT_EQ(L"alpha beta\n", e.Text());
        EXPECT_EQ(CTextLocation(6, 0), e.ed().GetSelStartLocation());
        EXPECT_EQ(CTextLocation(10, 0), e.ed().GetSelEndLocation());
        EXPECT_EQ(c.reports, e.clipboard.memoryReports);
        EXPECT_FALSE(e.ed().GetCanRedo());
        e.ed().Undo();
        EXPECT_EQ(L"lpha beta\n", e.Text());
        EXPECT_FALSE(e.ed().GetCanUndo());
    }
}

// With modifyBlock set, both Writes inside BeginOperation/EndOperation join one operation; each
// puts its text after the previous one, giving "12abc", and one Undo removes both.
TEST_F(EngineTest, WriteInsideAModifyBlockJoinsItsOperation) {
    Engine e(L"abc\n");
    e.control.modifyBlock = true;
    e.ed().BeginOperation(0);
    e.ed().Write(T(L"1"), false);
    e.ed().Write(T(L"2"), false);
    e.ed().EndOperation();
    e.control.modifyBlock = false;
    EXPECT_EQ(L"12abc\n", e.Text());
    e.ed().Undo();
    EXPECT_EQ(L"abc\n", e.Text());
}

} // namespace
} // namespace InkwellTest
