#include "plugin-host/guard/CFaultTrap.h"

#include "framework/Exception.h"

#include <cxxabi.h>
#include <windows.h>

#include <atomic>
#include <cstddef>

namespace {

// The C++ runtime's exception state of a thread (the layout of libstdc++'s
// __cxa_eh_globals): the stack of exceptions being handled and the count of
// exceptions thrown and not yet caught.
struct SRuntimeExceptions {
    void* caught;
    unsigned int uncaught;
};

SRuntimeExceptions& RuntimeExceptions() {
    return *reinterpret_cast<SRuntimeExceptions*>(abi::__cxa_get_globals());
}

struct STrap {
    void* jump[5];
    STrap* outer;
    // The head of the thread's structured handler chain when the trap began.
    void* handlers;
    // The trap's own record in that chain (see CallTrapped).
    void* ownRecord;
    // How deep this thread held the loader lock when the trap began.
    LONG loaderDepth;
    unsigned short fpuControl;
    unsigned int sseControl;
    SRuntimeExceptions runtimeExceptions;
    const void* tag;
    CFaultTrap::SFault fault;
};

std::atomic<CFaultTrap::TPolicy> policy{nullptr};

// The innermost active trap of each thread, in a slot of the system's own
// thread-local storage: the vectored handler reads it for faults on any
// thread, where a compiler-made thread-local could allocate on first use.
DWORD activeSlot = TLS_OUT_OF_INDEXES;

STrap* Active() {
    if (activeSlot == TLS_OUT_OF_INDEXES)
        return nullptr; // no trap has ever run
    // TlsGetValue clears the thread's last error: the faulting code may
    // still read it when its own handler takes the fault.
    DWORD lastError = GetLastError();
    STrap* trap = static_cast<STrap*>(TlsGetValue(activeSlot));
    SetLastError(lastError);
    return trap;
}

void SetActive(STrap* trap) {
    TlsSetValue(activeSlot, trap);
}

// The trap's record in the thread's chain of structured handlers.
struct STrapRecord {
    EXCEPTION_REGISTRATION_RECORD record;
    STrap* trap;
};

// The thread information block's fields, read through FS.
DWORD ReadFs(DWORD offset) {
    DWORD value;
    __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
}

void* HandlerChain() {
    return reinterpret_cast<void*>(ReadFs(0));
}

void SetHandlerChain(void* head) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(head) : "memory");
}

// The process's loader lock (the PEB's LoaderLock field, offset 0xA0 on x86).
CRITICAL_SECTION* LoaderLock() {
    char* peb = reinterpret_cast<char*>(ReadFs(0x30));
    return *reinterpret_cast<CRITICAL_SECTION**>(peb + 0xA0);
}

LONG LoaderDepth() {
    CRITICAL_SECTION* lock = LoaderLock();
    if (!lock || reinterpret_cast<DWORD_PTR>(lock->OwningThread) != GetCurrentThreadId())
        return 0;
    return lock->RecursionCount;
}

// A structured handler pushed inside the trapped call, by frames older than
// the fault (the dispatcher's own records lie below the faulting stack
// pointer).
bool GuardedInside(const STrap* trap, const CONTEXT* context) {
    auto* record = static_cast<EXCEPTION_REGISTRATION_RECORD*>(HandlerChain());
    for (int steps = 0;
         record && record != trap->ownRecord &&
         record != reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(-1) && steps < 1000;
         steps++, record = record->Next)
        if (reinterpret_cast<DWORD_PTR>(record) > context->Esp)
            return true;
    return false;
}

// The trap of this thread that answers the fault (the policy's choice), or
// null.
STrap* Chosen(STrap* innermost, const EXCEPTION_RECORD* record, const void** blame) {
    *blame = nullptr;
    CFaultTrap::TPolicy choose = policy.load(std::memory_order_acquire);
    if (!choose)
        return innermost;
    STrap* traps[CFaultTrap::kPolicyDepth];
    const void* tags[CFaultTrap::kPolicyDepth] = {};
    int count = 0;
    for (STrap* trap = innermost; trap && count < CFaultTrap::kPolicyDepth; trap = trap->outer) {
        traps[count] = trap;
        tags[count++] = trap->tag;
    }
    int index = choose(record->ExceptionCode, record->ExceptionAddress, tags, count, blame);
    return index >= 0 && index < count ? traps[index] : nullptr;
}

__attribute__((noreturn)) void Answer(STrap* trap, const EXCEPTION_RECORD* record,
                                      const void* blame) {
    trap->fault.code = record->ExceptionCode;
    trap->fault.address = record->ExceptionAddress;
    trap->fault.blame = blame;
    __builtin_longjmp(trap->jump, 1);
}

// Every first-chance exception of every thread comes here: only a hardware
// fault is looked at further, and answered at once when the called code has
// no handler of its own for it (its handler chain may even be broken).
// Everything else is left to the chain of structured handlers.
LONG CALLBACK VectoredHandler(EXCEPTION_POINTERS* pointers) {
    const EXCEPTION_RECORD* record = pointers->ExceptionRecord;
    if (!CFaultTrap::IsTrapped(record->ExceptionCode))
        return EXCEPTION_CONTINUE_SEARCH;
    STrap* trap = Active();
    if (!trap || GuardedInside(trap, pointers->ContextRecord))
        return EXCEPTION_CONTINUE_SEARCH;
    const void* blame;
    STrap* chosen = Chosen(trap, record, &blame);
    if (!chosen)
        return EXCEPTION_CONTINUE_SEARCH;
    Answer(chosen, record, blame);
}

