// The fault trap under the call wrapper, and the stack-checked call: each
// fault ends only the call, nests, leaves exceptions and the called code's
// own handlers alone, and the process (later calls, exceptions, threads,
// a second stack overflow) works on.
#include "FloatingPointState.h"

#include "plugin-host/guard/CFaultBlame.h"
#include "plugin-host/guard/CFaultTrap.h"
#include "plugin-host/guard/CPluginModules.h"
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/guard/CThreadFaultFilter.h"
#include "plugin-host/guard/CheckedCall.h"

#include "base/StartThread.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <windows.h>

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

void NullWrite(void*) {
    *static_cast<volatile int*>(nullptr) = 1;
}
void Divide(void*) {
    __asm__ volatile("xorl %%ecx, %%ecx\n\tidivl %%ecx" : : : "eax", "ecx", "edx");
}
void Illegal(void*) {
    __asm__ volatile("ud2");
}
void Breakpoint(void*) {
    __asm__ volatile("int3");
}
__attribute__((noinline, optimize("no-optimize-sibling-calls"))) int Recurse(volatile char* up,
                                                                             unsigned depth) {
    volatile char frame[1024];
    frame[0] = up ? up[0] : 1;
    if (depth > 1000000000u)
        return frame[0];
    return Recurse(frame, depth + 1) + frame[1];
}
void Overflow(void*) {
    Recurse(nullptr, 0);
}
void Nothing(void* ran) {
    *static_cast<bool*>(ran) = true;
}

bool Trapped(void (*thunk)(void*), uint32_t* code = nullptr) {
    CFaultTrap::SFault fault;
    bool trapped = CFaultTrap::Run(thunk, nullptr, fault);
    if (code)
        *code = fault.code;
    return trapped;
}

// The process carries on: a call runs, and a C++ exception is caught.
void ExpectProcessWorks() {
    bool ran = false;
    CFaultTrap::SFault fault;
    EXPECT_FALSE(CFaultTrap::Run(&Nothing, &ran, fault));
    EXPECT_TRUE(ran);
    EXPECT_FALSE(CFaultTrap::IsActive());
    EXPECT_THROW(throw std::runtime_error("after"), std::runtime_error);
}

} // namespace

TEST(FaultTrap, EachFaultEndsOnlyTheCall) {
    struct SCase {
        const char* name;
        void (*thunk)(void*);
        uint32_t code;
    } cases[] = {
        {"null write", &NullWrite, EXCEPTION_ACCESS_VIOLATION},
        {"divide by zero", &Divide, EXCEPTION_INT_DIVIDE_BY_ZERO},
        {"illegal instruction", &Illegal, EXCEPTION_ILLEGAL_INSTRUCTION},
        {"breakpoint", &Breakpoint, EXCEPTION_BREAKPOINT},
        {"stack overflow", &Overflow, EXCEPTION_STACK_OVERFLOW},
        // The guard page is back: a second overflow is caught as one.
        {"second stack overflow", &Overflow, EXCEPTION_STACK_OVERFLOW},
    };
    for (const SCase& test : cases) {
        uint32_t code = 0;
        EXPECT_TRUE(Trapped(test.thunk, &code)) << test.name;
        EXPECT_EQ(test.code, code) << test.name;
        ExpectProcessWorks();
    }
}

TEST(FaultTrap, ExceptionsPassThroughUnchanged) {
    CFaultTrap::SFault fault;
    EXPECT_THROW(CFaultTrap::Run([](void*) { throw std::runtime_error("thrown"); }, nullptr, fault),
                 std::runtime_error);
    EXPECT_FALSE(CFaultTrap::IsActive());
    ExpectProcessWorks();
}

