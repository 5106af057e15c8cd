// Shared fixture of the framework tests: message boxes are answered by a
// script and recorded (no test ever blocks on a box), messages are pumped on
// demand, and every form the application owns is freed after each test.
#pragma once

#include "framework/Application.h"
#include "framework/Control.h"
#include "framework/Form.h"
#include "base/WinApi.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

struct RecordedBox {
    std::wstring Text;
    std::wstring Caption;
    UINT Flags;
};

class FrameworkTest : public ::testing::Test {
protected:
    void SetUp() override {
        fw::Application().SetMessageBoxHandler(
            [this](const std::wstring& text, const std::wstring& caption, UINT flags) {
                boxes.push_back(RecordedBox{text, caption, flags});
                if (onBox)
                    onBox();
                return answer;
            });
    }

    void TearDown() override {
        ReleaseModifiers();
        fw::Application().ProcessMessages();
        fw::Application().DestroyForms();
        fw::Application().SetMessageBoxHandler(nullptr);
    }

    // What is waiting, or until a condition holds.
    static void Pump(int rounds = 3) { testsupport::Pump(rounds); }
    template <class Pred> static bool PumpUntil(Pred pred, DWORD timeoutMs = 5000) {
        return testsupport::PumpUntil(pred, timeoutMs);
    }

    // Shows form, gives control the focus and tells whether it has it (a
    // display may refuse; tests then skip what needs the focus).
    static bool ShowAndFocus(fw::TForm* form, fw::TControl* control) {
        form->Show();
        form->SetFocus();
        Pump();
        control->SetFocus();
        Pump();
        return GetFocus() == control->Handle();
    }

    // The thread's keyboard state as GetKeyState reports it.
    static void SetModifiers(bool shift, bool ctrl, bool alt) {
        BYTE state[256];
        GetKeyboardState(state);
        state[VK_SHIFT] = state[VK_LSHIFT] = shift ? 0x80 : 0;
        state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
        state[VK_MENU] = state[VK_LMENU] = alt ? 0x80 : 0;
        SetKeyboardState(state);
    }
    static void ReleaseModifiers() { SetModifiers(false, false, false); }

    // A key press as the message queue delivers it to window, with the given
    // modifiers held.
    static void PressKey(HWND window, WORD key, bool shift = false, bool ctrl = false,
                         bool alt = false) {
        SetModifiers(shift, ctrl, alt);
        UINT down = alt ? WM_SYSKEYDOWN : WM_KEYDOWN;
        PostMessageW(window, down, key, alt ? (1 | (1 << 29)) : 1);
        Pump(1);
        ReleaseModifiers();
    }

    // A button's click as its parent hears of it.
    static void PostClick(HWND button) {
        PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                     reinterpret_cast<LPARAM>(button));
    }

    std::vector<RecordedBox> boxes;
    int answer = IDOK;
    std::function<void()> onBox;
};
