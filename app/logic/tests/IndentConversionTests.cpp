/*
 * Checks the per-line indent conversions against two small reference models. It then checks the
 * whole-document conversions through a recording fake editor and through the real editing control
 * on an off-screen form. Last, it checks the custom-amount command, which asks for a number and
 * keeps it in the registry options. The models count UTF-16 units, so a surrogate pair takes two
 * columns. The fake editor logs Begin, Replace and End, so the tests can require one modify block
 * and one replacement per conversion, and a closed block after any failure.
 */
#include "tests/support/CScratchRegistryKey.h"
#include "tests/support/TStringText.h"

#include "app/logic/CInkwellIndentEditor.h"
#include "app/logic/CustomConversion.h"
#include "app/logic/IndentConversion.h"

#include "base/TException.h"
#include "base/WinApi.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/Form.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace testsupport;

namespace {

// The rules as a user reads them, one unit at a time.
std::wstring ModelLeadingSpaces(const std::wstring& line, int n) {
    // Each complete run of n spaces becomes one tab, and the spaces of an unfinished run go back
    // in before the first other unit. A tab ends the leading run like any other non-space. For "
    // x" with n = 4, four spaces give a tab and counted is 2 when x is reached, so the result is a
    // tab, two spaces and x.
    std::wstring out;
    int counted = 0;
    size_t i = 0;
    for (; i < line.size(); ++i) {
        if (line[i] != L' ') {
            out.append(size_t(counted), L' ');
            out += line.substr(i);
            return out;
        }
        if (++counted == n) {
            out += L'\t';
            counted = 0;
        }
    }
    return out; // spaces only: what is left of a group is dropped
}

// Expands each tab against the units already written to out, so earlier expansions move later
// stops. With n = 0, tabs are only removed.
std::wstring ModelTabs(const std::wstring& line, int n) {
    std::wstring out;
    for (wchar_t c : line) {
        if (c != L'\t') {
            out += c;
        } else if (n > 0) {
            // Spaces up to the next multiple of n, at least one.
            size_t stop = (out.size() / size_t(n) + 1) * size_t(n);
            // Integer division rounds the current size down to its stop before adding one more
            // stop. Size 4 with n = 4 gives stop 8 and four spaces; size 6 gives stop 8 and two
            // spaces.
            out.append(stop - out.size(), L' ');
        }
    }
    return out;
}

// One table case: the input line, the amount n, and the line the conversion must return.
struct SLineRow {
    const wchar_t* in;
    int n;
    const wchar_t* out;
};

} // namespace

TEST(IndentLineTest, LeadingSpacesBecomeTabs) {
    // Rows cover empty and unindented lines, whole and partial runs, and lines of spaces only,
    // where a partial run vanishes ("   " with n = 4). They also cover a tab that ends the run, n
    // = 1 where only leading spaces count, and a surrogate pair that is not a space.
    const SLineRow rows[] = {
        {L"", 4, L""},
        {L"abc", 4, L"abc"},
        {L"      x", 4, L"\t  x"},
        {L"        x", 4, L"\t\tx"},
        {L"      ", 4, L"\t"},
        {L"   ", 4, L""},
        {L"  \t  ", 2, L"\t\t  "},
        {L"\t    x", 4, L"\t    x"},
        {L" x  y", 1, L"\tx  y"},
        {L"  x", 1, L"\t\tx"},
        {L"   x", 2, L"\t x"},
        {L"         x", 8, L"\t x"},
        {L"  a b  ", 2, L"\ta b  "},
        {L"\xD83D\xDE00  ", 2, L"\xD83D\xDE00  "},
    };
    for (const SLineRow& row : rows)
        EXPECT_EQ(W(ConvertLeadingSpacesLine(T(row.in), row.n)), row.out)
            << Narrow(row.in) << " n=" << row.n;
    // 65 spaces with n = 64, the largest accepted amount: the one extra space survives before x
    // but is dropped on a line of spaces only.
    std::wstring sixtyFive(65, L' ');
    EXPECT_EQ(W(ConvertLeadingSpacesLine(T(sixtyFive + L"x"), 64)), L"\t x");
    EXPECT_EQ(W(ConvertLeadingSpacesLine(T(sixtyFive), 64)), L"\t");
}