TEST(FaultTrap, TrapsNest) {
    struct SNested {
        bool innerTrapped = false;
        bool afterInner = false;
    } nested;
    CFaultTrap::SFault fault;
    bool outer = CFaultTrap::Run(
        [](void* argument) {
            auto* state = static_cast<SNested*>(argument);
            CFaultTrap::SFault inner;
            state->innerTrapped = CFaultTrap::Run(&NullWrite, nullptr, inner);
            state->afterInner = true;
            NullWrite(nullptr);
        },
        &nested, fault);
    EXPECT_TRUE(nested.innerTrapped);
    EXPECT_TRUE(nested.afterInner) << "the inner fault ended only the inner call";
    EXPECT_TRUE(outer) << "the outer trap answers after the inner one ended";
    ExpectProcessWorks();
}

// Code that guards its own probing (the system's lstrlenA does) handles its
// fault itself: the call goes on.
TEST(FaultTrap, AFaultTheCodeHandlesItselfIsLeftToIt) {
    int length = -1;
    CFaultTrap::SFault fault;
    EXPECT_FALSE(CFaultTrap::Run(
        [](void* result) {
            *static_cast<int*>(result) = lstrlenA(reinterpret_cast<const char*>(16));
        },
        &length, fault));
    EXPECT_EQ(0, length);
}

namespace {

DWORD ReadFs(DWORD offset) {
    DWORD value;
    __asm__ volatile("movl %%fs:(%1), %0" : "=r"(value) : "r"(offset));
    return value;
}

void WriteFs0(void* value) {
    __asm__ volatile("movl %0, %%fs:0" : : "r"(value) : "memory");
}

int declined = 0;

EXCEPTION_DISPOSITION __cdecl Decline(EXCEPTION_RECORD*, void*, CONTEXT*, void*) {
    declined++;
    return ExceptionContinueSearch;
}

// A structured handler of the called code's own that does not handle the
// fault: the trap still answers, from its own record in the handler chain.
void FaultUnderADecliningHandler(void*) {
    EXCEPTION_REGISTRATION_RECORD record;
    record.Next = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(ReadFs(0));
    record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&Decline);
    WriteFs0(&record);
    NullWrite(nullptr);
    WriteFs0(record.Next);
}

// The process's loader lock (the PEB's LoaderLock field).
CRITICAL_SECTION* LoaderLock() {
    char* peb = reinterpret_cast<char*>(ReadFs(0x30));
    return *reinterpret_cast<CRITICAL_SECTION**>(peb + 0xA0);
}

} // namespace

TEST(FaultTrap, AFaultItsOwnHandlerDeclinesIsStillTrapped) {
    DWORD chain = ReadFs(0);
    declined = 0;
    uint32_t code = 0;
    EXPECT_TRUE(Trapped(&FaultUnderADecliningHandler, &code));
    EXPECT_EQ(static_cast<uint32_t>(EXCEPTION_ACCESS_VIOLATION), code);
    EXPECT_EQ(1, declined);
    EXPECT_EQ(chain, ReadFs(0)) << "the handler chain is put back";
    ExpectProcessWorks();
}

// Library code run by the loader (a DllMain) holds the loader lock; a fault
// there must not leave it held, or no thread could start again.
TEST(FaultTrap, TheLoaderLockIsGivenBack) {
    EXPECT_TRUE(Trapped([](void*) {
        EnterCriticalSection(LoaderLock());
        NullWrite(nullptr);
    }));
    ASSERT_NE(static_cast<DWORD_PTR>(GetCurrentThreadId()),
              reinterpret_cast<DWORD_PTR>(LoaderLock()->OwningThread));
    std::thread([] {}).join();
}

