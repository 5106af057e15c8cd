// Undo records: grouping by merge kind, the merge of text changes, the saved
// position, lazy records and the brackets' safety.
#include "EngineTestSupport.h"

#include "base/TException.h"
#include "editor-control/text/CUndoDiff.h"
#include "editor-control/text/CUndoManager.h"
#include "framework/Exception.h"

namespace InkwellTest {
namespace {

using Inkwell::CUndoDiff;

// The manager's position is the number of records that can still be undone.
int Records(Engine& e) {
    return e.ed().GetUndoManager()->GetPosition();
}

// Sends each character as its own keystroke, so the merge rules decide how many records result.
void TypeString(Engine& e, const wchar_t* s) {
    for (; *s; ++s)
        e.ed().TypeChar(*s);
}

TEST_F(EngineTest, TypedWordAndItsSpacesAreOneRecord) {
    Engine e(L"");
    // The trailing space joins the word's record; the c after it opens a second.
    TypeString(e, L"ab c");
    EXPECT_EQ(2, Records(e));
    e.ed().Undo();
    // Undoing c leaves "ab" with its space gone and the line's newline in place.
    EXPECT_EQ(L"ab\n", e.Text());
    e.ed().Undo();
    EXPECT_EQ(L"", e.Text());
    EXPECT_FALSE(e.ed().GetCanUndo());
}

TEST_F(EngineTest, RecordGroupingTable) {
    struct {
        const char* name;
        const wchar_t* keys; // letters type; '<' Backspace, '>' Delete, 'L' Left, 'R' Right
        // Records left by the keys in a text that starts as "xyz".
        int records;
    } cases[] = {
        {"word", L"abc", 1},
        {"word and spaces", L"ab  ", 1},
        {"letter after space starts anew", L"ab c", 2},
        {"space then letters", L" ab", 2},
        {"moved left between",
         L"abL"
         L"c",
         2},
        {"away and back",
         L"abLR"
         L"c",
         1},
        {"typing then backspace", L"ab<", 2},
        {"backspace run", L"abc|<<<", 2},
        {"delete run", L"abcLLL|>>>", 2},
        {"deleting a letter after a space starts anew", L"a b|<<<", 4},
    };
    // A letter after a space, or after the cursor moved away, opens a record, while moving away
    // and back keeps the merge. A Backspace after typing opens a new record, and a run of
    // Backspace or Delete keys after a reset forms one more.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e(L"xyz\n");
        // Cursor at the end of xyz, so the keys type after it.
        e.At(3, 0);
        for (const wchar_t* k = c.keys; *k; ++k) {
            switch (*k) {
            case '<':
                e.ed().Backspace(false);
                break;
            case '>':
                e.ed().DeleteChar(false);
                break;
            case 'L':
                e.ed().CursorMove(0, false);
                break;
            case 'R':
                e.ed().CursorMove(1, false);
                break;
            case '|':
                e.ed().ResetChanged(); // ends the merge without a record
                break;
            default:
                e.ed().TypeChar(*k);
            }
        }
        EXPECT_EQ(c.records, Records(e));
    }
}

TEST_F(EngineTest, BackspaceRunKeepsOneChangePerCharacterDeleteRunOne) {
    Engine e(L"abcdef\n");
    e.At(6, 0);
    for (int i = 0; i < 3; ++i)
        e.ed().Backspace(false);
    ASSERT_EQ(1, Records(e));
    // A Backspace run keeps one text change per character.
    EXPECT_EQ(3u, e.ed().GetUndoManager()->Undo()->GetTextDiffs().size());
    e.ed().GetUndoManager()->Redo();

    Engine d(L"abcdef\n");
    d.At(1, 0);
    for (int i = 0; i < 3; ++i)
        d.ed().DeleteChar(false);
    EXPECT_EQ(L"aef\n", d.Text());
    const CUndoDiff* r = d.ed().GetUndoManager()->Undo();
    ASSERT_EQ(1u, r->GetTextDiffs().size());
    // Delete runs at a fixed cursor, and its changes merge into one removal of bcd.
    EXPECT_EQ(L"bcd", W(r->GetTextDiffs()[0].removed));
    d.ed().GetUndoManager()->Redo();
}

TEST_F(EngineTest, TypingThenBackspaceGivesASecondRecordWithOneChange) {
    Engine e(L"");
    e.ed().TypeChar(L'a');
    e.ed().Backspace(false);
    EXPECT_EQ(2, Records(e));
    const CUndoDiff* r = e.ed().GetUndoManager()->Undo();
    ASSERT_EQ(1u, r->GetTextDiffs().size());
    EXPECT_EQ(L"a", W(r->GetTextDiffs()[0].removed));
}

TEST_F(EngineTest, ChangesThatCancelOutLeaveOnlyValues) {
    Engine e(L"abc\n");
    e.ed().ResetChanged();
    // Op runs the calls as one operation, so the insert, the cursor move and the removal go into a
    // single record.
    e.Op([&] {
        e.ed().Insert(CTextLocation(1, 0), T(L"xy"));
        e.ed().MoveCursor(3, 0, false);
        e.ed().Remove(CTextLocation(1, 0), CTextLocation(3, 0));
    });
    EXPECT_EQ(L"abc\n", e.Text());
    // The text changes cancel out, yet the record stays for the values it holds.
    ASSERT_EQ(1, Records(e));
    e.ed().ClearChangedFlags();
    e.ed().Undo();
    // Undo restores the cursor to x 0 without marking the text changed, since the record holds no
    // text change.
    EXPECT_EQ(0, e.ed().GetCursorX());
    EXPECT_FALSE(e.ed().GetTextChanged());
}

TEST_F(EngineTest, AnOperationThatRecordsNothingLeavesNoRecord) {
    Engine e(L"ab\n");
    e.At(2, 0);
    e.ed().DeleteChar(false); // at the end of the last line: nothing
    e.ed().Backspace(false);
    e.ed().Backspace(false);
    e.At(0, 0);
    e.ed().Backspace(false); // at the start of the text: nothing
    // Only the two merged Backspaces leave a record.
    EXPECT_EQ(1, Records(e));
}

TEST_F(EngineTest, NewEditAfterUndoDiscardsRedo) {
    Engine e(L"");
    TypeString(e, L"ab ");
    e.ed().NewLine();
    e.ed().Undo();
    EXPECT_TRUE(e.ed().GetCanRedo());
    e.ed().TypeChar(L'z');
    EXPECT_FALSE(e.ed().GetCanRedo());
    ASSERT_FALSE(e.control.undoStates.empty());
    // The last announced pair is (can undo, can redo), and the new edit cleared redo.
    EXPECT_EQ(std::make_pair(true, false), e.control.undoStates.back());
}

TEST_F(EngineTest, SavedPositionTable) {
    Engine e(L"");
    TypeString(e, L"ab c");
    // Marks position 2, after "ab " and "c", as the saved state.
    e.ed().ResetChanged();
    EXPECT_FALSE(e.ed().GetTextChanged());
    e.ed().Undo();
    EXPECT_TRUE(e.ed().GetTextChanged());
    e.ed().Redo();
    EXPECT_FALSE(e.ed().GetTextChanged());
    EXPECT_FALSE(e.ed().GetChanged());

    // The saved state lies in a redo branch that a new edit discards: no
    // later position may count as saved.
    e.ed().Undo();
    e.ed().Undo();
    e.ed().NewLine(); // position 1 again, new record
    e.ed().NewLine(); // position 2: the saved number, another text
    EXPECT_TRUE(e.ed().GetTextChanged());
    e.ed().Undo();
    e.ed().Redo();
    EXPECT_TRUE(e.ed().GetTextChanged());

    // ClearUndoBuffers: a clean text stays the saved state.
    e.ed().ResetChanged();
    // On a clean text the emptied history keeps the saved state, so undoing q returns to it.
    e.ed().ClearUndoBuffers();
    EXPECT_FALSE(e.ed().GetCanUndo());
    e.ed().TypeChar(L'q');
    e.ed().Undo();
    EXPECT_FALSE(e.ed().GetTextChanged());
    // A changed text never becomes clean by undo after ClearUndoBuffers.
    e.ed().TypeChar(L'q');
    e.ed().ClearUndoBuffers();
    e.ed().TypeChar(L'r');
    e.ed().Undo();
    EXPECT_TRUE(e.ed().GetTextChanged());
}

TEST_F(EngineTest, ResetChangedInsideAnOperationTakesEffectAtItsEnd) {
    Engine e(L"abc\n");
    e.ed().BeginOperation(0);
    e.ed().Insert(CTextLocation(0, 0), T(L"x"));
    // Inside an open operation the reset waits: the text still reads as changed until
    // EndOperation.
    e.ed().ResetChanged();
    EXPECT_TRUE(e.ed().GetTextChanged());
    e.ed().Insert(CTextLocation(0, 0), T(L"y"));
    e.ed().EndOperation();
    EXPECT_FALSE(e.ed().GetTextChanged());
    e.ed().Undo();
    EXPECT_EQ(L"abc\n", e.Text());
    EXPECT_TRUE(e.ed().GetTextChanged());
    e.ed().Redo();
    // Both inserts at (0,0) went into one record, and redoing it returns to the saved state.
    EXPECT_EQ(L"yxabc\n", e.Text());
    EXPECT_FALSE(e.ed().GetTextChanged());
}

TEST_F(EngineTest, UndoAndRedoWaitForAnOpenOperationAndTheBlock) {
    Engine e(L"abc\n");
    e.Op([&] { e.ed().Insert(CTextLocation(0, 0), T(L"x")); });
    e.ed().BeginOperation(0);
    // Undo and ClearUndoBuffers have no effect while an operation is open.
    e.ed().Undo();
    e.ed().ClearUndoBuffers();
    e.ed().EndOperation();
    EXPECT_EQ(L"xabc\n", e.Text());
    EXPECT_TRUE(e.ed().GetCanUndo());
    // While blocked, Undo does nothing; once unblocked, it undoes the insert.
    e.ed().SetBlocked(true);
    e.ed().Undo();
    EXPECT_EQ(L"xabc\n", e.Text());
    e.ed().SetBlocked(false);
    e.ed().Undo();
    EXPECT_EQ(L"abc\n", e.Text());
}

TEST_F(EngineTest, BracketErrorsAndRecoveryAfterAFailedEdit) {
    Engine e(L"abc\n");
    e.ed().BeginOperation(0);
    try {
        e.ed().BeginOperation(0);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("CTextEditor::BeginOperation() - Operation already begun", ex.Message());
    }
    e.ed().EndOperation();
    try {
        e.ed().EndOperation();
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("CTextEditor::EndOperation() - Operation not started", ex.Message());
    }
    // An edit outside BeginOperation and EndOperation is refused.
    try {
        e.ed().Insert(CTextLocation(0, 0), T(L"x"));
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("CTextEditor::TextChangeStart() - Invalid state", ex.Message());
    }
    // A command that fails leaves no operation open: the next one works.
    e.At(1, 0);
    // A lone high surrogate makes TypeChar throw, yet no operation stays open afterwards.
    EXPECT_THROW(e.ed().TypeChar(0xD800), fw::Exception);
    EXPECT_FALSE(e.ed().IsOperationOpen());
    // Remove and Replace with bad arguments throw inside Op; afterwards typing, the renderer and
    // undo still work.
    EXPECT_THROW(e.Op([&] { e.ed().Remove(5, 100); }), fw::Exception);
    EXPECT_THROW(e.Op([&] { e.ed().Replace(CTextLocation(0, 9), CTextLocation(0, 0), T(L"")); }),
                 fw::Exception);
    e.ed().TypeChar(L'Q');
    EXPECT_EQ(L"aQbc\n", e.Text());
    EXPECT_FALSE(e.renderer.IsFrameStarted());
    e.ed().Undo();
    EXPECT_EQ(L"abc\n", e.Text());
}

TEST_F(EngineTest, RedoOfTypingInVirtualSpaceOfTheEndLine) {
    Engine e(L"ab\n");
    // (4,1) lies in virtual space on the end line.
    e.ed().MoveCursor(4, 1, false);
    e.ed().TypeChar(L'x');
    e.ed().TypeChar(L'y');
    // Typing there appended a line padded with four spaces; undo removes that whole line, and redo
    // brings back both the text and the cursor.
    EXPECT_EQ(L"ab\n    xy\n", e.Text());
    e.ed().Undo();
    EXPECT_EQ(L"ab\n", e.Text());
    e.ed().Redo();
    EXPECT_EQ(L"ab\n    xy\n", e.Text());
    EXPECT_EQ(CTextLocation(6, 1), e.Cursor());
    EXPECT_FALSE(e.ed().IsOperationOpen());
}

TEST_F(EngineTest, SetTextAnnouncesAnEmptyHistory) {
    Engine e(L"abc\n");
    e.ed().TypeChar(L'x');
    e.control.undoStates.clear();
    // Replacing the text announces a single state with neither undo nor redo.
    e.ed().SetText(&e.text(), false);
    ASSERT_EQ(1u, e.control.undoStates.size());
    EXPECT_EQ(std::make_pair(false, false), e.control.undoStates[0]);
    EXPECT_FALSE(e.ed().GetCanUndo());
}

TEST_F(EngineTest, ManagerErrorsAndValueIndexes) {
    Inkwell::CUndoManager m(nullptr);
    // An empty manager refuses both Undo and Redo.
    try {
        m.Undo();
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("CUndoManager::Undo() - Invalid operation", ex.Message());
    }
    try {
        m.Redo();
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("CUndoManager::Undo() - Invalid operation", ex.Message());
    }
    CUndoDiff d;
    // Eleven values, indexed 0 to 10, so index 11 is refused.
    EXPECT_EQ(11, CUndoDiff::GetValueCount());
    try {
        d.GetNewValue(11);
        FAIL();
    } catch (const fw::Exception& ex) {
        EXPECT_EQ("CUndoDiff::GetOldValue() - Invalid index", ex.Message());
    }
}

TEST_F(EngineTest, SpliceTexts) {
    struct {
        const wchar_t* text;
        CTextLocation from, to;
        const wchar_t* insert;
        const wchar_t* result;
    } fresh[] = {
        {L"abcd", {1, 0}, {3, 0}, L"XY", L"aXYd"},
        {L"ab\ncd", {1, 1}, {-1, 0}, L"Z", L"ab\ncZ"},
        {L"ab\ncd", {4, 0}, {0, 1}, L"Z", L"ab  Zcd"}, // virtual gap at from
        {L"ab", {0, 0}, {0, 0}, L"\n", L"\nab"},
    };
    // SpliceNewText replaces from..to with the insert. A to of (-1,0) runs to the end of the text,
    // and a from past its line end is padded with spaces.
    for (auto& c : fresh)
        EXPECT_EQ(c.result, W(CUndoDiff::SpliceNewText(T(c.text), c.from, c.to, T(c.insert))));
    struct {
        const wchar_t* base;
        CTextLocation from, to;
        const wchar_t* insert;
        const wchar_t* result;
    } old[] = {
        {L"ab  \ncd", {4, 0}, {4, 0}, L"\n", L"ab\n\ncd"}, // spaces before a newline go
        {L"ab  cd", {4, 0}, {4, 0}, L"x", L"ab  xcd"},     // and stay before text
        {L"ab\ncd", {5, 0}, {0, 1}, L"x", L"ab   xcd"},    // gap, then text
        {L"ab\ncd", {5, 0}, {0, 1}, L"\n", L"ab\ncd"},     // gap before a newline
        {L"ab", {2, 0}, {-1, 0}, L"  ", L"ab  "},          // written at the end
        {L"ab", {0, 0}, {2, 0}, L"x  ", L"x  "},
    };
    // SpliceOldText also drops the spaces left right before an inserted newline and adds no
    // padding to a gap before a newline; spaces at the very end are kept.
    for (auto& c : old)
        EXPECT_EQ(c.result, W(CUndoDiff::SpliceOldText(T(c.base), c.from, c.to, T(c.insert))));
    // A from after to, or a from beyond the text, throws.
    EXPECT_THROW(CUndoDiff::SpliceNewText(T(L"abc"), {2, 0}, {1, 0}, T(L"")), tlib::TException);
    EXPECT_THROW(CUndoDiff::SpliceOldText(T(L"abc"), {0, 1}, {0, 2}, T(L"")), tlib::TException);
}

TEST_F(EngineTest, MergeOfTypingOverAndAfterInsertedText) {
    CUndoDiff d;
    // Typing "ab", overwriting the "b" with "c", then Delete-ing nothing.
    d.AddTextDiff({0, 0}, {0, 0}, T(L""), {1, 0}, T(L"a"));
    d.AddTextDiff({1, 0}, {1, 0}, T(L""), {2, 0}, T(L"b"));
    // Overwriting the b merges into the earlier insert, which becomes ac and ends at (2,0).
    d.AddTextDiff({1, 0}, {2, 0}, T(L"b"), {2, 0}, T(L"c"));
    ASSERT_EQ(1u, d.GetTextDiffs().size());
    EXPECT_EQ(L"ac", W(d.GetTextDiffs()[0].inserted));
    EXPECT_EQ(CTextLocation(2, 0), d.GetTextDiffs()[0].newEnd);
    // Removing what was inserted leaves nothing.
    d.AddTextDiff({0, 0}, {2, 0}, T(L"ac"), {0, 0}, T(L""));
    EXPECT_TRUE(d.GetTextDiffs().empty());
}

} // namespace
} // namespace InkwellTest