TEST(IndentLineTest, TabsBecomeSpacesToTheNextStop) {
    // Rows include n = 0, which removes tabs, and a tab already on a stop, after "abcd". They also
    // include surrogate pairs that use two of the n columns, so after "x" and a pair only one
    // space is left to reach 4.
    const SLineRow rows[] = {
        {L"", 4, L""},
        {L"\t", 4, L"    "},
        {L"a\tbc\t", 4, L"a   bc  "},
        {L"\t\t", 2, L"    "},
        {L"abcd\t", 4, L"abcd    "},
        {L"  \t  ", 4, L"      "},
        {L"a\tb", 1, L"a b"},
        {L"a\tb\t", 8, L"a       b       "},
        {L"\ta\tb", 0, L"ab"},
        // A surrogate pair counts two units towards the next stop.
        {L"\xD83D\xDE00\tx", 4, L"\xD83D\xDE00  x"},
        {L"x\xD83D\xDE00\t", 4, L"x\xD83D\xDE00 "},
        {L"no tabs", 4, L"no tabs"},
    };
    for (const SLineRow& row : rows)
        EXPECT_EQ(W(ConvertTabsLine(T(row.in), row.n)), row.out)
            << Narrow(row.in) << " n=" << row.n;
    EXPECT_EQ(W(ConvertTabsLine(T(L"\t"), 64)), std::wstring(64, L' '));
}

namespace {

// Builds 0 to 13 pieces; spaces are three of the eight pieces, so runs of several leading spaces
// are common.
std::wstring RandomLine(std::mt19937& random) {
    static const wchar_t* const pieces[] = {
        L" ", L" ", L" ", L"\t", L"a", L"Z", L"\xD83D\xDE00", L"\x00E9"};
    std::wstring line;
    int length = int(random() % 14);
    for (int i = 0; i < length; ++i)
        line += pieces[random() % 8];
    return line;
}

} // namespace

TEST(IndentLineTest, RandomLinesFollowTheModel) {
    const unsigned seed = 1234567;
    std::mt19937 random(seed);
    for (int i = 0; i < 20000; ++i) {
        std::wstring line = RandomLine(random);
        // Amounts stay inside the ranges the document conversions accept: 1 to 9 for leading
        // spaces and 0 to 8 for tabs.
        int spaces = 1 + int(random() % 9);
        int tabs = int(random() % 9);
        ASSERT_EQ(W(ConvertLeadingSpacesLine(T(line), spaces)), ModelLeadingSpaces(line, spaces))
            << "seed " << seed << " case " << i << " " << Narrow(line) << " n=" << spaces;
        ASSERT_EQ(W(ConvertTabsLine(T(line), tabs)), ModelTabs(line, tabs))
            << "seed " << seed << " case " << i << " " << Narrow(line) << " n=" << tabs;
    }
}

namespace {

// An editor of plain lines that records what the conversion does to it and
// can fail at a chosen step.
class CFakeEditor : public IIndentEditor {
public:
    // The document as whole lines, indexed from 0 by GetLine and ReplaceLines.
    std::vector<std::wstring> lines;
    int cursorLine = 0, cursorIndex = 0;
    // Every Begin, End and Replace in order, with Replace carrying its first line, count and new
    // count, so tests compare the exact sequence.
    std::vector<std::string> calls;
    // Index of the line whose read throws fw::Exception; -1 lets every read succeed.
    int failGetLine = -1;
    // Makes ReplaceLines throw after it logs the call, so a failed write still shows in calls.
    bool failReplace = false;
    // The expectations in BeginModify and EndModify catch nested or unmatched blocks.
    bool blockOpen = false;

