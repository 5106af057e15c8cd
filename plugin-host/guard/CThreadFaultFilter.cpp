#include "plugin-host/guard/CThreadFaultFilter.h"

#include "plugin-host/guard/CFaultTrap.h"
#include "plugin-host/guard/CPluginFaultGuard.h"
#include "plugin-host/guard/CPluginModules.h"
#include "plugin-host/guard/CThreadWindowSnapshot.h"

#include "base/CHostThread.h"

#include <cstdint>

namespace {

DWORD uiThread = 0;
LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
// Set on a thread while its end runs: a second fault there (in a library's
// thread detach code) ends it without further ado.
DWORD endingSlot = TLS_OUT_OF_INDEXES;

using TQueryThread = LONG(WINAPI*)(HANDLE thread, int infoClass, void* info, ULONG size,
                                   ULONG* returned);
// Looked up at the program's start: the filter asks no loader for it.
const TQueryThread queryThread = reinterpret_cast<TQueryThread>(reinterpret_cast<void*>(
    GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtQueryInformationThread")));
constexpr int kThreadStartAddress = 9;

using TRecord = EXCEPTION_REGISTRATION_RECORD;
TRecord* const kChainEnd = reinterpret_cast<TRecord*>(-1);

NT_TIB* ThreadInformation() {
    NT_TIB* tib;
    __asm__("movl %%fs:0x18, %0" : "=r"(tib));
    return tib;
}

void SetHandlerChain(TRecord* head) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// This thread's start routine, as the system gives it; null when it cannot.
const void* ThreadStart() {
    void* start = nullptr;
    if (!queryThread ||
        queryThread(GetCurrentThread(), kThreadStartAddress, &start, sizeof start, nullptr) != 0)
        return nullptr;
    return start;
}

struct SImage {
    uintptr_t begin = 0, end = 0;
};

SImage ImageOf(HMODULE module) {
    SImage image;
    if (!module)
        return image;
    auto* base = reinterpret_cast<const unsigned char*>(module);
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    image.begin = reinterpret_cast<uintptr_t>(base);
    image.end = image.begin + nt->OptionalHeader.SizeOfImage;
    return image;
}

// The module that holds this code (the program's executable).
HMODULE ProgramModule() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ThreadStart), &module))
        return nullptr;
    return module;
}

// The program's own modules, whose threads are the host's: the executable
// and the two libraries it is built with (the editor control starts its
// search workers there). Read at the program's start, as the program loads
// both with itself: the filter asks no loader for them.
const SImage program[] = {ImageOf(ProgramModule()), ImageOf(GetModuleHandleW(L"Inkwell.dll")),
                          ImageOf(GetModuleHandleW(L"Framework.dll"))};

bool InProgram(const void* address) {
    uintptr_t at = reinterpret_cast<uintptr_t>(address);
    for (const SImage& image : program)
        if (at >= image.begin && at < image.end)
            return true;
    return false;
}

// The last record of the thread's handler chain, walked only through records
// that lie on the thread's stack, each above the one before; the chain's end
// when it leaves the stack.
TRecord* OutermostRecord(const NT_TIB& tib) {
    uintptr_t low = reinterpret_cast<uintptr_t>(tib.StackLimit);
    uintptr_t high = reinterpret_cast<uintptr_t>(tib.StackBase);
    TRecord* outermost = kChainEnd;
    for (TRecord* record = tib.ExceptionList; record != kChainEnd; record = record->Next) {
        uintptr_t at = reinterpret_cast<uintptr_t>(record);
        if ((at & 3) || at < low || at + sizeof(TRecord) > high ||
            (outermost != kChainEnd && at <= reinterpret_cast<uintptr_t>(outermost)))
            return kChainEnd;
        outermost = record;
    }
    return outermost;
}

// Whether the instruction that ends just before `after` is a call (a direct
// one, or an indirect one in any of its lengths).
bool EndsACall(const unsigned char* after) {
    if (after[-5] == 0xE8)
        return true;
    for (int length = 2; length <= 7; length++) {
        const unsigned char* at = after - length;
        if (at[0] != 0xFF || (at[1] & 0x38) != 0x10)
            continue;
        int mod = at[1] >> 6, rm = at[1] & 7;
        int size = 2 + (mod == 1 ? 1 : mod == 2 ? 4 : 0);
        if (mod != 3 && rm == 4)
            size += 1 + (mod == 0 && (at[2] & 7) == 5 ? 4 : 0);
        else if (mod == 0 && rm == 5)
            size += 4;
        if (size == length)
            return true;
    }
    return false;
}

struct SCallSite {
    const unsigned char* after;
    bool call;
};

void ReadCallSite(void* argument) {
    auto* site = static_cast<SCallSite*>(argument);
    site->call = EndsACall(site->after);
}

// A word on the stack that points just past a call in the library's code: a
// return address, not the address of one of its functions nor data.
bool IsReturnAddress(uintptr_t word, HMODULE module) {
    const uintptr_t longestCall = 7;
    if (word < longestCall ||
        CPluginModules::FindCode(reinterpret_cast<const void*>(word - longestCall)) != module)
        return false;
    SCallSite site{reinterpret_cast<const unsigned char*>(word), false};
    // The library may be on its way out: a fault while reading it means no.
    CFaultTrap::SFault fault;
    return !CFaultTrap::Run(&ReadCallSite, &site, fault) && site.call;
}

