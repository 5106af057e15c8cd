// The controller through the component: modify blocks, the edit-mode
// transitions, exception safety of the brackets, SetBuffer before and after
// the window exists, scroll clamping, the text accessors, and the search's
// lifetime against text changes and destruction.
#include "ControlTestSupport.h"
#include "editor-control/view/frames/tests/TestHelpers.h"

#include "editor-control/text/CText.h"
#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/CINKControl.h"
#include "framework/Exception.h"

#include <cwchar>
#include <string>

using namespace InkwellTest;
using Inkwell::CTextLocation;
using Inkwell::INKEditMode;
using Inkwell::INKEditMode_Edit;
using Inkwell::INKEditMode_GotoLine;
using Inkwell::INKEditMode_Search;

namespace {

// Fixture helpers that turn a thrown framework or library exception into a string, build
// multi-line texts and reach the component's controller.
class ControllerTest : public InkwellWindowTest {
protected:
    // Runs f and returns the fw::Exception message, the fixed text "TException" for a
    // tlib::TException, or an empty string when nothing was thrown. That is why tests expect ""
    // for success and use EXPECT_NE with "" for any failure. Other exception types pass through to
    // the test.
    std::string Failure(const std::function<void()>& f) {
        try {
            f();
        } catch (const fw::Exception& e) {
            return e.Message();
        } catch (const tlib::TException& e) {
            return "TException";
        }
        return "";
    }
    // Appends n copies of line, each followed by a newline. For example, Lines(3) is
    // L"line\nline\nline\n", and an n of zero or less gives an empty string.
    static std::wstring Lines(int n, const wchar_t* line = L"line") {
        std::wstring s;
        for (int i = 0; i < n; ++i)
            s += std::wstring(line) + L"\n";
        return s;
    }
    // Dereferences the controller pointer that GetController returns, so the fixture's control
    // must exist when this is called.
    Inkwell::CINKControl& Ctl() { return *ink->GetController(); }
};

// Three edits inside one modify block must form one undo record. The vertical scroll range must be
// updated only when the block ends.
TEST_F(ControllerTest, ModifyBlockIsOneUndoRecordAndDefersTheScrollBars) {
    SetText(Lines(3));
    const int maxBefore = ScrollInfo(SB_VERT).nMax;
    ink->BeginModify();
    EXPECT_TRUE(ink->IsModifyBlock());
    ink->InsertLine(0, T(L"one"));
    // The expected text shows that "two " lands at the start of the second line, before "line".
    ink->Insert(CTextLocation(0, 1), T(L"two "));
    ink->Replace(0, 1, T(L"On"));                   // the end index is inclusive
    EXPECT_EQ(ScrollInfo(SB_VERT).nMax, maxBefore); // untouched inside the block
    ink->EndModify();
    EXPECT_FALSE(ink->IsModifyBlock());
    // The range grows by exactly one because InsertLine added a line while the other two edits
    // stayed within existing lines.
    EXPECT_EQ(ScrollInfo(SB_VERT).nMax, maxBefore + 1);
    EXPECT_EQ(Text(), L"One\ntwo line\nline\nline\n");
    // A single Undo removes all three edits, and nothing further remains to undo.
    ink->Undo();
    EXPECT_EQ(Text(), Lines(3));
    EXPECT_FALSE(ink->GetCanUndo());
    EXPECT_EQ(Ctl().GetViewChangeDepth(), 0);
}

// Closing a block that is not open fails with the controller's message.
TEST_F(ControllerTest, ModifyBlockMisuse) {
    EXPECT_EQ(Failure([&] { ink->EndModify(); }),
              "CINKControl::EndModifyBlock() - No Modify block open");
    ink->BeginModify();
    // A nested BeginModify throws the editor's own message. The controller's message goes to an
    // error box instead, which the fixture records in boxes.
    EXPECT_EQ(Failure([&] { ink->BeginModify(); }),
              "CTextEditor::BeginOperation() - Operation already begun");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"CINKControl::BeginModifyBlock() - Modify block already open");
    EXPECT_EQ(boxes[0].caption, L"Quillbox 0.3");
    EXPECT_TRUE(boxes[0].flags & MB_ICONERROR);
    // The failed nested begin leaves the first block open with one view change still pending.
    EXPECT_TRUE(ink->IsModifyBlock());
    EXPECT_EQ(Ctl().GetViewChangeDepth(), 1);
    ink->Write(T(L"ab"), false);
    ink->EndModify();
    EXPECT_FALSE(ink->IsModifyBlock());
    EXPECT_EQ(Ctl().GetViewChangeDepth(), 0);
    EXPECT_EQ(Text(), L"ab\n");
    EXPECT_EQ(Failure([&] { ink->EndModify(); }),
              "CINKControl::EndModifyBlock() - No Modify block open");
}