    int GetNumLines() override { return int(lines.size()); }
    tlib::TString GetLine(int line) override {
        if (line == failGetLine)
            throw fw::Exception("GetLine failed");
        return T(lines.at(size_t(line)));
    }
    void ReplaceLines(int line, int count, tlib::TString* newLines, int newCount) override {
        calls.push_back("Replace " + std::to_string(line) + " " + std::to_string(count) + " " +
                        std::to_string(newCount));
        if (failReplace)
            throw tlib::TException(L"ReplaceLines failed");
        for (int i = 0; i < count; ++i)
            lines[size_t(line + i)] = W(newLines[i]);
    }
    void BeginModify() override {
        EXPECT_FALSE(blockOpen);
        blockOpen = true;
        calls.push_back("Begin");
    }
    void EndModify() override {
        EXPECT_TRUE(blockOpen);
        blockOpen = false;
        calls.push_back("End");
    }
    int GetCursorLine() override { return cursorLine; }
    int GetCursorIndex() override { return cursorIndex; }
    void SetCursor(int index, int line) override {
        cursorIndex = index;
        cursorLine = line;
    }
};

} // namespace

TEST(IndentDocumentTest, OneBlockAndOneReplacementOfEveryLine) {
    CFakeEditor editor;
    for (int i = 0; i < 600; ++i)
        editor.lines.push_back(i % 2 ? L"    x" : L"y");
    editor.cursorLine = 3;
    editor.cursorIndex = 4; // before the x
    ConvertLeadingSpaces(editor, 4);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"Begin", "Replace 0 600 600", "End"}));
    EXPECT_EQ(editor.lines[1], L"\tx");
    EXPECT_EQ(editor.lines[2], L"y");
    EXPECT_EQ(editor.cursorLine, 3);
    EXPECT_EQ(editor.cursorIndex, 1); // still before the x

    editor.calls.clear();
    // Converting back with n = 2 makes "\tx" two spaces and x, which moves the cursor from after
    // the tab to index 2.
    ConvertTabsToSpaces(editor, 2);
    EXPECT_EQ(editor.calls, (std::vector<std::string>{"Begin", "Replace 0 600 600", "End"}));
    EXPECT_EQ(editor.lines[1], L"  x");
    EXPECT_EQ(editor.cursorIndex, 2);
}

TEST(IndentDocumentTest, AmountsOutOfRangeAreRefusedBeforeTheBlock) {
    struct SRow {
        bool spaces;
        int n;
        bool accepted;
    };
    // Leading spaces accept 1 to 64 and tabs accept 0 to 64. A refused amount must throw before
    // BeginModify, leaving calls empty and the line untouched.
    const SRow rows[] = {{true, 0, false},  {true, 1, true},   {true, 64, true},
                         {true, 65, false}, {true, -1, false}, {false, -1, false},
                         {false, 0, true},  {false, 64, true}, {false, 65, false}};
    for (const SRow& row : rows) {
        CFakeEditor editor;
        editor.lines = {L"  \tx"};
        auto run = [&] {
            if (row.spaces)
                ConvertLeadingSpaces(editor, row.n);
            else
                ConvertTabsToSpaces(editor, row.n);
        };
        if (row.accepted) {
            EXPECT_NO_THROW(run()) << row.spaces << " " << row.n;
            EXPECT_EQ(editor.calls.size(), 3u);
        } else {
            EXPECT_THROW(run(), fw::Exception) << row.spaces << " " << row.n;
            EXPECT_TRUE(editor.calls.empty());
            EXPECT_EQ(editor.lines[0], L"  \tx");
        }
    }
}

