// The search bar's and the go-to-line bar's input through the component:
// digit sequences of the go-to-line bar, editing the search string (whole
// characters), the case option, moving between matches, and the wheel
// under a bar.
#include "ControlTestSupport.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/text/CTextSearch.h"
#include "editor-control/view/CINKControl.h"

using namespace InkwellTest;
using Inkwell::CTextLocation;

namespace {

class BarInputTest : public InkwellWindowTest {
protected:
    void SetUp() override {
        InkwellWindowTest::SetUp();
        std::wstring text;
        for (int i = 0; i < 120; ++i)
            text += L"line " + std::to_wstring(i + 1) + L"\n";
        SetText(text);
    }
    Inkwell::CTextSearch* Search() { return ink->GetController()->GetTextSearch(); }
    std::wstring Pattern() { return W(Search()->GetString()); }
    bool WaitForSearch() {
        return PumpUntil([&] { return !Search()->IsRunning(); });
    }
};

struct SGotoCase {
    const char* name;
    const wchar_t* keys; // '<' is backspace
    int number;
    int cursorLine; // -1: where it was
};

TEST_F(BarInputTest, GotoLineDigitSequences) {
    const SGotoCase cases[] = {
        {"1 2 5 ignores the 5", L"125", 12, 11},
        {"1 2 1 reaches the end line", L"121", 121, 120},
        {"leading 0 ignored", L"07", 7, 6},
        {"backspace on 0 keeps 0", L"<<", 0, -1},
        {"backspace removes the last digit", L"34<", 3, 2},
        {"backspace to 0 leaves the view", L"9<", 0, 8},
        {"letters ignored", L"a5b", 5, 4},
    };
    for (const SGotoCase& c : cases) {
        ink->SetCursorLocation(CTextLocation(0, 50));
        CharMsg(7, false, true); // Ctrl+G
        ASSERT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_GotoLine) << c.name;
        for (const wchar_t* k = c.keys; *k; ++k)
            CharMsg(*k == L'<' ? 8 : *k);
        EXPECT_EQ(ink->GetController()->GetGotoLine(), c.number) << c.name;
        EXPECT_EQ(ink->GetCursorY(), c.cursorLine < 0 ? 50 : c.cursorLine) << c.name;
        Key(VK_RETURN); // closes the bar; the cursor stays
        EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Edit) << c.name;
        EXPECT_EQ(ink->GetCursorY(), c.cursorLine < 0 ? 50 : c.cursorLine) << c.name;
    }
}

// The host sets a shorter text while the bar holds 111: Backspace leaves 11,
// past the two lines there are now, and goes to the last line instead.
TEST_F(BarInputTest, GotoLineBackspaceStaysInATextMadeShorter) {
    CharMsg(7, false, true);
    for (int i = 0; i < 3; ++i)
        CharMsg(L'1');
    ASSERT_EQ(ink->GetCursorY(), 110);
    ink->SetBuffer(L"b c\t\n", -1);
    CharMsg(8);
    EXPECT_EQ(ink->GetController()->GetGotoLine(), 2);
    EXPECT_EQ(ink->GetCursorY(), 1);
    CharMsg(8);
    EXPECT_EQ(ink->GetController()->GetGotoLine(), 0);
    EXPECT_EQ(ink->GetCursorY(), 1);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BarInputTest, GotoLineBarSwitchesToSearchAndCloses) {
    CharMsg(7, false, true);
    CharMsg(5, false, true); // Ctrl+E: the search bar replaces it
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Search);
    CharMsg(7, false, true); // Ctrl+G from the search bar
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_GotoLine);
    EXPECT_FALSE(Search()->IsStarted());
    Key(VK_ESCAPE);
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Edit);
}