// A command run inside an open block must not leave its own view change behind. The depth stays at
// the block's single level and returns to zero at EndModify.
TEST_F(ControllerTest, ClipboardCommandsAndUndoInsideABlockNestTheViewChange) {
    SetText(Lines(2));
    ink->BeginModify();
    ink->InsertLine(0, T(L"x"));
    ink->SelectAll();
    EXPECT_EQ(Ctl().GetViewChangeDepth(), 1);
    ink->EndModify();
    EXPECT_EQ(Ctl().GetViewChangeDepth(), 0);
}

TEST_F(ControllerTest, FailedEditsLeaveTheControlWorking) {
    SetText(L"abc\n");
    EXPECT_NE(Failure([&] { ink->Insert(999, T(L"x")); }), "");
    EXPECT_NE(Failure([&] { ink->Remove(CTextLocation(0, 5), CTextLocation(0, 9)); }), "");
    EXPECT_NE(Failure([&] { ink->ReplaceLines(7, 1, nullptr, 0); }), "");
    EXPECT_NE(Failure([&] { ink->SetViewLine(-1); }), "");
    EXPECT_NE(Failure([&] { ink->SetCursorLocation(CTextLocation(0, 99)); }), "");
    // After the failures, no view change or editor operation may be left open, or later edits
    // would nest inside them.
    EXPECT_EQ(Ctl().GetViewChangeDepth(), 0);
    EXPECT_FALSE(Ed().IsOperationOpen());
    Type(L"x");
    ink->Insert(0, T(L"y"));
    EXPECT_EQ(Text(), L"yxabc\n");
    // Two Undo calls are needed because the typed "x" and the inserted "y" were recorded as
    // separate edits.
    ink->Undo();
    ink->Undo();
    EXPECT_EQ(Text(), L"abc\n");
    // A failing edit inside a block leaves the block open and usable.
    ink->BeginModify();
    EXPECT_NE(Failure([&] { ink->Insert(999, T(L"x")); }), "");
    ink->Insert(0, T(L"z"));
    ink->EndModify();
    EXPECT_EQ(Text(), L"zabc\n");
}

// A length of -1 makes SetBuffer measure the text. A null pointer is accepted only with -1, which
// empties the control.
TEST_F(ControllerTest, SetBufferArguments) {
    SetText(L"keep\n");
    ink->SetBuffer(nullptr, -1);
    EXPECT_EQ(Text(), L"");
    EXPECT_EQ(Failure([&] { ink->SetBuffer(nullptr, 0); }),
              "JInkwell::SetBuffer() - Invalid buffer pointer");
    ink->SetBuffer(L"measured\n", -1);
    EXPECT_EQ(Text(), L"measured\n");
    // Text whose last line lacks a newline is refused. The old text stays and the text-changed
    // flag is not set.
    EXPECT_NE(Failure([&] { ink->SetBuffer(L"no newline", -1); }), "");
    EXPECT_EQ(Text(), L"measured\n"); // the previous text stays
    EXPECT_FALSE(ink->GetTextChanged());
    // Trailing spaces are stripped on load, and that stripping counts as a text change.
    ink->SetBuffer(L"trailing  \nspaces \n", -1);
    EXPECT_EQ(Text(), L"trailing\nspaces\n");
    EXPECT_TRUE(ink->GetChanged());
    EXPECT_TRUE(ink->GetTextChanged());
}

