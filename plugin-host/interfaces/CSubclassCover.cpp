/*
 * Runs a plug-in's subclass procedure on a framework window inside a fault trap, so that a fault
 * there ends only the message being handled. Cover stores the plug-in's procedure in a window
 * property and installs CoverProc in its place. For each message, CoverProc reads the property,
 * calls the stored procedure through CFaultTrap::Run, and returns its result. If the call faults,
 * or if the library is faulted or unregistered, the message goes to the framework's procedure
 * instead.
 */
#include "plugin-host/interfaces/CSubclassCover.h"

#include "plugin-host/interfaces/CFaultBlame.h"
#include "plugin-host/interfaces/CFaultTrap.h"
#include "plugin-host/interfaces/CPluginFaultGuard.h"
#include "plugin-host/interfaces/CPluginModules.h"

#include "framework/Control.h"

namespace {

// The plug-in's procedure that the cover stands in for.
constexpr wchar_t kProcedure[] = L"QbPluginProcedure";

// The trap passes its callee a single pointer, so the arguments travel in, and the result travels
// back, through this one struct.
struct SCall {
    WNDPROC procedure;
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    LRESULT result;
};

void CallProcedure(void* argument) {
    auto* call = static_cast<SCall*>(argument);
    call->result =
        CallWindowProcW(call->procedure, call->window, call->message, call->wParam, call->lParam);
}

LRESULT CALLBACK CoverProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto procedure = reinterpret_cast<WNDPROC>(GetPropW(window, kProcedure));
    // The procedure is read before the property is removed, so WM_NCDESTROY, the window's last
    // message, still reaches the plug-in's procedure.
    if (message == WM_NCDESTROY)
        RemovePropW(window, kProcedure);
    // Find returns null once CPluginModules::Remove has dropped the library's entry, so a
    // procedure of an unloaded library is never called.
    HMODULE module = CPluginModules::Find(reinterpret_cast<const void*>(procedure));
    if (module && !CPluginModules::IsFaulted(module)) {
        SCall call{procedure, window, message, wParam, lParam, 0};
        CFaultBlame::STag tag{CFaultBlame::STag::Call, module};
        CFaultTrap::SFault fault;
        // Run returns false when the call ran without a fault; only then does call.result hold the
        // procedure's answer.
        if (!CFaultTrap::Run(&CallProcedure, &call, fault, &tag))
            return call.result;
        CPluginFaultGuard::Report(module);
    }
    return CallWindowProcW(&fw::TControl::MainWndProc, window, message, wParam, lParam);
}

} // namespace

void CSubclassCover::Cover(HWND window) {
    // FromHandle yields a control only for framework windows, so other windows are never covered.
    if (!window || !fw::TControl::FromHandle(window))
        return;
    LONG_PTR procedure = GetWindowLongPtrW(window, GWLP_WNDPROC);
    if (!CPluginModules::Find(reinterpret_cast<const void*>(procedure)))
        return;
    if (GetPropW(window, kProcedure))
        return; // covered already: this one lies over the cover
    SetPropW(window, kProcedure, reinterpret_cast<HANDLE>(procedure));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CoverProc));
}
