// CFaultTrap: runs a call so that a hardware fault raised on this thread
// while it runs (an access violation, an illegal or privileged instruction,
// an integer divide by zero, a stack overflow, a stray breakpoint) ends the
// call instead of the process.
//
// How: GCC's DWARF exceptions never see such a fault. A vectored exception
// handler, installed once for the process, looks at the faulting thread: when
// a trap is active there it answers with __builtin_longjmp to the
// __builtin_setjmp point taken in Run, which then returns "faulted". Every
// frame between (the faulting code and whatever it had called) is abandoned
// without running its destructors: the caller must treat the called code's
// state as unknown and never run it again.
//
// What is put back after a fault: the stack pointer and the callee-saved
// registers (the setjmp point), this thread's chain of structured exception
// handlers, the floating-point and SSE control state and the direction flag,
// the guard page that a stack overflow used up (so a later overflow is
// caught again), and the loader lock when the fault came from library code
// run by the loader (a DllMain), which would otherwise stop every thread
// start of the process.
//
// Handlers of the called code itself come first: while the chain of
// structured exception handlers holds a record newer than the trap's own
// (code that guards its own probing, as the system's own functions do), the
// vectored handler leaves the fault to it. If nothing there handles it, the
// trap's own record, put in the chain when the call began, answers before
// any handler outside the call could unwind through the call's frames.
//
// Traps nest per thread (a nested message loop inside a call). By default
// the innermost trap answers a fault. A policy (SetPolicy) may choose another
// of the thread's active traps by their tags, or none: then the fault goes on
// to the system's handlers as if no trap were there. A trap further out that
// answers abandons every frame of the traps inside it. Thread-safe: the state
// is thread-local.
#pragma once

#include <cstdint>

class CFaultTrap {
public:
    struct SFault {
        uint32_t code = 0;
        void* address = nullptr;
        // What the policy said about whose fault it was (null without one).
        const void* blame = nullptr;
    };

    // Runs thunk(argument). True when a fault ended it; `fault` says which
    // and where. An exception out of the thunk passes through unchanged.
    // `tag` is handed to the policy while the trap is active.
    static bool Run(void (*thunk)(void*), void* argument, SFault& fault, const void* tag = nullptr);

    // Chooses the trap that answers a fault: `tags` holds the tags of this
    // thread's active traps, the innermost first (at most kPolicyDepth of
    // them). Returns an index into `tags`, or -1 when no trap answers. Sets
    // `blame` for SFault::blame. Runs inside the exception handler: it must
    // not allocate, take locks or fault.
    using TPolicy = int (*)(uint32_t code, const void* address, const void* const* tags, int count,
                            const void** blame);
    static constexpr int kPolicyDepth = 16;
    static void SetPolicy(TPolicy policy);
    // Whether `code` is one of the faults that a trap answers.
    static bool IsTrapped(uint32_t code);
    // Whether a trap is active on this thread.
    static bool IsActive();

private:
    static void Install();
};