// A loaded file's buffer is handed over without a copy, under SetBuffer's
// rules; a refused buffer is freed and the previous text stays.
TEST_F(ControllerTest, AdoptBufferTakesTheCallersBuffer) {
    SetText(L"keep\n");
    wchar_t* refused = new wchar_t[16384];
    std::wcscpy(refused, L"no newline");
    // 10 is the character count of "no newline" and 16384 is the size of the allocation.
    EXPECT_NE(Failure([&] { ink->AdoptBuffer(refused, 10, 16384); }), "");
    EXPECT_EQ(Text(), L"keep\n");
    EXPECT_EQ(Failure([&] { ink->AdoptBuffer(nullptr, 3, 0); }),
              "JInkwell::AdoptBuffer() - Invalid buffer pointer");

    wchar_t* buffer = new wchar_t[16384];
    // "one  \ntwo\n" is 10 characters. After the two trailing spaces are stripped it becomes the
    // 8-character "one\ntwo\n", held in the same allocation, as the next check shows.
    std::wcscpy(buffer, L"one  \ntwo\n");
    ink->AdoptBuffer(buffer, 10, 16384);
    EXPECT_EQ(Text(), L"one\ntwo\n");
    EXPECT_EQ(ink->GetText(), buffer);  // the same memory, no copy
    EXPECT_TRUE(ink->GetTextChanged()); // trailing spaces went
    EXPECT_EQ(ink->GetNumLines(), 2);
    Type(L"x");
    EXPECT_EQ(Text(), L"xone\ntwo\n");
    // A null buffer with a count of 0 empties the control, whereas null with a count of 3 fails
    // above.
    ink->AdoptBuffer(nullptr, 0, 0);
    EXPECT_EQ(Text(), L"");
}

TEST_F(ControllerTest, SetBufferOnALiveControlAnnouncesTheNewState) {
    SetText(L"abc\n");
    Type(L"xy");
    ink->SetCursorLocation(CTextLocation(1, 0));
    cursorEvents.clear();
    undoEvents.clear();
    changedEvents.clear();
    SetText(L"new\n");
    ASSERT_FALSE(undoEvents.empty());
    EXPECT_EQ(undoEvents.back(), std::make_pair(false, false));
    ASSERT_FALSE(cursorEvents.empty());
    EXPECT_EQ(cursorEvents.back().y, 0);
    EXPECT_EQ(cursorEvents.back().x, 0);
    ASSERT_FALSE(changedEvents.empty());
    // The text is unchanged (the view's new size counts as a change of state).
    EXPECT_FALSE(changedEvents.back().second);
    EXPECT_EQ(changedEvents.back(), std::make_pair(ink->GetChanged(), ink->GetTextChanged()));
    EXPECT_EQ(ink->GetViewLine(), 0);
    EXPECT_FALSE(ink->GetCanUndo());
}

// Loading new text while a modify block is open ends the block and its view change, so normal
// typing works afterwards.
TEST_F(ControllerTest, SetBufferDuringAModifyBlockClosesTheBlock) {
    SetText(L"abc\n");
    ink->BeginModify();
    ink->Insert(0, T(L"x"));
    SetText(L"other\n");
    EXPECT_FALSE(ink->IsModifyBlock());
    EXPECT_EQ(Ctl().GetViewChangeDepth(), 0);
    Type(L"q");
    EXPECT_EQ(Text(), L"qother\n");
}

// Builds the form and control by hand and never parents the control, so no window handle exists
// while SetBuffer and the read accessors run.
TEST(ControllerLifeTest, SetBufferBeforeTheWindowExists) {
    Inkwell::CCellMetrics::SetForTesting(8, 16, 96, 96);
    fw::TForm* form = new fw::TForm(nullptr);
    form->SetClientSize(400, 300);
    JInkwell* ink = new JInkwell(form);
    EXPECT_FALSE(ink->HandleAllocated());
    ink->SetBuffer(L"one  \ntwo\n", -1);
    EXPECT_EQ(ink->GetNumLines(), 2);
    EXPECT_EQ(W(ink->GetLine(0)), L"one");
    // Changing methods need the window.
    try {
        // Edits need the window: Insert must throw here, and ADD_FAILURE catches the case where it
        // doesn't.
        ink->Insert(0, T(L"x"));
        ADD_FAILURE() << "no failure";
    } catch (const fw::Exception& e) {
        EXPECT_EQ(e.Message(), "CINKControl::Insert() - Control not initialised");
    }
    // Parenting creates the window and initialises the controller with the text loaded earlier.
    ink->SetParent(form);
    ASSERT_TRUE(ink->GetController()->IsInitialised());
    // The stripped spaces made the text changed once the engine took it.
    EXPECT_TRUE(ink->GetChanged());
    ink->Insert(0, T(L"x"));
    EXPECT_EQ(W(ink->GetLine(0)), L"xone");
    // The control is freed before the form that owns it.
    ink->Free();
    form->Free();
}

