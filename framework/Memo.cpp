#include "Memo.h"

#include "FlagScope.h"
#include "Screen.h"

#include <algorithm>

namespace fw {

TMemo::TMemo(TComponent* owner) : TEdit(owner) {
    width = ScaleX(185);
    height = ScaleY(89);
}

void TMemo::CreateParams(TCreateParams& params) {
    TEdit::CreateParams(params);
    params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (wordWrap)
        params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
    else
        params.Style |= WS_HSCROLL | WS_VSCROLL;
    if (!border)
        params.ExStyle &= ~static_cast<DWORD>(WS_EX_CLIENTEDGE);
}

void TMemo::InitializeWnd() {
    TEdit::InitializeWnd();
    UpdateScrollBar();
}

void TMemo::SetBorder(bool value) {
    border = value;
    if (!HandleAllocated())
        return;
    HWND window = Handle();
    LONG ex = GetWindowLongW(window, GWL_EXSTYLE);
    ex = value ? (ex | WS_EX_CLIENTEDGE) : (ex & ~static_cast<LONG>(WS_EX_CLIENTEDGE));
    SetWindowLongW(window, GWL_EXSTYLE, ex);
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    UpdateScrollBar();
}

void TMemo::SetText(const std::string& value) {
    TEdit::SetText(value);
    UpdateScrollBar();
}

void TMemo::Resized() {
    TEdit::Resized();
    UpdateScrollBar();
}

void TMemo::FontChanged() {
    TEdit::FontChanged();
    UpdateScrollBar();
}

void TMemo::Dispatch(TMessage& message) {
    TEdit::Dispatch(message);
    // Whatever may have moved the lines: the bar follows.
    switch (message.Msg) {
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case WM_KEYDOWN:
    case WM_CHAR:
    case WM_PASTE:
    case WM_CUT:
    case WM_CLEAR:
    case WM_UNDO:
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
    case EM_REPLACESEL:
    case EM_LINESCROLL:
    case EM_SCROLLCARET:
        UpdateScrollBar();
        break;
    default:
        break;
    }
}

// The edit box was made without WS_VSCROLL, so it never touches the bar:
// the bar is shown, hidden and set here, from the box's line count, its
// first visible line and the lines its formatting rectangle holds. Showing
// the bar narrows the text and can only add lines, hiding it only removes
// some, so one decision holds.
void TMemo::UpdateScrollBar() {
    if (!wordWrap || updatingBar || !HandleAllocated() || Destroying())
        return;
    TFlagScope scope(updatingBar);
    HWND window = Handle();
    auto visibleLines = [&] {
        RECT rect{};
        SendMessageW(window, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&rect));
        HDC dc = GetDC(window);
        HGDIOBJ old = SelectObject(dc, Font().Handle());
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, old);
        ReleaseDC(window, dc);
        return std::max<int>(1, (rect.bottom - rect.top) / std::max<int>(1, metrics.tmHeight));
    };
    auto lineCount = [&] { return static_cast<int>(SendMessageW(window, EM_GETLINECOUNT, 0, 0)); };
    const bool shown = (GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0;
    const bool needed = lineCount() > visibleLines();
    if (needed != shown)
        ShowScrollBar(window, SB_VERT, needed);
    const int first = static_cast<int>(SendMessageW(window, EM_GETFIRSTVISIBLELINE, 0, 0));
    if (!needed) {
        if (first > 0)
            SendMessageW(window, EM_LINESCROLL, 0, -first);
        return;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof(info);
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = lineCount() - 1;
    info.nPage = static_cast<UINT>(visibleLines());
    info.nPos = first;
    SetScrollInfo(window, SB_VERT, &info, TRUE);
}

} // namespace fw
