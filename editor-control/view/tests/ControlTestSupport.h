// Shared fixture of the editor control's tests: a JInkwell on a framework
// form under the test display, with a fixed 8 x 16 cell at 96 dots per inch,
// an input environment whose clock the test moves, recorded message boxes
// and recorded events. Messages are sent straight to the control's window;
// modifier keys are set through the thread's keyboard state.
#pragma once

#include "editor-control/text/CCellMetrics.h"
#include "editor-control/view/IInputEnvironment.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Application.h"
#include "framework/Form.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace InkwellTest {

class FakeEnvironment : public Inkwell::IInputEnvironment {
public:
    DWORD now = 100000;
    UINT doubleClickTime = 500;
    int doubleClickWidth = 4;
    int doubleClickHeight = 4;
    UINT wheelLines = 3;

    DWORD TickCount() override { return now; }
    UINT DoubleClickTime() override { return doubleClickTime; }
    int DoubleClickWidth() override { return doubleClickWidth; }
    int DoubleClickHeight() override { return doubleClickHeight; }
    UINT WheelScrollLines() override { return wheelLines; }
};

struct SBox {
    std::wstring text;
    std::wstring caption;
    UINT flags;
};

std::wstring W(const tlib::TString& s);
tlib::TString T(const std::wstring& s);

// The thread's keyboard state as GetKeyState reports it.
void SetKeys(bool shift, bool ctrl, bool alt, bool leftButton = false);
void ReleaseKeys();
// Dispatches what is waiting, a few rounds.
inline void Pump(int rounds = 3) {
    testsupport::Pump(rounds);
}
// Pumps until pred holds or the time is up.
template <class Pred> bool PumpUntil(Pred pred, DWORD timeoutMs = 10000) {
    return testsupport::PumpUntil(pred, timeoutMs);
}

class InkwellWindowTest : public ::testing::Test {
protected:
    static constexpr int CellW = 8;
    static constexpr int CellH = 16;
    // The text's first cell column in client pixels: the margin (72), the
    // free pixel column, and the text's one-pixel inset.
    static constexpr int TextLeft = 72 + 1 + 1;
    static constexpr int ClientWidth = 72 + 1 + 2 + 60 * CellW + 40;
    static constexpr int ClientHeight = 20 * CellH + 30;
    static fw::TForm* sharedForm;

    void SetUp() override;
    void TearDown() override;

    HWND Hwnd() { return ink->Handle(); }
    LRESULT Send(UINT msg, WPARAM w = 0, LPARAM l = 0) { return SendMessageW(Hwnd(), msg, w, l); }
    // A key press with the modifiers held (WM_KEYDOWN).
    void Key(int vk, bool shift = false, bool ctrl = false);
    // A WM_CHAR (or WM_SYSCHAR) with the modifiers held.
    void CharMsg(unsigned unit, bool shift = false, bool ctrl = false, bool alt = false,
                 int repeat = 1, bool system = false);
    void Type(const std::wstring& s);
    // Client pixels of the middle of a cell's left edge of the text.
    int CellX(int cell) { return TextLeft + cell * CellW; }
    int RowY(int row) { return row * CellH + CellH / 2; }
    void LeftDown(int x, int y, WPARAM flags = MK_LBUTTON);
    void LeftUp(int x, int y);
    void DoubleClickAt(int x, int y);
    void SetText(const std::wstring& s);
    std::wstring Text();
    Inkwell::CTextEditor& Ed();
    SCROLLINFO ScrollInfo(int bar);

    FakeEnvironment env;
    fw::TForm* form = nullptr;
    JInkwell* ink = nullptr;
    std::vector<SBox> boxes;
    struct SCursorEvent {
        int y, ip, x;
    };
    std::vector<SCursorEvent> cursorEvents;
    std::vector<std::pair<bool, bool>> changedEvents;
    std::vector<std::pair<bool, bool>> undoEvents;
    std::vector<Inkwell::INKEditMode> modeEvents;
};

} // namespace InkwellTest