namespace {

int seenOutside = 0;

// A handler of the host's own outside the call: it continues the
// informational exceptions that reach it and counts them.
EXCEPTION_DISPOSITION __cdecl ContinueInformational(EXCEPTION_RECORD* record, void*, CONTEXT*,
                                                    void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    seenOutside++;
    if ((record->ExceptionCode >> 30) == 1)
        return ExceptionContinueExecution;
    return ExceptionContinueSearch;
}

EXCEPTION_DISPOSITION __cdecl ContinueAny(EXCEPTION_RECORD* record, void*, CONTEXT*, void*) {
    if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
        return ExceptionContinueSearch;
    return ExceptionContinueExecution;
}

struct SRaise {
    DWORD code;
    DWORD flags;
    // The called code handles it itself (a handler of its own that
    // continues), as a plug-in's own catch would.
    bool handledInside;
    bool carriedOn = false;
};

void Raise(void* argument) {
    auto* raise = static_cast<SRaise*>(argument);
    EXCEPTION_REGISTRATION_RECORD record;
    if (raise->handledInside) {
        record.Next = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(ReadFs(0));
        record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&ContinueAny);
        WriteFs0(&record);
    }
    RaiseException(raise->code, raise->flags, 0, nullptr);
    if (raise->handledInside)
        WriteFs0(record.Next);
    raise->carriedOn = true;
}

void TouchGuardPage(void* argument) {
    *static_cast<volatile char*>(argument) = 1;
}

} // namespace

// Every exception that nothing inside the call handles ends the call, not
// only hardware faults: a C++ exception of another compiler's runtime, a
// heap that raises when it runs out, a guard page, a plug-in's own code.
// Informational ones (debug output, thread naming) go on to the handlers
// outside the call, which continue them, and the call goes on.
TEST(FaultTrap, EveryExceptionLeftUnhandledEndsTheCall) {
    struct SCase {
        const char* name;
        SRaise raise;
        bool trapped;
        // How often the host's handler outside the call saw it.
        int outside;
    } cases[] = {
        {"C++ exception of another compiler",
         {0xE06D7363, EXCEPTION_NONCONTINUABLE, false},
         true,
         0},
        {"out of memory", {0xC0000017, EXCEPTION_NONCONTINUABLE, false}, true, 0},
        {"guard page", {0x80000001, 0, false}, true, 0},
        {"a plug-in's own code", {0xE0001234, 0, false}, true, 0},
        {"a plug-in's own code it handles itself", {0xE0001234, 0, true}, false, 0},
        {"debug output", {0x40010006, 0, false}, false, 1},
        {"wide debug output", {0x4001000A, 0, false}, false, 1},
        // Wine continues it itself before any handler sees it.
        {"thread naming", {0x406D1388, 0, false}, false, 0},
    };
    for (SCase& test : cases) {
        seenOutside = 0;
        EXCEPTION_REGISTRATION_RECORD outside;
        outside.Next = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(ReadFs(0));
        outside.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&ContinueInformational);
        WriteFs0(&outside);
        CFaultTrap::SFault fault;
        bool trapped = CFaultTrap::Run(&Raise, &test.raise, fault);
        WriteFs0(outside.Next);
        EXPECT_EQ(test.trapped, trapped) << test.name;
        if (test.trapped) {
            EXPECT_EQ(test.raise.code, fault.code) << test.name;
            EXPECT_FALSE(test.raise.carriedOn) << test.name;
        } else {
            EXPECT_TRUE(test.raise.carriedOn) << test.name;
        }
        EXPECT_EQ(test.outside, seenOutside) << test.name;
        ExpectProcessWorks();
    }

    // A real guard page, touched.
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    void* page = VirtualAlloc(nullptr, system.dwPageSize, MEM_RESERVE | MEM_COMMIT,
                              PAGE_READWRITE | PAGE_GUARD);
    ASSERT_NE(nullptr, page);
    CFaultTrap::SFault fault;
    EXPECT_TRUE(CFaultTrap::Run(&TouchGuardPage, page, fault));
    EXPECT_EQ(0x80000001u, fault.code);
    VirtualFree(page, 0, MEM_RELEASE);
    ExpectProcessWorks();
}

