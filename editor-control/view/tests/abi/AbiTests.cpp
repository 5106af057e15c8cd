// The editor-control library as the editor program sees it: this program
// links Inkwell.dll and calls every export of JInkwell across the library
// boundary. Strings and locations go by value both ways, the events fire
// into this program, the text source is read here, and exceptions of both
// families thrown inside the library are caught here by their type.
#include "editor-control/view/frames/tests/TestHelpers.h"
#include "base/TException.h"
#include "base/TString.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Exception.h"
#include "framework/Form.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Inkwell::CTextLocation;
using tlib::TString;

namespace {

// Builds a TString from the wide string's size in wchar_t units and its data pointer, so an empty
// string gives a length of zero.
TString T(const std::wstring& s) {
    return TString(static_cast<uint32_t>(s.size()), s.data());
}

// Reads exactly length characters from GetData, so the result does not depend on a terminating
// NUL.
std::wstring W(const TString& s) {
    return std::wstring(s.GetData(), s.GetData() + s.length);
}

// One form serves the whole suite, while each test gets a fresh JInkwell docked in it; every event
// and message box the library raises is appended to the vectors below, so tests can assert on the
// order and the latest values.
class AbiTest : public ::testing::Test {
protected:
    // Building and showing the form once per suite gives every test's control a visible parent
    // window; TearDownTestSuite frees it after the last test.
    static void SetUpTestSuite() {
        fw::Application().SetTitle("Quillbox 0.3");
        form = new fw::TForm(nullptr);
        form->SetClientSize(640, 400);
        form->Show();
    }
    static void TearDownTestSuite() {
        form->Free();
        form = nullptr;
    }
    void SetUp() override {
        // Boxes are recorded and answered with IDOK, so nothing waits for a user and tests can
        // assert that boxes stayed empty.
        fw::Application().SetMessageBoxHandler(
            [this](const std::wstring& text, const std::wstring&, UINT) {
                boxes.push_back(text);
                return IDOK;
            });
        ink = new JInkwell(form);
        ink->SetParent(form);
        ink->SetAlign(fw::alClient);
        // Checks that the sender is this very control, then records line, insertion point and x;
        // tests read cursor.back() for the latest move.
        ink->OnCursorMove = [this](fw::TObject* sender, int y, int ip, int x) {
            EXPECT_EQ(sender, ink);
            cursor.push_back({y, ip, x});
        };
        ink->OnChangedChange = [this](fw::TObject*, bool a, bool b) { changed.push_back({a, b}); };
        ink->OnUndoStateChange = [this](fw::TObject*, bool a, bool b) { undo.push_back({a, b}); };
        ink->OnEditModeChange = [this](fw::TObject*, Inkwell::INKEditMode m) {
            modes.push_back(m);
        };
    }
    // The control is freed and pending messages are processed before the box handler is removed,
    // so a box raised while those messages run is still captured rather than shown.
    void TearDown() override {
        ink->Free();
        fw::Application().ProcessMessages();
        fw::Application().SetMessageBoxHandler(nullptr);
    }
    // Copies up to the first NUL of the library's buffer, so an embedded NUL would cut the text
    // short.
    std::wstring Text() {
        const wchar_t* p = ink->GetText();
        return std::wstring(p); // NUL-terminated
    }