TEST(IndentDocumentTest, AFailurePartwayStillClosesTheBlock) {
    CFakeEditor reading;
    reading.lines = {L"  a", L"  b", L"  c"};
    reading.failGetLine = 1;
    EXPECT_THROW(ConvertLeadingSpaces(reading, 2), fw::Exception);
    EXPECT_EQ(reading.calls, (std::vector<std::string>{"Begin", "End"}));
    EXPECT_EQ(reading.lines[0], L"  a");

    CFakeEditor writing;
    writing.lines = {L"\ta"};
    // The tlib::TException from ReplaceLines escapes unchanged, while End is still logged.
    writing.failReplace = true;
    EXPECT_THROW(ConvertTabsToSpaces(writing, 2), tlib::TException);
    EXPECT_EQ(writing.calls, (std::vector<std::string>{"Begin", "Replace 0 1 1", "End"}));
    EXPECT_FALSE(writing.blockOpen);
}

namespace {

// The real control, hidden, on a form that is never shown.
class InkwellConversionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Shown, but off the screen: the control scrolls its window, which
        // fails for a window that was never shown.
        form = new fw::TForm(nullptr);
        form->SetBounds(-3000, -3000, 500, 400);
        form->Show();
    }
    static void TearDownTestSuite() {
        form->Free();
        form = nullptr;
        fw::Application().ProcessMessages();
    }
    void SetUp() override {
        ink = new JInkwell(form);
        ink->SetParent(form);
        ink->SetBounds(0, 0, 400, 300);
    }
    void TearDown() override {
        ink->Free();
        fw::Application().ProcessMessages();
    }
    void Load(const std::wstring& text) {
        ink->SetBuffer(text.c_str(), int(text.size()));
        // With the undo buffers cleared after loading, the first Undo in a test reverts the edit
        // under test, not the load.
        ink->ClearUndoBuffers();
    }
    std::wstring Text() { return std::wstring(ink->GetText(), size_t(ink->GetTextSize())); }

    // One form for the whole suite; SetUp puts a fresh control on it for each test.
    static fw::TForm* form;
    JInkwell* ink = nullptr;
};

fw::TForm* InkwellConversionTest::form = nullptr;

// What the control keeps of a text: no line ends with spaces.
std::wstring WithoutTrailingSpaces(const std::wstring& text) {
    std::wstring out, line;
    for (wchar_t c : text) {
        if (c == L'\n') {
            // On an all-space line find_last_not_of gives npos, and npos + 1 wraps to 0, so the
            // whole line is erased; "a  " becomes "a".
            line.erase(line.find_last_not_of(L' ') + 1);
            out += line + L'\n';
            line.clear();
        } else {
            line += c;
        }
    }
    line.erase(line.find_last_not_of(L' ') == std::wstring::npos ? 0
                                                                 : line.find_last_not_of(L' ') + 1);
    return out + line;
}

// Runs one line model on each newline-separated piece and keeps the newlines; the piece after the
// last newline is converted too.
std::wstring ConvertModel(const std::wstring& text, bool spaces, int n) {
    std::wstring out, line;
    auto flush = [&] { out += spaces ? ModelLeadingSpaces(line, n) : ModelTabs(line, n); };
    for (wchar_t c : text) {
        if (c == L'\n') {
            flush();
            out += L'\n';
            line.clear();
        } else {
            line += c;
        }
    }
    flush();
    return out;
}

} // namespace