// A hardware fault that the called code handles itself (a handler of its
// own that continues) leaves the thread's last error as the code set it:
// the trap, which the system asks first about every such fault, keeps it.
TEST(FaultTrap, AFaultTheCodeHandlesItselfKeepsItsLastError) {
    DWORD lastError = 0;
    CFaultTrap::SFault fault;
    EXPECT_FALSE(CFaultTrap::Run(
        [](void* result) {
            EXCEPTION_REGISTRATION_RECORD record;
            record.Next = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(ReadFs(0));
            record.Handler = reinterpret_cast<PEXCEPTION_ROUTINE>(&ContinueAny);
            WriteFs0(&record);
            SetLastError(ERROR_INVALID_DATA);
            RaiseException(EXCEPTION_ACCESS_VIOLATION, 0, 0, nullptr);
            *static_cast<DWORD*>(result) = GetLastError();
            WriteFs0(record.Next);
        },
        &lastError, fault));
    EXPECT_EQ(static_cast<DWORD>(ERROR_INVALID_DATA), lastError);
}

TEST(FaultTrap, TrapsArePerThread) {
    bool trapped = false;
    std::thread([&] { trapped = Trapped(&NullWrite); }).join();
    EXPECT_TRUE(trapped);
    EXPECT_FALSE(CFaultTrap::IsActive());
    ExpectProcessWorks();
}

namespace {

struct SFaultsWhenDestroyed {
    ~SFaultsWhenDestroyed() { NullWrite(nullptr); }
};

void FaultInACatchBlock(void*) {
    try {
        throw std::runtime_error("caught inside");
    } catch (...) {
        NullWrite(nullptr);
    }
}

void FaultWhileUnwinding(void*) {
    SFaultsWhenDestroyed destroyed;
    throw std::runtime_error("unwinding");
}

std::string CurrentText() {
    std::exception_ptr current = std::current_exception();
    if (!current)
        return "(none)";
    try {
        std::rethrow_exception(current);
    } catch (const std::exception& e) {
        return e.what();
    }
}

} // namespace

// The C++ runtime's exception state of the thread is as it was before the
// call: the exception caught inside is not "current" afterwards, and one
// that was unwinding when the fault came is no longer counted as uncaught
// (the editor reads that count). A call made inside a handler of the host
// finds the host's exception current again.
TEST(FaultTrap, TheRuntimesExceptionStateIsPutBack) {
    struct SCase {
        const char* name;
        void (*thunk)(void*);
    } cases[] = {
        {"fault in a catch block", &FaultInACatchBlock},
        {"fault in a destructor run by unwinding", &FaultWhileUnwinding},
    };
    for (const SCase& test : cases) {
        EXPECT_TRUE(Trapped(test.thunk)) << test.name;
        EXPECT_EQ("(none)", CurrentText()) << test.name;
        EXPECT_EQ(0, std::uncaught_exceptions()) << test.name;
        try {
            throw std::runtime_error("the host's own");
        } catch (...) {
            EXPECT_TRUE(Trapped(test.thunk)) << test.name;
            EXPECT_EQ("the host's own", CurrentText()) << test.name;
            EXPECT_EQ(0, std::uncaught_exceptions()) << test.name;
        }
        EXPECT_EQ("(none)", CurrentText()) << test.name;
        ExpectProcessWorks();
    }
}

namespace {

// Single precision, and SSE rounding towards zero with denormals flushed.
void ChangeFloatingPointState() {
    SetFloatingPointState(0x007F, Mxcsr() | 0xE000);
}

} // namespace

