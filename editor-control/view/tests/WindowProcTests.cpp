// The component's window procedure in a real window on the test display:
// characters (AltGr, surrogate pairs, repeat counts, Alt combinations),
// keys with modifiers, clicks, double and triple clicks with an injected
// clock, a drag with capture and its loss, the wheel, the scroll bars read
// back from the system, the drag timer, the focus and the boundary catch.
#include "ControlTestSupport.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/CEditorWindowInput.h"
#include "editor-control/view/CINKControl.h"
#include "editor-control/view/CRenderer.h"
#include "editor-control/view/CWindowLayout.h"

using namespace InkwellTest;
using Inkwell::CTextLocation;

namespace {

class WindowProcTest : public InkwellWindowTest {};

TEST_F(WindowProcTest, ControlIsBuiltWithItsStylesAndFocus) {
    HWND w = Hwnd();
    LONG style = GetWindowLongW(w, GWL_STYLE);
    EXPECT_TRUE(style & WS_HSCROLL);
    EXPECT_TRUE(style & WS_VSCROLL);
    EXPECT_TRUE(GetWindowLongW(w, GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_FALSE(GetClassLongW(w, GCL_STYLE) & (CS_HREDRAW | CS_VREDRAW));
    EXPECT_TRUE(GetClassLongW(w, GCL_STYLE) & CS_DBLCLKS);
    EXPECT_TRUE(ink->GetController()->IsInitialised());
    EXPECT_TRUE(ink->HasKeyboardFocus());
    EXPECT_EQ(GetFocus(), w);
    EXPECT_EQ(Send(WM_GETDLGCODE), 0x87);
    EXPECT_EQ(ink->Color(), fw::clWindow);
    EXPECT_TRUE(ink->TabStop());
}

TEST_F(WindowProcTest, TypedCharactersIncludingAltGrAndPairs) {
    Type(L"ab");
    CharMsg('c', false, false, false, 3); // repeat count 3
    CharMsg('@', false, true, true);      // AltGr+Q on a German layout
    CharMsg(0x20AC, false, true, true);   // AltGr+E: euro
    CharMsg(0xD83D);                      // a pair in two messages
    CharMsg(0xDE00);
    CharMsg(0xDC00);           // a lone low half: dropped
    CharMsg(27);               // escape: dropped
    CharMsg('z', false, true); // Ctrl+Z: a command, no text
    EXPECT_EQ(Text(), std::wstring(L"ab") + L"ccc@\x20AC\xD83D\xDE00\n" + L"");
}

TEST_F(WindowProcTest, CtrlCommandsAndAltBrackets) {
    SetText(L"x(abc)y\n");
    CharMsg(1, false, true); // Ctrl+A
    EXPECT_TRUE(Ed().IsSelectionNonEmpty());
    CharMsg(1, true, true); // Ctrl+Shift+A clears
    EXPECT_FALSE(Ed().IsSelectionNonEmpty());
    ink->SetCursorLocation(CTextLocation(1, 0));
    // Alt+] goes to the matching bracket; Alt+Shift+] extends.
    CharMsg(']', false, false, true, 1, true);
    int afterPlain = Ed().GetCursorX();
    EXPECT_GT(afterPlain, 1);
    EXPECT_FALSE(Ed().IsSelectionNonEmpty());
    ink->SetCursorLocation(CTextLocation(1, 0));
    CharMsg('}', true, false, true, 1, true);
    EXPECT_EQ(Ed().GetCursorX(), afterPlain);
    EXPECT_TRUE(Ed().IsSelectionNonEmpty());
}

TEST_F(WindowProcTest, SystemCharactersOtherThanBracketsGoToTheDefault) {
    // Alt+F must reach DefWindowProc (menus): the text stays and nothing
    // is thrown or shown.
    SetText(L"a\n");
    CharMsg('f', false, false, true, 1, true);
    EXPECT_EQ(Text(), L"a\n");
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowProcTest, TypingAndKeysIgnoredWhileTheLeftButtonIsHeld) {
    SetKeys(false, false, false, true);
    Send(WM_CHAR, 'q', 1);
    Send(WM_KEYDOWN, VK_RETURN, 1);
    ReleaseKeys();
    EXPECT_EQ(Text(), L"");
}

struct SKeyCase {
    const char* name;
    const wchar_t* text;
    int ip, line;
    int vk;
    bool shift, ctrl;
    const wchar_t* expectText;
    int expectIP, expectLine;
};

TEST_F(WindowProcTest, KeyTableOnTheRealEngine) {
    const SKeyCase cases[] = {
        {"Right", L"abc\n", 0, 0, VK_RIGHT, false, false, L"abc\n", 1, 0},
        {"Ctrl+Right word", L"ab cd\n", 0, 0, VK_RIGHT, false, true, L"ab cd\n", 2, 0},
        {"Down", L"a\nb\n", 0, 0, VK_DOWN, false, false, L"a\nb\n", 0, 1},
        {"End", L"abc\n", 0, 0, VK_END, false, false, L"abc\n", 3, 0},
        {"Ctrl+End", L"a\nbc\n", 0, 0, VK_END, false, true, L"a\nbc\n", 0, 2},
        {"Ctrl+Home", L"a\nbc\n", 1, 1, VK_HOME, false, true, L"a\nbc\n", 0, 0},
        {"Delete", L"abc\n", 1, 0, VK_DELETE, false, false, L"ac\n", 1, 0},
        {"Ctrl+Shift+Delete lines", L"a\nb\nc\n", 0, 1, VK_DELETE, true, true, L"a\nc\n", 0, 1},
        {"Enter", L"ab\n", 1, 0, VK_RETURN, false, false, L"a\nb\n", 0, 1},
        {"Backspace", L"ab\n", 2, 0, VK_BACK, false, false, L"a\n", 1, 0},
        {"Shift+Backspace joins", L"a\nb\n", 1, 1, VK_BACK, true, false, L"ab\n", 1, 0},
        {"Ctrl+Tab types a tab", L"ab\n", 1, 0, VK_TAB, false, true, L"a\tb\n", 2, 0},
        {"plain Tab key does nothing", L"ab\n", 1, 0, VK_TAB, false, false, L"ab\n", 1, 0},
        {"Alt-less F5 does nothing", L"ab\n", 1, 0, VK_F5, false, false, L"ab\n", 1, 0},
    };
    for (const SKeyCase& c : cases) {
        SetText(c.text);
        ink->SetCursorLocation(CTextLocation(c.ip, c.line));
        Key(c.vk, c.shift, c.ctrl);
        EXPECT_EQ(Text(), c.expectText) << c.name;
        EXPECT_EQ(ink->GetCursorIP(), c.expectIP) << c.name;
        EXPECT_EQ(ink->GetCursorY(), c.expectLine) << c.name;
    }
}

TEST_F(WindowProcTest, InsertKeyTogglesOverwriteAndTabCharacterIndents) {
    SetText(L"ab\n");
    Key(VK_INSERT);
    EXPECT_TRUE(Ed().GetOverwrite());
    CharMsg('X');
    EXPECT_EQ(Text(), L"Xb\n");
    Key(VK_INSERT);
    EXPECT_FALSE(Ed().GetOverwrite());
    // A Tab character indents the line; Shift+Tab unindents it.
    CharMsg(9);
    EXPECT_EQ(Text().substr(0, 1), L"\t");
    CharMsg(9, true);
    EXPECT_EQ(Text(), L"Xb\n");
}

TEST_F(WindowProcTest, ClickPlacesTheCursorAndTripleClickSelectsTheLine) {
    SetText(L"hello world\nsecond line\n");
    env.now = 5000;
    LeftDown(CellX(3), RowY(1));
    LeftUp(CellX(3), RowY(1));
    EXPECT_EQ(ink->GetCursorY(), 1);
    EXPECT_EQ(ink->GetCursorX(), 3);
    // Double click selects the word.
    env.now += 100;
    DoubleClickAt(CellX(3) + 10, RowY(1)); // the double click's own position is not recorded
    LeftUp(CellX(3), RowY(1));
    EXPECT_TRUE(Ed().IsSelectionNonEmpty());
    EXPECT_EQ(Ed().GetSelFirstIP(), 0);
    EXPECT_EQ(Ed().GetSelLastIP(), 6);
    // Third press within time and distance of the first press: the line.
    env.now += 500;
    LeftDown(CellX(3) + 4, RowY(1) - 4);
    LeftUp(CellX(3) + 4, RowY(1) - 4);
    EXPECT_TRUE(Ed().IsLineSelection());
    EXPECT_EQ(Ed().GetSelFirstY(), 1);
    // A triple click neither captured the mouse nor started a drag.
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowProcTest, LateThirdPressIsAPlainClick) {
    SetText(L"hello world\n");
    env.now = 5000;
    LeftDown(CellX(2), RowY(0));
    LeftUp(CellX(2), RowY(0));
    DoubleClickAt(CellX(2), RowY(0));
    LeftUp(CellX(2), RowY(0));
    env.now += 501;
    LeftDown(CellX(2), RowY(0));
    LeftUp(CellX(2), RowY(0));
    EXPECT_FALSE(Ed().IsSelectionNonEmpty());
    EXPECT_EQ(ink->GetCursorX(), 2);
}

TEST_F(WindowProcTest, DragSelectsWithCaptureAndEndsWhenTheCaptureIsLost) {
    SetText(L"abcdefgh\nabcdefgh\n");
    LeftDown(CellX(1), RowY(0));
    EXPECT_EQ(GetCapture(), Hwnd());
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CellX(5), RowY(1)));
    EXPECT_TRUE(Ed().IsSelectionNonEmpty());
    EXPECT_EQ(ink->GetCursorY(), 1);
    EXPECT_EQ(ink->GetCursorX(), 5);
    // Another window takes the mouse: the drag ends as a release would.
    HWND other = form->Handle();
    SetCapture(other);
    Pump();
    auto* layout = ink->GetController()->GetLayout();
    EXPECT_EQ(layout->GetCaptureArea(), nullptr);
    ReleaseCapture();
    // The next press works (no "Mouse already captured").
    LeftDown(CellX(2), RowY(0));
    LeftUp(CellX(2), RowY(0));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty()
                                       ? ""
                                       : std::string(boxes[0].text.begin(), boxes[0].text.end()));
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowProcTest, MovesWithTheButtonHeldAreSuppressedAfterAResize) {
    SetText(L"abcdefgh\nabcdefgh\n");
    ink->SetCursorLocation(CTextLocation(0, 0));
    RECT r;
    GetWindowRect(form->Handle(), &r);
    SetWindowPos(form->Handle(), nullptr, 0, 0, r.right - r.left - 8, r.bottom - r.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CellX(5), RowY(1)));
    EXPECT_FALSE(Ed().IsSelectionNonEmpty());
    // A press clears the suppression.
    LeftDown(CellX(1), RowY(0));
    Send(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(CellX(5), RowY(1)));
    LeftUp(CellX(5), RowY(1));
    EXPECT_TRUE(Ed().IsSelectionNonEmpty());
}