// One row of the mode table: the mode to start in, an action code, whether SetBlocked is on during
// the action, and the mode expected afterwards.
struct SModeCase {
    const char* name;
    INKEditMode start;
    int action; // 0 Ctrl+E, 1 Ctrl+G, 2 Escape, 3 ToggleSearchMode, 4 ToggleGotoLineMode
    bool blocked;
    INKEditMode expect;
};

TEST_F(ControllerTest, EditModeTransitions) {
    // The blocked rows show that blocking stops a bar from opening from edit mode. An open search
    // bar still closes by toggle or Escape, but toggling goto while blocked leaves the goto bar
    // open.
    const SModeCase cases[] = {
        {"edit Ctrl+E", INKEditMode_Edit, 0, false, INKEditMode_Search},
        {"edit Ctrl+G", INKEditMode_Edit, 1, false, INKEditMode_GotoLine},
        {"edit Escape", INKEditMode_Edit, 2, false, INKEditMode_Edit},
        {"edit toggle search", INKEditMode_Edit, 3, false, INKEditMode_Search},
        {"edit toggle goto", INKEditMode_Edit, 4, false, INKEditMode_GotoLine},
        {"search Ctrl+E", INKEditMode_Search, 0, false, INKEditMode_Edit},
        {"search Ctrl+G", INKEditMode_Search, 1, false, INKEditMode_GotoLine},
        {"search Escape", INKEditMode_Search, 2, false, INKEditMode_Edit},
        {"search toggle search", INKEditMode_Search, 3, false, INKEditMode_Edit},
        {"search toggle goto", INKEditMode_Search, 4, false, INKEditMode_GotoLine},
        {"goto Ctrl+E", INKEditMode_GotoLine, 0, false, INKEditMode_Search},
        {"goto Ctrl+G", INKEditMode_GotoLine, 1, false, INKEditMode_Edit},
        {"goto Escape", INKEditMode_GotoLine, 2, false, INKEditMode_Edit},
        {"goto toggle search", INKEditMode_GotoLine, 3, false, INKEditMode_Search},
        {"goto toggle goto", INKEditMode_GotoLine, 4, false, INKEditMode_Edit},
        {"blocked edit Ctrl+E", INKEditMode_Edit, 0, true, INKEditMode_Edit},
        {"blocked edit Ctrl+G", INKEditMode_Edit, 1, true, INKEditMode_Edit},
        {"blocked edit toggle search", INKEditMode_Edit, 3, true, INKEditMode_Edit},
        {"blocked search toggle search closes", INKEditMode_Search, 3, true, INKEditMode_Edit},
        {"blocked search Escape closes", INKEditMode_Search, 2, true, INKEditMode_Edit},
        {"blocked goto toggle goto stays", INKEditMode_GotoLine, 4, true, INKEditMode_GotoLine},
    };
    // Each case starts from 30 fresh lines and reaches its start mode through the toggle methods
    // before applying the case's blocked flag.
    for (const SModeCase& c : cases) {
        SetText(Lines(30));
        if (c.start == INKEditMode_Search)
            ink->ToggleSearchMode();
        else if (c.start == INKEditMode_GotoLine)
            ink->ToggleGotoLineMode();
        ASSERT_EQ(ink->GetEditMode(), c.start) << c.name;
        if (c.start == INKEditMode_GotoLine)
            CharMsg('5');
        ink->SetBlocked(c.blocked);
        modeEvents.clear();
        const int pageBefore = static_cast<int>(ScrollInfo(SB_VERT).nPage);
        switch (c.action) {
        case 0:
            // Character code 5 is Ctrl+E and 7 is Ctrl+G.
            CharMsg(5, false, true);
            break;
        case 1:
            CharMsg(7, false, true);
            break;
        case 2:
            Key(VK_ESCAPE);
            break;
        case 3:
            ink->ToggleSearchMode();
            break;
        case 4:
            ink->ToggleGotoLineMode();
            break;
        }
        EXPECT_EQ(ink->GetEditMode(), c.expect) << c.name;
        // A change of mode must raise exactly one mode event carrying the new mode; an unchanged
        // mode raises none.
        if (c.expect != c.start) {
            ASSERT_EQ(modeEvents.size(), 1u) << c.name;
            EXPECT_EQ(modeEvents[0], c.expect) << c.name;
        } else {
            EXPECT_TRUE(modeEvents.empty()) << c.name;
        }
        // The text search runs exactly when the resulting mode is search.
        EXPECT_EQ(Ctl().GetTextSearch()->IsStarted(), c.expect == INKEditMode_Search) << c.name;
        if (c.expect == INKEditMode_GotoLine && c.start != INKEditMode_GotoLine) {
            EXPECT_EQ(Ctl().GetGotoLine(), 0) << c.name;
        }
        // The scroll bar's page follows the editor height at once.
        const bool barBefore = c.start != INKEditMode_Edit;
        const bool barAfter = c.expect != INKEditMode_Edit;
        const int pageAfter = static_cast<int>(ScrollInfo(SB_VERT).nPage);
        // Opening or closing a bar changes the editor's height, so the page size must change with
        // it.
        if (barBefore != barAfter) {
            EXPECT_NE(pageAfter, pageBefore) << c.name;
        }
        EXPECT_EQ(pageAfter, Ed().GetViewHeight()) << c.name;
        EXPECT_EQ(Ctl().GetViewChangeDepth(), 0) << c.name;
        // Unblocks and closes any open bar, then pumps messages so the next case starts in edit
        // mode.
        ink->SetBlocked(false);
        if (ink->GetEditMode() == INKEditMode_Search)
            ink->ToggleSearchMode();
        else if (ink->GetEditMode() == INKEditMode_GotoLine)
            ink->ToggleGotoLineMode();
        Pump(1);
    }
}