// Called code that changes the floating-point control state leaves the
// host's arithmetic as it was, however the call ends.
TEST(FaultTrap, TheFloatingPointStateIsPutBackAfterEveryCall) {
    struct SCase {
        const char* name;
        void (*thunk)(void*);
        bool trapped;
    } cases[] = {
        {"returns", [](void*) { ChangeFloatingPointState(); }, false},
        {"faults",
         [](void*) {
             ChangeFloatingPointState();
             NullWrite(nullptr);
         },
         true},
    };
    const unsigned short control = ControlWord();
    const unsigned int mxcsr = Mxcsr();
    for (const SCase& test : cases) {
        SetFloatingPointState(control, mxcsr);
        EXPECT_EQ(test.trapped, Trapped(test.thunk)) << test.name;
        EXPECT_EQ(control, ControlWord()) << test.name;
        EXPECT_EQ(mxcsr, Mxcsr()) << test.name;
        EXPECT_EQ(0.33333333333333331, OneThird()) << test.name;
    }
    SetFloatingPointState(control, mxcsr);
    CFaultTrap::SFault fault;
    EXPECT_THROW(CFaultTrap::Run(
                     [](void*) {
                         ChangeFloatingPointState();
                         throw std::runtime_error("thrown");
                     },
                     nullptr, fault),
                 std::runtime_error);
    EXPECT_EQ(control, ControlWord()) << "an exception out of the call";
    EXPECT_EQ(mxcsr, Mxcsr()) << "an exception out of the call";
    SetFloatingPointState(control, mxcsr);
}

TEST(PluginCall, AFaultFailsTheCallAndEndsTheAbandonedWrappers) {
    CPluginCall wrapper;
    bool failed = wrapper.Run([] {
        // A nested call left behind in the abandoned frames.
        CPluginCall* abandoned = new (alloca(sizeof(CPluginCall))) CPluginCall;
        (void)abandoned;
        NullWrite(nullptr);
    });
    EXPECT_TRUE(failed);
    EXPECT_TRUE(wrapper.Faulted());
    EXPECT_EQ(0u, wrapper.ErrorText().find("Fault 0xC0000005")) << wrapper.ErrorText();
    EXPECT_EQ(&wrapper, CPluginCall::Innermost());

    CPluginCall thrown;
    EXPECT_TRUE(thrown.Run([] { throw std::runtime_error("own"); }));
    EXPECT_FALSE(thrown.Faulted()) << "an exception is no fault";
}

// An error a host function recorded (under a frame without unwind
// information) stays the call's error when the plug-in then faults, breaks
// its calling convention or throws: the first error is the one reported.
TEST(PluginCall, TheFirstErrorIsKept) {
    struct SCase {
        const char* name;
        void (*after)();
        bool faulted;
    } cases[] = {
        {"a fault", [] { NullWrite(nullptr); }, true},
        {"a broken convention", [] { throw CPluginFault("Stack pointer not restored"); }, true},
        {"an exception", [] { throw std::runtime_error("later"); }, false},
    };
    for (const SCase& test : cases) {
        CPluginCall wrapper;
        EXPECT_TRUE(wrapper.Run([&] {
            CPluginCall::Record(std::make_exception_ptr(fw::Exception("recorded first")));
            test.after();
        })) << test.name;
        EXPECT_EQ("recorded first", wrapper.ErrorText()) << test.name;
        EXPECT_EQ(test.faulted, wrapper.Faulted()) << test.name;
    }
}

namespace {
int __cdecl AddCdecl(int a, int b) {
    return a + b;
}
int __stdcall AddStdcall(int a, int b) {
    return a + b;
}
struct SPair {
    uint32_t first, second;
};
uint32_t __stdcall Third(uint32_t a, SPair pair, uint32_t b) {
    return a * 1000000 + pair.first * 10000 + pair.second * 100 + b;
}
// Arguments narrower than a word each take a whole one; a record of six
// bytes takes two.
struct SSix {
    uint16_t a, b, c;
};
uint32_t __stdcall Small(uint8_t a, uint16_t b, SSix six, char c) {
    return a * 1000000 + b * 100000 + six.a * 10000 + six.b * 1000 + six.c * 100 + c;
}
int __cdecl SmallCdecl(char a, short b) {
    return a * 1000 + b;
}
} // namespace