extern "C" __attribute__((noreturn)) void __stdcall QbEndPluginThread(HMODULE module, DWORD code,
                                                                      TRecord* outermost) {
    SetHandlerChain(outermost);
    TlsSetValue(endingSlot, reinterpret_cast<void*>(1));
    CThreadWindowSnapshot::DestroyWindowsOf(module, false);
    CPluginFaultGuard::Report(module);
    ExitThread(code);
}

extern "C" __attribute__((noreturn)) void __stdcall QbTerminateThisThread(HMODULE, DWORD code,
                                                                          TRecord* outermost) {
    SetHandlerChain(outermost);
    TerminateThread(GetCurrentThread(), code);
    for (;;)
        Sleep(INFINITE);
}

// Continues the thread at a stub, on a stack below its outermost handler
// record, which the stub's own calls may still need.
LONG EndThread(EXCEPTION_POINTERS* pointers, HMODULE module) {
    bool ending = TlsGetValue(endingSlot) != nullptr;
    const NT_TIB& tib = *ThreadInformation();
    TRecord* outermost = OutermostRecord(tib);
    uintptr_t top = reinterpret_cast<uintptr_t>(outermost);
    if (outermost == kChainEnd)
        top = reinterpret_cast<uintptr_t>(tib.StackBase);
    auto* stack = reinterpret_cast<DWORD*>((top - 1024) & ~uintptr_t(15));
    stack[0] = 0;
    stack[1] = reinterpret_cast<DWORD>(module);
    stack[2] = pointers->ExceptionRecord->ExceptionCode;
    stack[3] = reinterpret_cast<DWORD>(outermost);
    CONTEXT* context = pointers->ContextRecord;
    context->Esp = reinterpret_cast<DWORD>(stack);
    context->Eip = reinterpret_cast<DWORD>(ending ? &QbTerminateThisThread : &QbEndPluginThread);
    context->EFlags &= ~0x400u; // the direction flag
    return EXCEPTION_CONTINUE_EXECUTION;
}

// The plug-in library whose fault ends this thread alone, or null when the
// fault is the host's: on the user-interface thread, inside a trap (which
// left it), or where no plug-in is at fault.
HMODULE PluginAtFault(const EXCEPTION_POINTERS& pointers) {
    if (GetCurrentThreadId() == uiThread || CFaultTrap::IsActive())
        return nullptr;
    return CThreadFaultFilter::Culprit(*pointers.ExceptionRecord, *pointers.ContextRecord);
}

LONG WINAPI UnhandledFilter(EXCEPTION_POINTERS* pointers) {
    if (HMODULE module = PluginAtFault(*pointers))
        return EndThread(pointers, module);
    return previousFilter ? previousFilter(pointers) : EXCEPTION_CONTINUE_SEARCH;
}

// Every exception of every thread comes here last among the vectored
// handlers, after the trap's (which answers a stack overflow that a trap
// takes): a stack overflow that is the host's ends the program at once.
LONG CALLBACK OverflowHandler(EXCEPTION_POINTERS* pointers) {
    if (pointers->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW ||
        CFaultTrap::LeavesToCalledCode(*pointers->ContextRecord) || PluginAtFault(*pointers))
        return EXCEPTION_CONTINUE_SEARCH;
    TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}

} // namespace

void CThreadFaultFilter::Install(DWORD thread) {
    uiThread = thread;
    static const bool once = [] {
        endingSlot = TlsAlloc();
        previousFilter = SetUnhandledExceptionFilter(&UnhandledFilter);
        AddVectoredExceptionHandler(0, &OverflowHandler);
        return true;
    }();
    (void)once;
}

HMODULE CThreadFaultFilter::Culprit(const EXCEPTION_RECORD& record, const CONTEXT& context) {
    if (HMODULE module = CPluginModules::Find(record.ExceptionAddress))
        return module;
    const void* start = ThreadStart();
    if (HMODULE module = CPluginModules::Find(start))
        return module;
    if (IsHostThread(start))
        return nullptr;
    return PluginOnStack(context.Esp);
}

bool CThreadFaultFilter::IsHostThread(const void* start) {
    return (start && InProgram(start)) || Codex::CHostThread::IsMarked();
}

HMODULE CThreadFaultFilter::PluginOnStack(uintptr_t stackPointer) {
    const NT_TIB& tib = *ThreadInformation();
    uintptr_t low = reinterpret_cast<uintptr_t>(tib.StackLimit);
    uintptr_t high = reinterpret_cast<uintptr_t>(tib.StackBase);
    if (stackPointer < low || stackPointer >= high)
        return nullptr;
    for (auto* word = reinterpret_cast<const uintptr_t*>(stackPointer & ~uintptr_t(3));
         reinterpret_cast<uintptr_t>(word) + sizeof *word <= high; word++) {
        HMODULE module = CPluginModules::FindCode(reinterpret_cast<const void*>(*word));
        if (module && IsReturnAddress(*word, module))
            return module;
    }
    return nullptr;
}
