#include "plugin-host/guard/CPluginFaultGuard.h"

#include "plugin-host/CPluginInstance.h"
#include "plugin-host/guard/CFaultBlame.h"
#include "plugin-host/guard/CFaultTrap.h"
#include "plugin-host/guard/CMenuLoopDispatch.h"
#include "plugin-host/guard/CPluginModules.h"
#include "plugin-host/guard/CSubclassCover.h"
#include "plugin-host/guard/CThreadFaultFilter.h"
#include "plugin-host/guard/CThreadWindowSnapshot.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "framework/Application.h"

#include <mutex>

namespace {

// Guarded by AccessLock: a thread that ends may post while the host goes.
IPluginDocumentAccess* current = nullptr;
std::mutex& AccessLock() {
    static std::mutex lock;
    return lock;
}

DWORD uiThread = 0;
HHOOK filterHook = nullptr;

void DispatchThunk(void* msg) {
    DispatchMessageW(static_cast<MSG*>(msg));
}

bool IsInput(UINT message) {
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) ||
           (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK);
}

// The plug-in library whose code handles the message, if any.
HMODULE HandlerOf(const MSG& msg) {
    if (msg.message == WM_TIMER && msg.lParam)
        if (HMODULE module = CPluginModules::Find(reinterpret_cast<const void*>(msg.lParam)))
            return module;
    return msg.hwnd ? CThreadWindowSnapshot::PluginOf(msg.hwnd) : nullptr;
}

bool HasAtom(HWND window, DWORD atom) {
    return window && GetClassLongW(window, GCW_ATOM) == atom;
}

// Whether a system loop that handed the message to the filter (`code`)
// would dispatch it as it is, which the guard then does instead: anything
// but the loop's own input and its menu windows' messages. Input is a
// dialog box's loop's own unless it is for a window of a plug-in's that is
// not in a dialog (the loop's dialog keeps its keys for its navigation); a
// menu's loop keeps all input.
bool IsLeftToGuard(int code, const MSG& msg) {
    constexpr DWORD kDialogAtom = 32770;
    constexpr DWORD kMenuAtom = 32768;
    if (msg.message == WM_QUIT || HasAtom(msg.hwnd, kMenuAtom) || CMenuLoopDispatch::IsNudge(msg))
        return false;
    if (!IsInput(msg.message))
        return true;
    return (code == MSGF_DIALOGBOX || code == MSGF_MESSAGEBOX) && msg.hwnd &&
           !HasAtom(GetAncestor(msg.hwnd, GA_ROOT), kDialogAtom) &&
           CThreadWindowSnapshot::PluginOf(msg.hwnd);
}

// The system's modal loops hand every message to the filter first. All but
// a menu's have taken it from the queue already: what such a loop would
// dispatch itself is dispatched here, inside the trap, and the loop skips
// it. What a menu's loop would dispatch is deferred (see CMenuLoopDispatch)
// and skipped by the loop, all but the nudge that brings it back.
LRESULT CALLBACK FilterHook(int code, WPARAM wParam, LPARAM lParam) {
    if (code >= 0) {
        const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
        if (IsLeftToGuard(code, msg)) {
            if (code == MSGF_MENU) {
                if (CMenuLoopDispatch::Defer(msg))
                    return TRUE;
            } else {
                MSG copy = msg;
                if (IsInput(msg.message))
                    TranslateMessage(&copy);
                fw::Application().Dispatch(copy);
                return TRUE;
            }
        }
    }
    return CallNextHookEx(filterHook, code, wParam, lParam);
}

} // namespace

void CPluginFaultGuard::Install(IPluginDocumentAccess& access) {
    {
        std::lock_guard<std::mutex> lock(AccessLock());
        current = &access;
    }
    CFaultBlame::Install();
    uiThread = GetCurrentThreadId();
    CThreadFaultFilter::Install(uiThread);
    CMenuLoopDispatch::Start();
    if (!filterHook)
        filterHook = SetWindowsHookExW(WH_MSGFILTER, &FilterHook, nullptr, uiThread);
    fw::Application().SetDispatcher(&CPluginFaultGuard::RunStep);
}

void CPluginFaultGuard::Uninstall(IPluginDocumentAccess& access) {
    if (current != &access)
        return;
    fw::Application().SetDispatcher(nullptr);
    if (filterHook) {
        UnhookWindowsHookEx(filterHook);
        filterHook = nullptr;
    }
    CMenuLoopDispatch::Stop();
    std::lock_guard<std::mutex> lock(AccessLock());
    current = nullptr;
}

bool CPluginFaultGuard::Dispatch(const MSG& msg) {
    MSG copy = msg;
    return RunStep(copy, &DispatchThunk, &copy);
}

bool CPluginFaultGuard::RunStep(const MSG& msg, void (*step)(void*), void* argument) {
    // What a menu's loop deferred came before this message.
    CMenuLoopDispatch::DispatchEarlier();
    if (!CPluginModules::Any()) {
        step(argument);
        return false;
    }
    // What the editor's code sends the message's window and its top-level
    // window reaches a plug-in's procedure over them inside a trap of its
    // own.
    if (msg.hwnd) {
        CSubclassCover::Cover(msg.hwnd);
        CSubclassCover::Cover(GetAncestor(msg.hwnd, GA_ROOT));
    }
    HMODULE handler = HandlerOf(msg);
    // Nothing of a library whose code faulted runs again.
    if (handler && CPluginModules::IsFaulted(handler))
        return false;
    CFaultBlame::STag tag{CFaultBlame::STag::Dispatch, handler};
    // The windows are noted only for a message that a plug-in's procedure
    // handles: noting them costs more than most dispatches, and plug-in code
    // that a message to a window of the host's reaches (sent to a window of
    // the plug-in's) is put down to it without them.
    CThreadWindowSnapshot windows(handler != nullptr);
    CFaultTrap::SFault fault;
    if (!CFaultTrap::Run(step, argument, fault, &tag))
        return false;
    HMODULE culprit = static_cast<HMODULE>(const_cast<void*>(fault.blame));
    windows.Restore(culprit);
    Report(culprit);
    return true;
}

void CPluginFaultGuard::Report(HMODULE module) {
    if (!module)
        return;
    CPluginModules::MarkFaulted(module);
    // One message for every report that was not waiting already; the
    // message itself names nothing.
    if (!CPluginModules::NoteReport(module))
        return;
    std::lock_guard<std::mutex> lock(AccessLock());
    if (current)
        current->PostToApp(WM_PLUGIN_FAULT_MESSAGE, 0, 0);
}

bool CPluginFaultGuard::HandleMessage(UINT message, WPARAM, LPARAM) {
    if (message != WM_PLUGIN_FAULT_MESSAGE)
        return false;
    // Only the faults recorded by Report: the message may come from anyone.
    while (HMODULE module = CPluginModules::TakeReport()) {
        CThreadWindowSnapshot::DestroyWindowsOf(module);
        IPluginDocumentAccess* access = current;
        for (CPluginInstance* plugin : CPluginModules::OwnersOf(module)) {
            plugin->NoteFault();
            if (access && !plugin->IsInvalid())
                access->PluginError(plugin);
        }
    }
    return true;
}
