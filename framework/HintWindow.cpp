/*
 * Keeps one tooltip control for the whole process, made on demand, and registers each control that
 * has a hint as a tool keyed by its window handle. A tool is named by the pair of parent window
 * and control window, so tools records, for each registered control window, the parent it was
 * added under. Update adds a tool, changes its text or adds it again under a new parent, and
 * Remove deletes it through the recorded parent.
 */
#include "HintWindow.h"

#include "CommonControls.h"
#include "Application.h"
#include "Control.h"
#include "Exception.h"
#include "Strings.h"

#include <commctrl.h>

namespace fw {

namespace {

// Long paths wrap instead of running off the screen.
constexpr int kMaxTipWidth = 600;

// TTF_IDISHWND makes the control's whole window the tool area, and TTF_SUBCLASS lets the tooltip
// watch that window's mouse messages itself.
TTTOOLINFOW ToolOf(HWND controlWindow, HWND parentWindow) {
    TTTOOLINFOW info{};
    info.cbSize = sizeof(info);
    info.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
    info.hwnd = parentWindow;
    info.uId = reinterpret_cast<UINT_PTR>(controlWindow);
    return info;
}

} // namespace

THintWindow& THintWindow::Instance() {
    // Never destroyed: its window belongs to the process until it ends.
    static THintWindow* instance = new THintWindow;
    return *instance;
}

HWND THintWindow::Handle() {
    // Built again if the window has been destroyed.
    if (window && IsWindow(window))
        return window;
    InitCommonControlClasses(ICC_WIN95_CLASSES);
    // Topmost and owned by the application window. TTS_NOPREFIX shows '&' as typed, and
    // TTS_ALWAYSTIP shows tips even while the owner is inactive.
    window = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, Application().Handle(), nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!window)
        throw Exception("THintWindow::Handle() - CreateWindowEx() failed");
    SendMessageW(window, TTM_SETMAXTIPWIDTH, 0, kMaxTipWidth);
    return window;
}

void THintWindow::Update(TControl* control) {
    // Nothing is registered until the control has a window.
    if (!control->HandleAllocated())
        return;
    HWND controlWindow = control->Handle();
    if (control->Hint().empty()) {
        Remove(controlWindow);
        return;
    }
    std::wstring text = AnsiToWide(control->Hint());
    HWND parentWindow = GetParent(controlWindow);
    HWND tips = Handle();
    auto known = tools.find(controlWindow);
    // The old tool is removed so that it is added again below under its new parent.
    if (known != tools.end() && known->second != parentWindow)
        Remove(controlWindow); // moved to another parent: a new tool
    TTTOOLINFOW info = ToolOf(controlWindow, parentWindow);
    // text only has to outlive the SendMessageW calls below, which return before Update does.
    info.lpszText = const_cast<wchar_t*>(text.c_str());
    if (tools.count(controlWindow)) {
        SendMessageW(tips, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&info));
        return;
    }
    // The tool is recorded only after the tooltip accepts it.
    if (!SendMessageW(tips, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info)))
        throw Exception("THintWindow::Update() - TTM_ADDTOOL failed");
    tools[controlWindow] = parentWindow;
}

void THintWindow::Remove(HWND controlWindow) {
    auto known = tools.find(controlWindow);
    if (known == tools.end())
        return;
    // Built before the erase, which would otherwise invalidate the recorded parent.
    TTTOOLINFOW info = ToolOf(controlWindow, known->second);
    tools.erase(known);
    // The entry is dropped even when the tooltip window is gone.
    if (window && IsWindow(window))
        SendMessageW(window, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&info));
}

} // namespace fw
