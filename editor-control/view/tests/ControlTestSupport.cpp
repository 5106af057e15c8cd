/*
 * Implements the shared window fixture: conversions between tlib::TString and std::wstring, the
 * keyboard-state setter that every simulated key, character and mouse message relies on, and
 * per-test setup and teardown. SetUp fixes the cell metrics, routes message boxes into boxes,
 * builds a fresh JInkwell on a form kept for the whole program, and wires its events into the
 * recording vectors. Each input helper sets the modifiers, sends the message synchronously with
 * SendMessageW, and releases the keys again, so no modifier leaks into the next step.
 */
#include "ControlTestSupport.h"

#include "editor-control/text/CTextEditor.h"
#include "editor-control/view/CINKControl.h"

namespace InkwellTest {

// Copies exactly length units from GetData, so embedded zeros survive and no terminator is needed.
std::wstring W(const tlib::TString& s) {
    return std::wstring(s.GetData(), s.GetData() + s.length);
}

tlib::TString T(const std::wstring& s) {
    return tlib::TString(static_cast<uint32_t>(s.size()), s.data());
}

void SetKeys(bool shift, bool ctrl, bool alt, bool leftButton) {
    // Reads the current state first so every key other than the modifiers and the left button
    // keeps its value.
    BYTE state[256];
    GetKeyboardState(state);
    // 0x80 is the high bit GetKeyState reports as down; the generic and left-hand codes are both
    // set so either kind of query sees the same state.
    state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
    state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
    state[VK_MENU] = state[VK_LMENU] = alt ? 0x80 : 0;
    state[VK_LBUTTON] = leftButton ? 0x80 : 0;
    SetKeyboardState(state);
}

void ReleaseKeys() {
    SetKeys(false, false, false, false);
}

fw::TForm* InkwellWindowTest::sharedForm = nullptr;

void InkwellWindowTest::SetUp() {
    Inkwell::CCellMetrics::SetForTesting(CellW, CellH, 96, 96);
    fw::Application().SetTitle("Quillbox 0.3");
    // Boxes are recorded and answered IDOK without a window appearing; a test may install its own
    // handler, as the copy-failure test does.
    fw::Application().SetMessageBoxHandler(
        [this](const std::wstring& text, const std::wstring& caption, UINT flags) {
            boxes.push_back(SBox{text, caption, flags});
            return IDOK;
        });
    // Clears any modifier a previous test left set in the thread's state.
    ReleaseKeys();
    // One form serves every test of the program (freeing a form costs
    // seconds under Wine); each test gets a control of its own.
    if (!sharedForm) {
        sharedForm = new fw::TForm(nullptr);
    }
    form = sharedForm;
    // Set on every test so each control starts in the same ClientWidth x ClientHeight area of the
    // shared form.
    form->SetClientSize(ClientWidth, ClientHeight);
    ink = new JInkwell(form);
    // Installed before anything runs, so clock, double-click and wheel settings come from the fake
    // and the test can move the clock.
    ink->SetInputEnvironment(&env);
    ink->OnCursorMove = [this](fw::TObject*, int y, int ip, int x) {
        cursorEvents.push_back({y, ip, x});
    };
    ink->OnChangedChange = [this](fw::TObject*, bool a, bool b) {
        changedEvents.push_back({a, b});
    };
    ink->OnUndoStateChange = [this](fw::TObject*, bool a, bool b) { undoEvents.push_back({a, b}); };
    ink->OnEditModeChange = [this](fw::TObject*, Inkwell::INKEditMode m) {
        modeEvents.push_back(m);
    };
    ink->SetParent(form);
    ink->SetAlign(fw::alClient);
    form->Show();
    Pump();
    // Pumps before and after focusing so the show and focus messages are handled before the test
    // body sends input.
    SetForegroundWindow(form->Handle());
    ink->SetFocus();
    Pump();
}

void InkwellWindowTest::TearDown() {
    ReleaseKeys();
    // Only the control is freed; the shared form outlives the test, and the pump lets the
    // destruction messages run before the box handler is removed.
    if (ink)
        ink->Free();
    ink = nullptr;
    Pump();
    fw::Application().SetMessageBoxHandler(nullptr);
}

void InkwellWindowTest::Key(int vk, bool shift, bool ctrl) {
    SetKeys(shift, ctrl, false);
    Send(WM_KEYDOWN, static_cast<WPARAM>(vk), 1);
    ReleaseKeys();
}

void InkwellWindowTest::CharMsg(unsigned unit, bool shift, bool ctrl, bool alt, int repeat,
                                bool system) {
    SetKeys(shift, ctrl, alt);
    // Low 16 bits carry the repeat count and bit 29 the context code set when Alt is held: repeat
    // 1 with Alt gives 0x20000001.
    LPARAM l = static_cast<LPARAM>(repeat & 0xFFFF) | (alt ? (1 << 29) : 0);
    Send(system ? WM_SYSCHAR : WM_CHAR, unit, l);
    ReleaseKeys();
}

// One WM_CHAR per UTF-16 unit, so a supplementary character arrives as two messages, its
// surrogates in order.
void InkwellWindowTest::Type(const std::wstring& s) {
    for (wchar_t c : s)
        CharMsg(c);
}

void InkwellWindowTest::LeftDown(int x, int y, WPARAM flags) {
    Send(WM_LBUTTONDOWN, flags, MAKELPARAM(x, y));
}

void InkwellWindowTest::LeftUp(int x, int y) {
    Send(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void InkwellWindowTest::DoubleClickAt(int x, int y) {
    Send(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y));
}

void InkwellWindowTest::SetText(const std::wstring& s) {
    ink->SetBuffer(s.c_str(), static_cast<int>(s.size()));
}

std::wstring InkwellWindowTest::Text() {
    const wchar_t* p = ink->GetText();
    // Uses GetTextSize rather than a terminator, so the returned string has exactly the control's
    // length.
    return std::wstring(p, p + ink->GetTextSize());
}

Inkwell::CTextEditor& InkwellWindowTest::Ed() {
    return *ink->GetController()->GetTextEditor();
}

SCROLLINFO InkwellWindowTest::ScrollInfo(int bar) {
    SCROLLINFO si{};
    si.cbSize = sizeof(si);
    // SIF_ALL asks for range, page and positions together; if GetScrollInfo fails the zeroed
    // fields are returned.
    si.fMask = SIF_ALL;
    GetScrollInfo(Hwnd(), bar, &si);
    return si;
}

} // namespace InkwellTest