    static fw::TForm* form;
    JInkwell* ink = nullptr;
    std::vector<std::wstring> boxes;
    struct SMove {
        int y, ip, x;
    };
    std::vector<SMove> cursor;
    std::vector<std::pair<bool, bool>> changed, undo;
    std::vector<Inkwell::INKEditMode> modes;
};

fw::TForm* AbiTest::form = nullptr;

TEST_F(AbiTest, BufferTextAndLinesCrossTheBoundary) {
    ink->SetBuffer(L"first\nsecond\n", -1);
    EXPECT_EQ(Text(), L"first\nsecond\n");
    EXPECT_EQ(ink->GetTextLength(), 13);
    EXPECT_EQ(ink->GetTextSize(), 13);
    EXPECT_EQ(ink->GetNumLines(), 2);
    TString line = ink->GetLine(1); // a string made in the library, freed here
    EXPECT_EQ(W(line), L"second");
    EXPECT_EQ(ink->GetLineLength(0), 5);
    EXPECT_EQ(ink->BufferPos(1, 2), 8);
    EXPECT_EQ(ink->LineFromPos(8), 1);
    // The text source is the text itself, rewound.
    Flow::ISource* source = ink->GetTextSource();
    // Reading drains the source, so HasData is false afterwards.
    EXPECT_EQ(ReadAllText(source), L"first\nsecond\n");
    EXPECT_FALSE(source->HasData());
}

// Each call goes across the library boundary, and the texts asserted between groups trace the
// state. For example, X at position 0 and then Y at location (4, 0) turn "abc\n" into "XabcY\n".
TEST_F(AbiTest, EveryEditExport) {
    ink->SetBuffer(L"abc\n", 4);
    TString made = T(L"X"); // a string made here, freed in the library
    ink->Insert(0, made);
    ink->Insert(CTextLocation(4, 0), T(L"Y"));
    EXPECT_EQ(Text(), L"XabcY\n");
    ink->Remove(0, 0);
    ink->Remove(CTextLocation(3, 0), CTextLocation(4, 0));
    EXPECT_EQ(Text(), L"abc\n");
    // Each call here removes one character, once from a location and once from a position: "abc\n"
    // becomes "bc\n" and then "c\n".
    ink->RemoveLength(CTextLocation(0, 0), 1);
    ink->RemoveLength(0, 1);
    EXPECT_EQ(Text(), L"c\n");
    ink->Replace(0, 0, T(L"Q"));
    ink->Replace(CTextLocation(0, 0), CTextLocation(1, 0), T(L"R"));
    ink->ReplaceLength(CTextLocation(0, 0), 1, T(L"S"));
    ink->ReplaceLength(0, 1, T(L"T"));
    EXPECT_EQ(Text(), L"T\n");
    ink->InsertLine(0, T(L"zero"));
    TString lines[2] = {T(L"one"), T(L"two")};
    ink->InsertLines(1, lines, 2);
    EXPECT_EQ(Text(), L"zero\none\ntwo\nT\n");
    ink->RemoveLine(3);
    ink->RemoveLines(1, 1);
    EXPECT_EQ(Text(), L"zero\ntwo\n");
    ink->ReplaceLine(0, T(L"0"));
    TString repl[1] = {T(L"2")};
    ink->ReplaceLines(1, 1, repl, 1);
    EXPECT_EQ(Text(), L"0\n2\n");
    ink->SetCursorLocation(CTextLocation(1, 1));
    ink->Write(T(L"w"), true);
    EXPECT_EQ(Text(), L"0\n2w\n");
    EXPECT_EQ(ink->GetCursorY(), 1);
    EXPECT_EQ(ink->GetCursorX(), 2);
    EXPECT_EQ(ink->GetCursorIP(), 2);
    // Both inserts sit in one modify block, and a single Undo reverts them together, back to
    // "0\n2w\n".
    ink->BeginModify();
    EXPECT_TRUE(ink->IsModifyBlock());
    ink->Insert(0, T(L"a"));
    ink->Insert(0, T(L"b"));
    ink->EndModify();
    EXPECT_EQ(Text(), L"ba0\n2w\n");
    EXPECT_TRUE(ink->GetCanUndo());
    ink->Undo();
    EXPECT_EQ(Text(), L"0\n2w\n");
    EXPECT_TRUE(ink->GetCanRedo());
    ink->Redo();
    EXPECT_EQ(Text(), L"ba0\n2w\n");
    // A clipboard round trip: copying everything, removing it, then pasting restores the same
    // text.
    ink->SelectAll();
    ink->CopySelection();
    ink->RemoveSelectedText();
    EXPECT_EQ(Text(), L"");
    ink->Paste(false);
    EXPECT_EQ(Text(), L"ba0\n2w\n");
    ink->SelectAll();
    ink->Cut();
    EXPECT_EQ(Text(), L"");
    ink->ClearUndoBuffers();
    EXPECT_FALSE(ink->GetCanUndo());
}

TEST_F(AbiTest, ViewFlagsModesAndEvents) {
    std::wstring text;
    for (int i = 0; i < 100; ++i)
        text += L"line\n";
    ink->SetBuffer(text.c_str(), static_cast<int>(text.size()));
    // Clearing drops the undo events raised by SetBuffer, so the event checked after the insert is
    // the insert's own.
    undo.clear();
    ink->SetViewLine(40);
    EXPECT_EQ(ink->GetViewLine(), 40);
    ink->SetCursorLocation(CTextLocation(2, 41));
    ASSERT_FALSE(cursor.empty());
    EXPECT_EQ(cursor.back().y, 41);
    EXPECT_EQ(cursor.back().ip, 2);
    ink->Insert(0, T(L"x"));
    ASSERT_FALSE(undo.empty());
    EXPECT_EQ(undo.back(), std::make_pair(true, false));
    EXPECT_TRUE(ink->GetTextChanged());
    ASSERT_FALSE(changed.empty());
    ink->ResetChanged();
    EXPECT_FALSE(ink->GetChanged());
    ink->SetChanged();
    EXPECT_TRUE(ink->GetChanged());
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Edit);
    ink->ToggleSearchMode();
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Search);
    ink->ToggleGotoLineMode();
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_GotoLine);
    ink->ToggleGotoLineMode();
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Edit);
    // Each of the three toggles fires one event, in order; toggling goto-line from Search switches
    // straight to GotoLine, and toggling it again returns to Edit.
    ASSERT_EQ(modes.size(), 3u);
    EXPECT_EQ(modes[0], Inkwell::INKEditMode_Search);
    EXPECT_EQ(modes[1], Inkwell::INKEditMode_GotoLine);
    EXPECT_EQ(modes[2], Inkwell::INKEditMode_Edit);
    // Blocked: the bars stay closed.
    ink->SetBlocked(true);
    ink->ToggleSearchMode();
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Edit);
    ink->SetBlocked(false);
    ink->UpdateWindowState();
    ink->SetInputEnvironment(nullptr); // the system's clock and metrics
    EXPECT_EQ(ink->HasKeyboardFocus(), GetFocus() == ink->Handle());
    EXPECT_NE(ink->GetController(), nullptr);
}