// Informational exceptions (debug output, thread naming) are continued by
// whoever handles them, the system included: they never end a call.
bool IsInformational(uint32_t code) {
    return (code >> 30) == 1;
}

// The trap's structured handler: reached when the handlers of the called
// code itself did not handle an exception, before any handler outside the
// call. It answers every exception but the informational ones: a hardware
// fault, a C++ exception of another compiler's runtime, a heap's "out of
// memory", a guard page, a plug-in's own code.
EXCEPTION_DISPOSITION __cdecl TrapHandler(EXCEPTION_RECORD* record, void* frame, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    if (IsInformational(record->ExceptionCode))
        return ExceptionContinueSearch;
    STrap* trap = static_cast<STrapRecord*>(frame)->trap;
    if (Active() != trap)
        return ExceptionContinueSearch;
    const void* blame;
    STrap* chosen = Chosen(trap, record, &blame);
    if (!chosen)
        return ExceptionContinueSearch;
    Answer(chosen, record, blame);
}

// A stack overflow used up the guard page at the stack's committed end: put
// it back, so that the next overflow is caught too instead of ending the
// process.
void RestoreGuardPage() {
    char* limit = reinterpret_cast<char*>(ReadFs(offsetof(NT_TIB, StackLimit)));
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    MEMORY_BASIC_INFORMATION info;
    char* here = reinterpret_cast<char*>(&info);
    if (here - limit < static_cast<ptrdiff_t>(4 * system.dwPageSize))
        return;
    if (!VirtualQuery(limit, &info, sizeof info) || info.State != MEM_COMMIT ||
        (info.Protect & PAGE_GUARD))
        return;
    DWORD old;
    VirtualProtect(limit, system.dwPageSize, PAGE_READWRITE | PAGE_GUARD, &old);
}

// The x87 unit is reset (an abandoned call may have left values on its
// stack) with the control word the call began with, and so is MXCSR.
void RestoreFloatingPoint(const STrap& trap) {
    __asm__ volatile("fninit\n\tfldcw %0\n\tldmxcsr %1"
                     :
                     : "m"(trap.fpuControl), "m"(trap.sseControl));
}

void Recover(STrap& trap) {
    SetActive(trap.outer);
    SetHandlerChain(trap.handlers);
    __asm__ volatile("cld");
    RestoreFloatingPoint(trap);
    // Exceptions caught or thrown inside the call are forgotten, never
    // destroyed: their destructors may be the called code's own.
    RuntimeExceptions() = trap.runtimeExceptions;
    if (trap.fault.code == EXCEPTION_STACK_OVERFLOW)
        RestoreGuardPage();
    while (LoaderDepth() > trap.loaderDepth)
        LeaveCriticalSection(LoaderLock());
}

// The call itself, with the trap active on this thread and its record in
// the chain of structured handlers for its duration.
__attribute__((noinline)) void CallTrapped(STrap& trap, void (*thunk)(void*), void* argument) {
    struct SActive {
        STrap& trap;
        STrapRecord own;
        explicit SActive(STrap& trap) : trap(trap) {
            own.record.Next = static_cast<EXCEPTION_REGISTRATION_RECORD*>(HandlerChain());
            own.record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&TrapHandler);
            own.trap = &trap;
            trap.ownRecord = &own.record;
            SetHandlerChain(&own.record);
            SetActive(&trap);
        }
        // The call returned or threw: the floating-point control state is
        // put back here too, whatever the called code set.
        ~SActive() {
            SetActive(trap.outer);
            SetHandlerChain(own.record.Next);
            RestoreFloatingPoint(trap);
        }
    } scope(trap);
    thunk(argument);
}

} // namespace

bool CFaultTrap::IsTrapped(uint32_t code) {
    switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_STACK_OVERFLOW:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_BREAKPOINT:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_UNDERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_DENORMAL_OPERAND:
        return true;
    default:
        return false;
    }
}

bool CFaultTrap::IsActive() {
    return Active() != nullptr;
}

bool CFaultTrap::LeavesToCalledCode(const CONTEXT& context) {
    STrap* trap = Active();
    return trap && GuardedInside(trap, &context);
}

void CFaultTrap::SetPolicy(TPolicy chosen) {
    policy.store(chosen, std::memory_order_release);
}

void CFaultTrap::Install() {
    static const bool installed = [] {
        activeSlot = TlsAlloc();
        if (activeSlot == TLS_OUT_OF_INDEXES)
            return false;
        AddVectoredExceptionHandler(1, &VectoredHandler);
        return true;
    }();
    if (!installed)
        throw fw::Exception("CFaultTrap::Install() - TlsAlloc() failed");
}

__attribute__((noinline)) bool CFaultTrap::Run(void (*thunk)(void*), void* argument, SFault& fault,
                                               const void* tag) {
    Install();
    STrap trap;
    trap.outer = Active();
    trap.tag = tag;
    trap.handlers = HandlerChain();
    trap.loaderDepth = LoaderDepth();
    __asm__ volatile("fnstcw %0" : "=m"(trap.fpuControl));
    __asm__ volatile("stmxcsr %0" : "=m"(trap.sseControl));
    trap.runtimeExceptions = RuntimeExceptions();
    if (__builtin_setjmp(trap.jump)) {
        Recover(trap);
        fault = trap.fault;
        return true;
    }
    CallTrapped(trap, thunk, argument);
    return false;
}