TEST_F(WindowProcTest, WheelNotchesLinesPagesAndHalfNotches) {
    std::wstring text;
    for (int i = 0; i < 200; ++i)
        text += L"line\n";
    SetText(text);
    const int vh = Ed().GetViewHeight();
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, -240), 0);
    EXPECT_EQ(ink->GetViewLine(), 6);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    EXPECT_EQ(ink->GetViewLine(), 6);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, 60), 0);
    EXPECT_EQ(ink->GetViewLine(), 3);
    Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(ink->GetViewLine(), 3 + vh);
    // One screen per notch.
    env.wheelLines = WHEEL_PAGESCROLL;
    Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(ink->GetViewLine(), 3 + 2 * vh);
    env.wheelLines = 3;
    // Shift moves the cursor instead.
    ink->SetCursorLocation(CTextLocation(0, 199));
    int view = ink->GetViewLine();
    Send(WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, static_cast<WORD>(-120)), 0);
    EXPECT_EQ(ink->GetCursorY(), 200); // the line after the final newline
    EXPECT_EQ(ink->GetViewLine() >= view, true);
    // Plain wheel never scrolls the last line above the top.
    for (int i = 0; i < 20; ++i)
        Send(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-1200)), 0);
    EXPECT_EQ(ink->GetViewLine(), 199);
}