// Both exception types must cross the library boundary intact and be caught here by type, with
// their messages preserved.
TEST_F(AbiTest, ExceptionsOfBothFamiliesAreCaughtHereByType) {
    // The framework's exception, thrown in the library.
    try {
        ink->SetBuffer(nullptr, 0);
        FAIL() << "no exception";
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "JInkwell::SetBuffer() - Invalid buffer pointer");
    }
    try {
        ink->EndModify();
        FAIL() << "no exception";
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "CINKControl::EndModifyBlock() - No Modify block open");
    }
    // The base library's exception, thrown in the library: an insert so far
    // into the virtual space of the end line that its padding cannot be made.
    ink->SetBuffer(L"abc\n", -1);
    try {
        // The base library's exception is expected here, so a framework exception reaching the
        // second handler fails the test.
        ink->Insert(CTextLocation(0x7FFFFFFF, ink->GetNumLines()), T(L"x"));
        FAIL() << "no exception";
    } catch (const tlib::TException& e) {
        EXPECT_EQ(std::wstring(e.GetMessage()),
                  L"CTextEditor::Replace() - Location too far past the line's end");
    } catch (const fw::Exception& e) {
        FAIL() << "a framework exception: " << e.Message();
    }
    // The control goes on working after both.
    ink->Insert(0, T(L"ok "));
    EXPECT_EQ(Text(), L"ok abc\n");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