TEST_F(InkwellConversionTest, RandomDocumentsConvertUndoAndRedo) {
    const unsigned seed = 77;
    std::mt19937 random(seed);
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
        std::wstring text;
        int lines = 1 + int(random() % 30);
        for (int i = 0; i < lines; ++i)
            text += RandomLine(random) + L"\n";
        bool spaces = random() % 2;
        // Both ranges lie inside what the conversions accept, so any exception is a failure.
        int n = spaces ? 1 + int(random() % 8) : int(random() % 9);
        int cursorLine = int(random() % unsigned(lines));
        ink->SetBuffer(text.c_str(), int(text.size()));
        ink->SetCursorLocation(Inkwell::CTextLocation(0, cursorLine));
        ink->ClearUndoBuffers();
        // Read back from the control, so the model works on the text the control actually holds.
        std::wstring original = Text();
        CInkwellIndentEditor editor(*ink);
        std::string where = "seed " + std::to_string(seed) + " round " + std::to_string(round);
        try {
            if (spaces)
                ConvertLeadingSpaces(editor, n);
            else
                ConvertTabsToSpaces(editor, n);
        } catch (const fw::Exception& e) {
            FAIL() << where << " " << e.Message();
        } catch (const tlib::TException& e) {
            FAIL() << where << " " << Narrow(e.GetMessage());
        }
        std::wstring converted = Text();
        // Tabs expanded at a line end become trailing spaces, which the control does not keep, so
        // the model's result is trimmed first.
        ASSERT_EQ(converted, WithoutTrailingSpaces(ConvertModel(original, spaces, n))) << where;
        EXPECT_FALSE(ink->IsModifyBlock()) << where;
        EXPECT_TRUE(ink->GetTextChanged()) << where;
        EXPECT_EQ(ink->GetCursorY(), cursorLine) << where;
        ink->Undo();
        ASSERT_EQ(Text(), original) << where;
        EXPECT_EQ(ink->GetCursorY(), cursorLine) << where;
        // Nothing is left to undo after one Undo, so the whole conversion was a single undo step.
        EXPECT_FALSE(ink->GetCanUndo()) << where;
        ink->Redo();
        ASSERT_EQ(Text(), converted) << where;
    }
}

TEST_F(InkwellConversionTest, TheSelectionIsDroppedAndTheCursorKeepsItsLine) {
    Load(L"a\n    b\n\tc\n        d\n");
    ink->SetCursorLocation(Inkwell::CTextLocation(5, 3)); // before d
    ink->SelectAll();
    ink->SetCursorLocation(Inkwell::CTextLocation(8, 3));
    CInkwellIndentEditor editor(*ink);
    ConvertLeadingSpaces(editor, 4);
    // The eight spaces before d become two tabs, so the cursor index goes from 8 to 2.
    EXPECT_EQ(Text(), L"a\n\tb\n\tc\n\t\td\n");
    EXPECT_EQ(ink->GetCursorY(), 3);
    EXPECT_EQ(ink->GetCursorIP(), 2); // still before the d
    // Typing changes only the typed letter: nothing was selected.
    ink->Write(T(L"x"), false);
    EXPECT_EQ(Text(), L"a\n\tb\n\tc\n\t\txd\n");
    ink->Undo();
    EXPECT_EQ(Text(), L"a\n\tb\n\tc\n\t\td\n");
    ink->Undo();
    EXPECT_EQ(Text(), L"a\n    b\n\tc\n        d\n");
    EXPECT_EQ(ink->GetCursorY(), 3);
}

namespace {

// The real control with a line that cannot be read.
class CFailingInkwellEditor : public CInkwellIndentEditor {
public:
    using CInkwellIndentEditor::CInkwellIndentEditor;
    int failLine = -1;
    tlib::TString GetLine(int line) override {
        if (line == failLine)
            throw fw::Exception("line failed");
        return CInkwellIndentEditor::GetLine(line);
    }
};

} // namespace

TEST_F(InkwellConversionTest, AFailurePartwayLeavesTheControlUsable) {
    Load(L"  a\n  b\n  c\n");
    CFailingInkwellEditor editor(*ink);
    editor.failLine = 2;
    EXPECT_THROW(ConvertLeadingSpaces(editor, 2), fw::Exception);
    EXPECT_FALSE(ink->IsModifyBlock());
    EXPECT_EQ(Text(), L"  a\n  b\n  c\n");
    // The next edit is an undo step of its own.
    ink->Insert(0, T(L"z"));
    EXPECT_EQ(Text(), L"z  a\n  b\n  c\n");
    ink->Undo();
    EXPECT_EQ(Text(), L"  a\n  b\n  c\n");
    // The conversion works again afterwards.
    editor.failLine = -1;
    ConvertLeadingSpaces(editor, 2);
    EXPECT_EQ(Text(), L"\ta\n\tb\n\tc\n");
}