TEST(CheckedCall, ConventionsAreCheckedAndRecordsPushedWhole) {
    EXPECT_EQ(5u, CheckedCall::Cdecl(&AddCdecl, 2, 3));
    EXPECT_EQ(5u, CheckedCall::Stdcall(&AddStdcall, 2, 3));
    EXPECT_EQ(1020304u, CheckedCall::Stdcall(&Third, 1u, SPair{2, 3}, 4u));
    EXPECT_EQ(1234567u,
              CheckedCall::Stdcall(&Small, uint8_t(1), uint16_t(2), SSix{3, 4, 5}, char(67)));
    EXPECT_EQ(5006u, CheckedCall::Cdecl(&SmallCdecl, char(5), short(6)));
    // Each the other way round: the stack pointer comes back off by the
    // arguments, is put back, and the call fails.
    EXPECT_THROW(CheckedCall::Stdcall(&AddCdecl, 2, 3), CPluginFault);
    EXPECT_THROW(CheckedCall::Cdecl(&AddStdcall, 2, 3), CPluginFault);

    CPluginCall wrapper;
    EXPECT_TRUE(wrapper.Run([] { CheckedCall::Stdcall(&AddCdecl, 2, 3); }));
    EXPECT_TRUE(wrapper.Faulted()) << "a broken convention counts as a fault";
    ExpectProcessWorks();
}

namespace {

// Two loaded libraries that stand in for plug-ins A and B while a test runs.
class CStandInPlugins {
public:
    CStandInPlugins()
        : a(GetModuleHandleW(L"libwinpthread-1.dll")), b(GetModuleHandleW(L"libgcc_s_dw2-1.dll")) {
        CPluginModules::Add(a, nullptr);
        CPluginModules::Add(b, nullptr);
    }
    ~CStandInPlugins() {
        CPluginModules::Remove(a);
        CPluginModules::Remove(b);
    }
    HMODULE a, b;
};

} // namespace

// Whose fault a fault is, and which of the thread's traps ends it (the
// innermost trap first).
TEST(FaultBlame, TheFaultEndsThePluginsOwnCallOrElseTheInnermostTrap) {
    CStandInPlugins plugins;
    ASSERT_TRUE(plugins.a && plugins.b);
    using T = CFaultBlame::STag;
    const HMODULE a = plugins.a, b = plugins.b;
    const T callA{T::Call, a}, callB{T::Call, b}, callUnknown{T::Call, nullptr};
    const T dispatchHost{T::Dispatch, nullptr}, dispatchA{T::Dispatch, a};
    const void* inA = reinterpret_cast<const char*>(a) + 0x1000;
    const void* inHost = reinterpret_cast<const void*>(&NullWrite);
    struct SCase {
        const char* name;
        const void* address;
        std::vector<const T*> traps;
        int chosen;
        HMODULE blame;
    } cases[] = {
        {"A's code in A's call", inA, {&callA}, 0, a},
        {"A's window in a loop of A's call", inA, {&dispatchHost, &callA}, 1, a},
        {"A's window in a loop of B's call", inA, {&dispatchHost, &callB}, 0, a},
        {"A's window sent a message in B's call", inA, {&callB}, 0, a},
        {"A's code, no call of A", inA, {&callUnknown}, 0, a},
        {"a host function B called", inHost, {&callB}, 0, b},
        {"a library being loaded", inHost, {&callUnknown}, 0, nullptr},
        {"system code called by A's window", inHost, {&dispatchA}, 0, a},
        {"system code called by A's window in A's call", inHost, {&dispatchA, &callA}, 1, a},
        {"A's window in a loop of A's window", inA, {&dispatchA, &dispatchHost, &dispatchA}, 2, a},
        {"A's window in a loop of B's call in A's window",
         inA,
         {&dispatchA, &callB, &dispatchA},
         0,
         a},
        {"the host handling a message", inHost, {&dispatchHost}, -1, nullptr},
        {"the host handling a message in B's call", inHost, {&dispatchHost, &callB}, -1, nullptr},
        {"a trap of someone else's", inHost, {nullptr, &callB}, 0, nullptr},
    };
    for (const SCase& test : cases) {
        std::vector<const void*> tags(test.traps.begin(), test.traps.end());
        const void* blame = nullptr;
        int chosen = CFaultBlame::Choose(EXCEPTION_ACCESS_VIOLATION, test.address, tags.data(),
                                         static_cast<int>(tags.size()), &blame);
        EXPECT_EQ(test.chosen, chosen) << test.name;
        EXPECT_EQ(test.blame, blame) << test.name;
    }
}