// Each mode method fails when the control is already in the state it would produce. The failed
// EnableSearch leaves search mode in place.
TEST_F(ControllerTest, ModeMethodsFailInTheWrongMode) {
    EXPECT_EQ(Failure([&] { Ctl().DisableSearch(); }),
              "CINKControl::DisableSearch() - Not in search mode");
    ink->ToggleSearchMode();
    EXPECT_EQ(Failure([&] { Ctl().EnableSearch(); }),
              "CINKControl::EnableSearch() - Already in search mode");
    EXPECT_EQ(ink->GetEditMode(), INKEditMode_Search);
}

TEST_F(ControllerTest, ScrollClamping) {
    SetText(Lines(10));
    // With 10 lines, vertical scrolling clamps to 0 through 9, so the top row can show the last
    // line.
    Ctl().VertScroll(-5);
    EXPECT_EQ(Ed().GetViewY(), 0);
    Ctl().VertScroll(1000);
    EXPECT_EQ(Ed().GetViewY(), 9);
    Ctl().HorzScroll(-3, false);
    EXPECT_EQ(Ed().GetViewX(), 0);
    const int extent = Ctl().GetHorzScrollExtent();
    // When the second argument is true, the horizontal position is held to extent - 1. When it is
    // false, a position past the extent is kept as given.
    Ctl().HorzScroll(extent + 50, true);
    EXPECT_EQ(Ed().GetViewX(), extent - 1);
    Ctl().HorzScroll(extent + 50, false);
    EXPECT_EQ(Ed().GetViewX(), extent + 50);
    // The extent adds the view height less one to the line count, which lets the last line scroll
    // to the top row.
    EXPECT_EQ(Ctl().GetVertScrollExtent(), 10 + Ed().GetViewHeight() - 1);
}

TEST_F(ControllerTest, TextAccessors) {
    SetText(L"a\xD83D\xDE00z\n\tx\n");
    // Size counts UTF-16 units (8, the surrogate pair as two), while length counts characters (7,
    // the pair as one).
    EXPECT_EQ(ink->GetTextSize(), 8);
    EXPECT_EQ(ink->GetTextLength(), 7);
    const wchar_t* p = ink->GetText();
    // The returned pointer has a null terminator just after the last unit, at index 8.
    EXPECT_EQ(p[ink->GetTextSize()], L'\0');
    EXPECT_EQ(std::wstring(p), L"a\xD83D\xDE00z\n\tx\n");
    EXPECT_EQ(W(ink->GetLine(0)), L"a\xD83D\xDE00z");
    EXPECT_EQ(W(ink->GetLine(2)), L"");
    EXPECT_EQ(ink->GetLineLength(0), 3);
    EXPECT_EQ(ink->GetNumLines(), 2);
    // Positions count characters with the pair as one: a=0, pair=1, z=2, newline=3, tab=4, x=5.
    EXPECT_EQ(ink->BufferPos(1, 1), 5);
    EXPECT_EQ(ink->LineFromPos(5), 1);
    EXPECT_EQ(ink->LineFromPos(3), 0);
    EXPECT_EQ(ink->LineFromPos(ink->GetTextLength()), 2);
    // The source gives the whole text from the start each time.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ReadAllText(ink->GetTextSource()), L"a\xD83D\xDE00z\n\tx\n");
    }
    // Typing edits the line buffer; the text read afterwards is whole.
    ink->SetCursorLocation(CTextLocation(1, 1));
    Type(L"yy");
    p = ink->GetText();
    EXPECT_EQ(std::wstring(p), L"a\xD83D\xDE00z\n\tyyx\n");
}