namespace {

class CScriptedDialog : public ISpacesPerTabDialog {
public:
    bool ok = true;
    int answer = -1; // -1: keep what was shown
    // ok is what Ask returns, answer replaces the offered amount unless it is -1, and shown
    // records the offer (-99 until Ask runs).
    int shown = -99;
    bool Ask(EIndentMode, int& amount) override {
        shown = amount;
        if (answer >= 0)
            amount = answer;
        return ok;
    }
};

} // namespace

TEST(CustomConversionTest, TheLastNumberIsOfferedUsedAndRemembered) {
    CScratchRegistryKey scratch(L"Software\\QuillboxLogicTests");
    CRegistryOptions options("Software\\QuillboxLogicTests\\0.3");
    struct SRow {
        EIndentMode mode;
        int stored; // -99: nothing stored
        bool ok;
        int answer;
        int shown;
        const wchar_t* text;
        int storedAfter;
    };
    // With nothing stored, 6 is offered in both modes. A stored 100 is offered as 64, a stored 0
    // for spaces as 1, and a stored -4 for tabs as 0. OK stores the amount used, while Cancel
    // edits nothing and keeps the stored value, even 100. Seven spaces with 6 give a tab and a
    // space; with 2 they give three tabs and a space.
    const SRow rows[] = {
        {EIndentMode::LeadingSpaces, -99, true, -1, 6, L"\t x", 6},
        {EIndentMode::LeadingSpaces, 100, true, -1, 64, L"       x", 64},
        {EIndentMode::LeadingSpaces, 0, true, 2, 1, L"\t\t\t x", 2},
        {EIndentMode::LeadingSpaces, 3, false, 2, 3, L"       x", 3},
        {EIndentMode::Tabs, -99, true, -1, 6, L"       x", 6},
        {EIndentMode::Tabs, -4, true, -1, 0, L"       x", 0},
        {EIndentMode::Tabs, 100, false, 1, 64, L"       x", 100},
    };
    for (const SRow& row : rows) {
        if (row.stored == -99) {
            options.DeleteValue(CRegistryOptions::ConvertSpacesCustomAmount);
            options.DeleteValue(CRegistryOptions::ConvertTabsCustomAmount);
        } else {
            options.SetInt(row.mode == EIndentMode::Tabs
                               ? CRegistryOptions::ConvertTabsCustomAmount
                               : CRegistryOptions::ConvertSpacesCustomAmount,
                           row.stored);
        }
        CFakeEditor editor;
        editor.lines = {L"       x"};
        CScriptedDialog dialog;
        dialog.ok = row.ok;
        dialog.answer = row.answer;
        ConvertWithCustomAmount(editor, options, row.mode, dialog);
        std::string what = std::to_string(int(row.mode)) + " " + std::to_string(row.stored);
        EXPECT_EQ(dialog.shown, row.shown) << what;
        EXPECT_EQ(editor.lines[0], row.text) << what;
        // The editor sees Begin, Replace and End only when the dialog returns OK.
        EXPECT_EQ(editor.calls.empty(), !row.ok) << what;
        int stored = row.mode == EIndentMode::Tabs ? options.ReadConvertTabsCustomAmount()
                                                   : options.ReadConvertSpacesCustomAmount();
        EXPECT_EQ(stored, row.storedAfter) << what;
    }
    // OK with the number unchanged still stores it.
    options.DeleteValue(CRegistryOptions::ConvertTabsCustomAmount);
    CFakeEditor editor;
    CScriptedDialog dialog;
    ConvertWithCustomAmount(editor, options, EIndentMode::Tabs, dialog);
    EXPECT_EQ(options.GetInt(CRegistryOptions::ConvertTabsCustomAmount, -1), 6);
}