TEST_F(BarInputTest, SearchStringEditingAndCaseOption) {
    CharMsg(5, false, true);
    CharMsg(8); // backspace on an empty string: nothing
    EXPECT_EQ(Pattern(), L"");
    CharMsg('l');
    CharMsg('E', true); // Shift+E: appended and case-sensitive
    EXPECT_EQ(Pattern(), L"lE");
    EXPECT_TRUE(Search()->GetCaseSensitive());
    CharMsg('e');
    EXPECT_TRUE(Search()->GetCaseSensitive());
    CharMsg(10, false, true); // Ctrl+J toggles
    EXPECT_FALSE(Search()->GetCaseSensitive());
    CharMsg(10, false, true);
    EXPECT_TRUE(Search()->GetCaseSensitive());
    CharMsg('1', true); // Shift with a digit: no case change needed
    EXPECT_EQ(Pattern(), L"lEe1");
    // A supplementary character arrives in two messages and leaves whole.
    CharMsg(0xD83D);
    CharMsg(0xDE00);
    EXPECT_EQ(Pattern(), L"lEe1\xD83D\xDE00");
    CharMsg(8);
    EXPECT_EQ(Pattern(), L"lEe1");
    CharMsg(8);
    EXPECT_EQ(Pattern(), L"lEe");
    // Control codes and Ctrl+Enter do nothing.
    CharMsg(27);
    Key(VK_RETURN, false, true);
    EXPECT_EQ(Pattern(), L"lEe");
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Search);
    WaitForSearch();
    EXPECT_TRUE(boxes.empty());
}

// Ctrl+Enter and Ctrl+J both arrive as the character 10: the key that made
// it decides. Real key presses go through TranslateMessage, as the message
// loop delivers them.
TEST_F(BarInputTest, CtrlEnterDoesNothingWhileCtrlJTogglesTheCase) {
    CharMsg(5, false, true);
    Type(L"line");
    ASSERT_FALSE(Search()->GetCaseSensitive());
    // Presses vk with Ctrl held; answers the characters 10 it produced.
    auto press = [&](int vk) {
        SetKeys(false, true, false);
        PostMessageW(Hwnd(), WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
        int tens = 0;
        MSG msg;
        while (PeekMessageW(&msg, Hwnd(), WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
            tens += msg.message == WM_CHAR && msg.wParam == 10;
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        ReleaseKeys();
        return tens;
    };
    const struct {
        const char* name;
        int vk;
        bool caseSensitive;
    } presses[] = {{"Ctrl+Enter", VK_RETURN, false},
                   {"Ctrl+J", 'J', true},
                   {"Ctrl+Enter again", VK_RETURN, true},
                   {"Ctrl+J again", 'J', false}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(1, press(p.vk));
        EXPECT_EQ(Search()->GetCaseSensitive(), p.caseSensitive);
        EXPECT_EQ(Pattern(), L"line");
        EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Search);
    }
    WaitForSearch();
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BarInputTest, FindNextAndPreviousWithEnterAndF3) {
    ink->SetCursorLocation(CTextLocation(0, 10));
    CharMsg(5, false, true);
    Type(L"line 5");
    ASSERT_TRUE(WaitForSearch());
    // "line 5", "line 50".."line 59": the first after the cursor is line 50.
    EXPECT_EQ(Search()->GetMatchCount(), 11);
    EXPECT_EQ(ink->GetCursorY(), 49);
    Key(VK_RETURN);
    ASSERT_TRUE(WaitForSearch());
    EXPECT_EQ(ink->GetCursorY(), 50);
    Key(VK_F3, true); // Shift+F3: backwards
    ASSERT_TRUE(WaitForSearch());
    EXPECT_TRUE(Search()->IsBackwards());
    EXPECT_EQ(ink->GetCursorY(), 49);
    Key(VK_F3);
    ASSERT_TRUE(WaitForSearch());
    EXPECT_FALSE(Search()->IsBackwards());
    // F3 in the editor repeats the last search.
    Key(VK_ESCAPE);
    ASSERT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Edit);
    ink->SetCursorLocation(CTextLocation(0, 0));
    Key(VK_F3);
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Search);
    ASSERT_TRUE(WaitForSearch());
    EXPECT_EQ(Pattern(), L"line 5");
    EXPECT_EQ(ink->GetCursorY(), 4);
}

TEST_F(BarInputTest, WheelUnderABarScrollsTheText) {
    CharMsg(5, false, true);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(ink->GetViewLine(), 6);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-240)), 0);
    EXPECT_EQ(ink->GetViewLine(), 6);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(ink->GetViewLine(), 6 + ink->GetController()->GetTextEditor()->GetViewHeight());
    EXPECT_EQ(ink->GetEditMode(), Inkwell::INKEditMode_Search);
    // A press in the text while the bar is open moves nothing.
    ink->SetCursorLocation(CTextLocation(0, 7));
    LeftDown(CellX(3), RowY(2));
    LeftUp(CellX(3), RowY(2));
    EXPECT_EQ(ink->GetCursorY(), 7);
    EXPECT_EQ(GetCapture(), nullptr);
}

} // namespace