namespace {

uintptr_t StackPointer() {
    uintptr_t pointer;
    __asm__ volatile("movl %%esp, %0" : "=r"(pointer));
    return pointer;
}

DWORD WINAPI NoteLibraryOnStack(void* found) {
    *static_cast<HMODULE*>(found) = CThreadFaultFilter::PluginOnStack(StackPointer());
    return 0;
}

} // namespace

// Whose code is on a thread's stack: the stand-in for plug-in A
// (libwinpthread) has a return address on the stack of a thread it runs a
// routine for (a std::thread), as the C runtime has for a plug-in's
// _beginthreadex thread; a thread the system started in the host's own code
// has none of either stand-in's.
TEST(ThreadFaultFilter, TheLibraryWithAReturnAddressOnTheStackIsFound) {
    CStandInPlugins plugins;
    HMODULE runtimeThread = nullptr;
    std::thread([&] { NoteLibraryOnStack(&runtimeThread); }).join();
    EXPECT_EQ(plugins.a, runtimeThread);
    HMODULE systemThread = plugins.a;
    HANDLE thread = CreateThread(nullptr, 0, &NoteLibraryOnStack, &systemThread, 0, nullptr);
    ASSERT_NE(nullptr, thread);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    EXPECT_EQ(nullptr, systemThread);
    EXPECT_EQ(nullptr, CThreadFaultFilter::PluginOnStack(0)) << "a stack pointer off the stack";
}

namespace {

// The plug-in the filter names for a fault at `address` on this thread.
HMODULE CulpritOfAFaultAt(const void* address) {
    EXCEPTION_RECORD record = {};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    record.ExceptionAddress = const_cast<void*>(address);
    CONTEXT context = {};
    context.Esp = StackPointer();
    return CThreadFaultFilter::Culprit(record, context);
}

HMODULE CulpritOfAHostFault() {
    return CulpritOfAFaultAt(reinterpret_cast<const void*>(&NullWrite));
}

HMODULE calledBack = nullptr;

// Runs `found = CulpritOfAHostFault()` in a host function that the stand-in
// for plug-in A (libwinpthread's pthread_once) calls: A's return address is
// live on the stack beneath it.
void CulpritCalledBackFromA(HMODULE& found) {
    pthread_once_t once = PTHREAD_ONCE_INIT;
    pthread_once(&once, [] { calledBack = CulpritOfAHostFault(); });
    found = calledBack;
}

DWORD WINAPI HostRoutineCalledBackFromA(void* found) {
    CulpritCalledBackFromA(*static_cast<HMODULE*>(found));
    return 0;
}

DWORD WINAPI HostRoutineFaultingInA(void* found) {
    const void* inA = reinterpret_cast<const void*>(
        GetProcAddress(GetModuleHandleW(L"libwinpthread-1.dll"), "pthread_self"));
    *static_cast<HMODULE*>(found) = CulpritOfAFaultAt(inA);
    return 0;
}

HMODULE OnHostThread(LPTHREAD_START_ROUTINE routine) {
    HMODULE found = reinterpret_cast<HMODULE>(1);
    HANDLE thread = CreateThread(nullptr, 0, routine, &found, 0, nullptr);
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    return found;
}

} // namespace