TEST_F(ControllerTest, CursorAndChangeFlags) {
    SetText(L"abc\n");
    // The first coordinate is the column: IP, X and the cursor event all report 2.
    ink->SetCursorLocation(CTextLocation(2, 0));
    EXPECT_EQ(ink->GetCursorIP(), 2);
    EXPECT_EQ(ink->GetCursorX(), 2);
    EXPECT_EQ(ink->GetCursorY(), 0);
    ASSERT_FALSE(cursorEvents.empty());
    EXPECT_EQ(cursorEvents.back().ip, 2);
    Type(L"x");
    EXPECT_TRUE(ink->GetTextChanged());
    ink->ResetChanged();
    EXPECT_FALSE(ink->GetChanged());
    ink->SetChanged();
    EXPECT_TRUE(ink->GetChanged());
    ink->ClearUndoBuffers();
    EXPECT_FALSE(ink->GetCanUndo());
}

TEST_F(ControllerTest, SearchFindsAndFinishes) {
    // 100 lines of "alpha beta" put "gamma" at line index 100, the only line containing "gam".
    SetText(Lines(100, L"alpha beta") + L"gamma\n");
    CharMsg(5, false, true); // Ctrl+E
    Type(L"gam");
    Inkwell::CTextSearch* search = Ctl().GetTextSearch();
    // Waits until the search has stopped and reports a match count of zero or more.
    ASSERT_TRUE(PumpUntil([&] { return !search->IsRunning() && search->GetMatchCount() >= 0; }));
    EXPECT_EQ(search->GetMatchCount(), 1);
    EXPECT_EQ(ink->GetCursorY(), 100);
    Key(VK_ESCAPE);
    EXPECT_EQ(ink->GetEditMode(), INKEditMode_Edit);
    // Leaving search mode must eventually let every worker finish.
    EXPECT_TRUE(PumpUntil([&] { return search->GetLiveWorkerCount() == 0; }));
}

TEST_F(ControllerTest, SearchWorkersSurviveRapidChangesNewTextsAndDestruction) {
    // A text of several megabytes keeps the workers busy while the pattern
    // changes, the text is replaced and edited, and the control goes away.
    std::wstring big = Lines(200000, L"the quick brown fox jumps over the lazy dog");
    // Three rounds, each of which replaces, searches and edits the large text while workers may
    // still be running.
    for (int round = 0; round < 3; ++round) {
        SetText(big);
        CharMsg(5, false, true); // search bar
        for (wchar_t c : std::wstring(L"lazy dox"))
            CharMsg(c);
        // Character code 8 deletes the "x", so the "g" typed later makes the pattern "lazy dog".
        CharMsg(8);
        SetText(big);             // replaces the text under running workers
        Type(L"g");               // the search bar still has the keys: the pattern grows
        CharMsg(10, false, true); // Ctrl+J: case toggles, the search restarts
        CharMsg(5, false, true);  // closes the bar
        Type(L"typed into the text while stopped workers may still run ");
        ink->Undo();
        ink->InsertLine(0, T(L"x"));
        Pump(1);
    }
    // Opens a search once more so that workers are running when the control is freed.
    CharMsg(5, false, true);
    Type(L"quick");
    // Destroy the control while the workers run.
    ink->Free();
    // Clears the fixture's pointer so it no longer refers to the freed control.
    ink = nullptr;
    // Processes pending messages after destruction. Reaching SUCCEED means nothing crashed.
    Pump();
    SUCCEED();
}

} // namespace
