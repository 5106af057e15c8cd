/*
 * Wraps each call into a plug-in in a per-thread chain of CPluginCall objects, innermost first.
 * RunThunk runs the call under a CFaultTrap tagged with the plug-in's module and turns a trapped
 * fault into a stored CPluginFault. It then either marks this plug-in faulted or reports the
 * blamed one. Only the first error of a call is kept. Record attaches exceptions caught elsewhere
 * to the innermost call and counts them across threads. MayThrow uses the unwinder to tell whether
 * an exception thrown here could unwind back to RunThunk's frame.
 */
#include "plugin-host/guard/CPluginCall.h"

#include "plugin-host/guard/CFaultBlame.h"
#include "plugin-host/guard/CFaultTrap.h"
#include "plugin-host/guard/CPluginFaultGuard.h"
#include "plugin-host/guard/CPluginModules.h"
#include "plugin-host/guard/CThreadWindowSnapshot.h"
#include "plugin-host/guard/CheckedCall.h"

#include "base/TException.h"
#include "base/WinApi.h"
#include "framework/Exception.h"

#include <unwind.h>
#include <windows.h>

#include <atomic>
#include <cstdio>

// The unwinder's own look-up of a frame's unwind information.
struct SDwarfBases {
    void* tbase;
    void* dbase;
    void* func;
};
extern "C" const void* _Unwind_Find_FDE(void* pc, SDwarfBases* bases);

namespace {

thread_local CPluginCall* innermost = nullptr;
std::atomic<int> containedErrors{0};

struct SWalk {
    void* target;
    bool reached;
};

_Unwind_Reason_Code WalkFrame(struct _Unwind_Context* context, void* argument) {
    SWalk* walk = static_cast<SWalk*>(argument);
    // The stack grows down, so a CFA above the saved frame address means the walk has reached
    // RunThunk or its callers.
    if (reinterpret_cast<void*>(_Unwind_GetCFA(context)) > walk->target) {
        walk->reached = true;
        return _URC_END_OF_STACK;
    }
    // A frame without unwind information: the unwinder would guess its
    // caller from the frame pointer, which such code need not keep. Stop
    // here, before it steps further.
    SDwarfBases bases;
    // A return address may be the first byte of the next function; subtracting one looks up the
    // range of the call instruction itself.
    void* pc = reinterpret_cast<void*>(_Unwind_GetIP(context) - 1);
    if (!_Unwind_Find_FDE(pc, &bases))
        return _URC_END_OF_STACK;
    return _URC_NO_REASON;
}

std::string WideTo1252(const wchar_t* text) {
    int n = WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // The count includes the terminating null, so 1 means an empty string, and 0 means the
    // conversion failed.
    if (n <= 1)
        return std::string();
    std::string result(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(1252, 0, text, -1, &result[0], n, nullptr, nullptr);
    result.resize(static_cast<size_t>(n - 1));
    return result;
}

} // namespace

CPluginCall::CPluginCall(HMODULE module) : outer(innermost), module(module) {
    innermost = this;
}

CPluginCall::~CPluginCall() {
    innermost = outer;
}

CPluginCall* CPluginCall::Innermost() {
    return innermost;
}

int CPluginCall::ContainedErrors() {
    return containedErrors.load();
}

// Kept out of line so that the frame address recorded below is this function's own frame, the
// boundary MayThrow looks for.
__attribute__((noinline)) bool CPluginCall::RunThunk(void (*thunk)(void*), void* call) {
    void* saved = frame;
    frame = __builtin_frame_address(0);
    try {
        CFaultBlame::Install();
        CThreadWindowSnapshot windows;
        CFaultBlame::STag tag{CFaultBlame::STag::Call, module};
        CFaultTrap::SFault fault;
        if (CFaultTrap::Run(thunk, call, fault, &tag)) {
            // Wrappers of nested calls in the abandoned frames never ended.
            innermost = this;
            HMODULE culprit = static_cast<HMODULE>(const_cast<void*>(fault.blame));
            windows.Restore(culprit ? culprit : module);
            // For example, a call into module A blamed on B gives interrupted true and faulted
            // false. A null blame, or a blame on A itself, gives faulted.
            interrupted = culprit && module && culprit != module;
            faulted = !interrupted;
            char text[128];
            std::snprintf(text, sizeof text, "Fault 0x%08lX at 0x%08lX in %s",
                          static_cast<unsigned long>(fault.code),
                          static_cast<unsigned long>(reinterpret_cast<uintptr_t>(fault.address)),
                          interrupted ? "another plug-in" : "a plug-in call");
            // An error recorded earlier inside the call takes precedence.
            if (!error)
                error = std::make_exception_ptr(CPluginFault(text));
            if (interrupted)
                CPluginFaultGuard::Report(culprit);
            else
                CPluginModules::MarkFaulted(module);
        }
    } catch (const CPluginFault&) {
        faulted = true;
        CPluginModules::MarkFaulted(module);
        if (!error)
            error = std::current_exception();
    } catch (...) {
        if (!error)
            error = std::current_exception();
    }
    frame = saved;
    return Failed();
}

bool CPluginCall::MayThrow() {
    CPluginCall* call = innermost;
    // With no known frame there is no boundary to check against, so throwing is assumed possible.
    if (!call || !call->frame)
        return true;
    SWalk walk{call->frame, false};
    // A frame without unwind information stops the walk early, which leaves reached false.
    _Unwind_Backtrace(&WalkFrame, &walk);
    return walk.reached;
}

void CPluginCall::Record(std::exception_ptr caught) {
    CPluginCall* call = innermost;
    // The error is counted even when no call is active or the call already holds an error.
    containedErrors++;
    if (call && !call->error)
        call->error = caught;
}

std::string CPluginCall::ErrorText() const {
    return error ? ExceptionText(error) : std::string();
}

void CPluginCall::Rethrow() const {
    if (error)
        std::rethrow_exception(error);
}

std::string ExceptionText(std::exception_ptr error) {
    try {
        // Rethrowing sorts the exception by type; a type not listed below yields an empty string.
        std::rethrow_exception(error);
    } catch (const fw::Exception& e) {
        return e.Message();
    } catch (const tlib::TException& e) {
        return WideTo1252(e.GetMessage());
    } catch (...) {
    }
    return std::string();
}
