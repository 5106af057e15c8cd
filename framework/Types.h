// Small value types shared by the framework's classes: the message record of
// a window procedure, shift states, mouse buttons and cursors, alignment,
// anchors, modal results and close actions.
#pragma once

#include "FrameworkApi.h"
#include "base/WinApi.h"

namespace fw {

// One window message as the controls' WndProc and Dispatch see it; Result is
// what the window procedure returns.
struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LRESULT Result = 0;
};

// Shift state: a set of these flags.
enum TShiftStateFlag : unsigned {
    ssShift = 1,
    ssAlt = 2,
    ssCtrl = 4,
    ssLeft = 8,
    ssRight = 16,
    ssMiddle = 32,
};
using TShiftState = unsigned;

enum TMouseButton { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// Mouse cursors. crDefault leaves the choice to the window (an arrow in the
// framework's own windows).
enum TCursor : int {
    crDefault = 0,
    crArrow = -2,
    crCross = -3,
    crIBeam = -4,
    crSizeNESW = -6,
    crSizeNS = -7,
    crSizeNWSE = -8,
    crSizeWE = -9,
    crHourGlass = -11,
    crNo = -18,
    crAppStart = -19,
    crHandPoint = -21,
    crSizeAll = -22,
};

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

constexpr int mrNone = 0;
constexpr int mrOk = IDOK;
constexpr int mrCancel = IDCANCEL;
constexpr int mrAbort = IDABORT;
constexpr int mrRetry = IDRETRY;
constexpr int mrIgnore = IDIGNORE;
constexpr int mrYes = IDYES;
constexpr int mrNo = IDNO;

enum TCloseAction { caNone, caHide, caFree, caMinimize };

// Shift and Ctrl and Alt as the keyboard state reports them now.
FW_API TShiftState KeyboardShiftState();
// The system cursor of a cursor id (crDefault gives the arrow).
FW_API HCURSOR CursorHandle(TCursor cursor);

} // namespace fw
