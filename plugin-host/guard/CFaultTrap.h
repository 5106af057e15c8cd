// CFaultTrap: runs a call so that an exception raised on this thread while
// it runs and left unhandled by the called code (a hardware fault such as an
// access violation, an illegal instruction, a divide by zero or a stack
// overflow; a C++ exception of another compiler's runtime; a heap's "out of
// memory"; a guard page; any code of the called code's own) ends the call
// instead of the process.
//
// How: GCC's DWARF exceptions never see such an exception. The trap puts a
// record of its own in this thread's chain of structured exception handlers
// when the call begins; the system reaches it when the called code's own
// handlers (newer records) did not handle the exception, before any handler
// outside the call. It answers with __builtin_longjmp to the
// __builtin_setjmp point taken in Run, which then returns "faulted". Every
// frame between (the faulting code and whatever it had called) is abandoned
// without running its destructors: the caller must treat the called code's
// state as unknown and never run it again.
//
// Informational exceptions (debug output, thread naming) are never answered:
// they go on to the handlers outside the call and the system, which
// continue them.
//
// Hardware faults are answered first, by a vectored handler installed once
// for the process, when the chain holds no handler of the called code newer
// than the trap's record (code that guards its own probing, as the system's
// own functions do, keeps its fault): that covers called code that broke the
// chain itself. The vectored handler looks at the exception code before
// anything else; the thread's trap is then read from a system thread-local
// slot (nothing is allocated there).
//
// What is put back after a fault: the stack pointer and the callee-saved
// registers (the setjmp point); this thread's chain of structured handlers;
// the direction flag; the x87 unit (reset, with the control word the call
// began with) and MXCSR; the C++ runtime's exception state of the thread
// (the exceptions being handled and the count of uncaught ones: exceptions
// caught or thrown inside the call are forgotten, never destroyed); the
// guard page that a stack overflow used up (so a later overflow is caught
// again); and the loader lock when the fault came from library code run by
// the loader (a DllMain), which would otherwise stop every thread start of
// the process. The x87 control word and MXCSR are also put back after a call
// that returns or throws: called code cannot change the host's arithmetic.
//
// What is not put back: any other lock the abandoned frames held (a
// critical section, a mutex, a lock_guard of the host's own) stays held,
// and memory they allocated stays allocated. Callers take no lock that the
// called code could fault under (read a plug-in's memory before taking one).
//
// Traps nest per thread (a nested message loop inside a call). By default
// the innermost trap answers a fault. A policy (SetPolicy) may choose another
// of the thread's active traps by their tags, or none: then the fault goes on
// to the system's handlers as if no trap were there. A trap further out that
// answers abandons every frame of the traps inside it. Thread-safe: the state
// is per thread.
#pragma once

#include <cstdint>

struct _CONTEXT;

class CFaultTrap {
public:
    struct SFault {
        uint32_t code = 0;
        void* address = nullptr;
        // What the policy said about whose fault it was (null without one).
        const void* blame = nullptr;
    };

    // Runs thunk(argument). True when a fault (an exception the trap
    // answered) ended it; `fault` says which and where. A C++ exception of
    // this program's own runtime out of the thunk passes through unchanged.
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
    // Whether `code` is a hardware fault, which the vectored handler
    // answers first (every other code but the informational ones is
    // answered by the trap's own record in the handler chain).
    static bool IsTrapped(uint32_t code);
    // Whether a trap is active on this thread.
    static bool IsActive();
    // Whether a trap is active on this thread and the code it called has a
    // structured handler of its own for a fault at `context` (newer than the
    // trap's record): the trap leaves such a hardware fault to that handler
    // first. Safe in a vectored handler.
    static bool LeavesToCalledCode(const _CONTEXT& context);

private:
    static void Install();
};