TEST_F(WindowProcTest, ScrollBarsFollowTheViewAndTheThumbUses32Bits) {
    std::wstring text;
    text.reserve(70001 * 2);
    for (int i = 0; i < 70000; ++i)
        text += L"\n";
    SetText(text);
    Inkwell::CTextEditor& ed = Ed();
    SCROLLINFO v = ScrollInfo(SB_VERT);
    EXPECT_EQ(v.nMin, 0);
    EXPECT_EQ(v.nMax, 70000 + ed.GetViewHeight() - 2);
    EXPECT_EQ(static_cast<int>(v.nPage), ed.GetViewHeight());
    EXPECT_EQ(v.nPos, 0);
    SCROLLINFO h = ScrollInfo(SB_HORZ);
    EXPECT_EQ(h.nMax, ed.GetWidestWidth() + (ed.GetViewWidth() - ed.GetViewWidth() / 2) - 1);
    EXPECT_EQ(static_cast<int>(h.nPage), ed.GetViewWidth());
    // SetViewLine refreshes the bar at once.
    ink->SetViewLine(12345);
    EXPECT_EQ(ScrollInfo(SB_VERT).nPos, 12345);
    // Thumb tracking beyond 65535: the 32-bit tracking position counts. The
    // tracking position is the bar's; set the position the thumb stands at.
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    si.fMask = SIF_POS;
    si.nPos = 68000;
    SetScrollInfo(Hwnd(), SB_VERT, &si, FALSE);
    SCROLLINFO track = ScrollInfo(SB_VERT);
    Send(WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(track.nTrackPos)), 0);
    EXPECT_EQ(ink->GetViewLine(), track.nTrackPos);
    // Line down, page up, and the clamp to the last line.
    ink->SetViewLine(100);
    Send(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(ink->GetViewLine(), 101);
    Send(WM_VSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(ink->GetViewLine(), 101 - ed.GetViewHeight());
    ink->SetViewLine(69999);
    Send(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(ink->GetViewLine(), 69999);
    EXPECT_EQ(ScrollInfo(SB_VERT).nPos, 69999);
}

TEST_F(WindowProcTest, HorizontalLineRightPassesTheExtentButPagesDoNot) {
    SetText(L"abc\n");
    const int extent = ink->GetController()->GetHorzScrollExtent();
    ink->GetController()->HorzScroll(extent - 1, true);
    EXPECT_EQ(Ed().GetViewX(), extent - 1);
    Send(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(Ed().GetViewX(), extent);
    Send(WM_HSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(Ed().GetViewX(), extent - 1);
    for (int i = 0; i < 20; ++i)
        Send(WM_HSCROLL, SB_PAGEUP, 0);
    EXPECT_EQ(Ed().GetViewX(), 0);
}

// The last line is the lowest top line: scrolling to the line count, a line
// down from there, or asking for any line past it shows the last line.
TEST_F(WindowProcTest, VerticalScrollStopsAtTheLastLine) {
    SetText(L"a\nb\nc\n");
    ink->GetController()->VertScroll(3);
    EXPECT_EQ(ink->GetViewLine(), 2);
    Send(WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(ink->GetViewLine(), 2);
    Send(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(ink->GetViewLine(), 2);
    ink->SetViewLine(2147483646);
    EXPECT_EQ(ink->GetViewLine(), 2);
    // Undo, Redo and keys after it work as usual.
    Type(L"x");
    ink->Undo();
    ink->Redo();
    Key(VK_DOWN);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowProcTest, EmptyTextVerticalScrollStaysAtZero) {
    SetText(L"");
    Send(WM_VSCROLL, SB_LINEDOWN, 0);
    Send(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(ink->GetViewLine(), 0);
}

TEST_F(WindowProcTest, DragTimerScrollsWhileThePointerIsOutside) {
    std::wstring text;
    for (int i = 0; i < 100; ++i)
        text += L"some text on a line\n";
    SetText(text);
    LeftDown(CellX(1), RowY(1));
    ASSERT_EQ(GetCapture(), Hwnd());
    // Put the pointer well below the control and let the timer run.
    RECT r;
    GetClientRect(Hwnd(), &r);
    POINT p{CellX(2), r.bottom + 200};
    ClientToScreen(Hwnd(), &p);
    SetCursorPos(p.x, p.y);
    EXPECT_TRUE(PumpUntil([&] { return ink->GetViewLine() > 2; }, 5000));
    LeftUp(CellX(2), RowY(1));
    EXPECT_EQ(GetCapture(), nullptr);
    int view = ink->GetViewLine();
    Pump(5);
    Sleep(250);
    Pump(5);
    EXPECT_EQ(ink->GetViewLine(), view); // the timer stopped with the drag
}

TEST_F(WindowProcTest, UnknownTimerAndWorkerMessagesAreIgnored) {
    Send(WM_TIMER, 77, 0);
    Send(WM_USER, 0x12345678, 0);
    Send(WM_USER, 0, 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(WindowProcTest, FailureInsideAMessageIsShownAndTheControlGoesOn) {
    SetText(L"abc\n");
    // A second set-focus while focused fails in INKEnter; the boundary shows
    // it and the process lives.
    Send(WM_SETFOCUS, 0, 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"JInkwell::INKEnter() - Already has focus");
    Type(L"x");
    EXPECT_EQ(Text(), L"xabc\n");
}

TEST_F(WindowProcTest, FocusLossAndGainRunTheControllersHandlers) {
    HWND other = form->Handle();
    SetFocus(other);
    Pump();
    EXPECT_FALSE(ink->HasKeyboardFocus());
    EXPECT_FALSE(ink->GetController()->QueryComponentState());
    LeftDown(CellX(0), RowY(0)); // a click takes the focus back
    LeftUp(CellX(0), RowY(0));
    EXPECT_TRUE(ink->HasKeyboardFocus());
    EXPECT_TRUE(boxes.empty());
}

// A window that holds the focus elsewhere (a dialog in front of the
// document) while keys and characters are posted to the control: they edit
// the text at the cursor, as a system edit control does, and the control
// neither takes the focus nor makes a caret. A click then gives the focus
// back and typing goes on at the same cursor.
TEST_F(WindowProcTest, PostedKeysAndCharactersEditWithoutTheFocus) {
    SetText(L"abc\ndef\n");
    SetFocus(form->Handle());
    Pump();
    ASSERT_FALSE(ink->HasKeyboardFocus());
    ASSERT_FALSE(ink->GetTextChanged());
    PostMessageW(Hwnd(), WM_KEYDOWN, VK_END, 1);
    for (wchar_t c : std::wstring(L"xy"))
        PostMessageW(Hwnd(), WM_CHAR, c, 1);
    Pump();
    EXPECT_EQ(Text(), L"abcxy\ndef\n");
    EXPECT_TRUE(ink->GetTextChanged());
    EXPECT_EQ(GetFocus(), form->Handle());
    EXPECT_FALSE(ink->HasKeyboardFocus());
    EXPECT_FALSE(ink->GetController()->GetRenderer()->IsCaretCreated());
    LeftDown(CellX(5), RowY(0));
    LeftUp(CellX(5), RowY(0));
    ASSERT_TRUE(ink->HasKeyboardFocus());
    EXPECT_TRUE(ink->GetController()->GetRenderer()->IsCaretCreated());
    Type(L"z");
    EXPECT_EQ(Text(), L"abcxyz\ndef\n");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