// Which threads the scan for plug-in code on the stack serves: threads a
// plug-in may have started (through the C runtime, whose start routine
// the host's std::thread has too), not those the host started (a start
// routine of its own, or a mark). On a host thread a fault is the plug-in's
// only when the faulting code is its own, even with the plug-in's return
// address on the stack (a plug-in that called the host back).
TEST(ThreadFaultFilter, OnlyThreadsAPluginMayHaveStartedAreScanned) {
    CStandInPlugins plugins;
    const HMODULE a = plugins.a;
    struct SCase {
        const char* name;
        std::function<HMODULE()> culprit;
        HMODULE expected;
    } cases[] = {
        {"a std::thread (the runtime's start routine)",
         [] {
             HMODULE found = nullptr;
             std::thread([&] { CulpritCalledBackFromA(found); }).join();
             return found;
         },
         a},
        {"a helper thread the host started through the runtime (marked)",
         [] {
             HMODULE found = reinterpret_cast<HMODULE>(1);
             std::thread helper;
             bool alone = false;
             Codex::StartThreadOnce(helper, alone, [&] { CulpritCalledBackFromA(found); });
             helper.join();
             return found;
         },
         nullptr},
        {"a thread with the host's start routine",
         [] { return OnHostThread(&HostRoutineCalledBackFromA); }, nullptr},
        {"a thread with the host's start routine, faulting in A's code",
         [] { return OnHostThread(&HostRoutineFaultingInA); }, a},
    };
    for (const SCase& test : cases)
        EXPECT_EQ(test.expected, test.culprit()) << test.name;
}

namespace {

CPluginInstance* FakeOwner(int number) {
    return reinterpret_cast<CPluginInstance*>(static_cast<uintptr_t>(number * 16));
}

} // namespace

// One library loaded by two plug-ins (the same file under two entries) is
// theirs until both have freed it; a handle of it that a plug-in did not add
// (mapped to be examined) frees nothing.
TEST(PluginModules, ALibraryLoadedTwiceStaysUntilBothLoadsAreFreed) {
    HMODULE library = GetModuleHandleW(L"libgcc_s_dw2-1.dll");
    ASSERT_NE(nullptr, library);
    const void* code = reinterpret_cast<const char*>(library) + 0x1000;
    CPluginModules::Add(library, FakeOwner(1));
    CPluginModules::Add(library, FakeOwner(2));
    EXPECT_EQ((std::vector<CPluginInstance*>{FakeOwner(1), FakeOwner(2)}),
              CPluginModules::OwnersOf(library));
    CPluginModules::Remove(library, FakeOwner(1));
    EXPECT_EQ(library, CPluginModules::Find(code)) << "the second load still holds it";
    EXPECT_EQ(std::vector<CPluginInstance*>{FakeOwner(2)}, CPluginModules::OwnersOf(library));
    CPluginModules::Remove(library, FakeOwner(3));
    EXPECT_EQ(library, CPluginModules::Find(code)) << "a handle no plug-in added";
    CPluginModules::Remove(library, FakeOwner(2));
    EXPECT_EQ(nullptr, CPluginModules::Find(code));
    EXPECT_TRUE(CPluginModules::OwnersOf(library).empty());
}

// The code of a library is its executable sections; its headers are part
// of it but no code.
TEST(PluginModules, CodeIsTheLibrarysExecutableSections) {
    CStandInPlugins plugins;
    const void* code = reinterpret_cast<const void*>(&CPluginModules::Find);
    EXPECT_EQ(plugins.a, CPluginModules::Find(plugins.a));
    EXPECT_EQ(nullptr, CPluginModules::FindCode(plugins.a)) << "the headers";
    const void* inA = reinterpret_cast<const void*>(GetProcAddress(plugins.a, "pthread_self"));
    ASSERT_NE(nullptr, inA);
    EXPECT_EQ(plugins.a, CPluginModules::FindCode(inA));
    EXPECT_EQ(nullptr, CPluginModules::FindCode(code)) << "the host's own code";
}
