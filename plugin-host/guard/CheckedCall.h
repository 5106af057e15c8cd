// CheckedCall: calls a function of a plug-in library with its arguments
// pushed as 32-bit words by a small thunk that keeps the stack pointer in its
// own frame. A callee that does not keep its calling convention (declared
// cdecl where the contract says stdcall, or the other way round, or with the
// wrong number of arguments) leaves the stack pointer off; the thunk puts it
// back before anything of the caller runs, and the call then fails with
// CPluginFault ("Stack pointer not restored by the plug-in"), which the call
// wrapper counts as a fault of the plug-in.
//
// Records passed by value (SObjectHandle, SPluginString) take their size in
// words, first field first, as the contract pushes them.
#pragma once

#include "framework/Exception.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

// A hardware fault of plug-in code, or a broken calling convention.
class CPluginFault : public fw::Exception {
public:
    using fw::Exception::Exception;
};

namespace CheckedCall {

// Pushes `count` words and calls `function`; `popped` receives how many
// bytes the callee removed. Returns what the callee left in EAX.
extern "C" uint32_t QbCallWithWords(const void* function, const uint32_t* words, uint32_t count,
                                    uint32_t* popped);

template <class T> constexpr uint32_t WordsOf() {
    return static_cast<uint32_t>((sizeof(T) + 3) / 4);
}

uint32_t Call(const void* function, const uint32_t* words, uint32_t count, bool calleePops);

template <class... A> uint32_t Words(bool calleePops, const void* function, const A&... args) {
    static_assert((std::is_trivially_copyable_v<A> && ...), "arguments are copied as words");
    constexpr uint32_t count = (0 + ... + WordsOf<A>());
    uint32_t words[count + 1] = {};
    uint32_t at = 0;
    ((std::memcpy(words + at, &args, sizeof(A)), at += WordsOf<A>()), ...);
    (void)at;
    return Call(function, words, count, calleePops);
}

// An export of the stdcall convention (the callee removes its arguments).
template <class F, class... A> uint32_t Stdcall(F function, const A&... args) {
    return Words(true, reinterpret_cast<const void*>(function), args...);
}

// A function of the cdecl convention (the caller removes the arguments).
template <class F, class... A> uint32_t Cdecl(F function, const A&... args) {
    return Words(false, reinterpret_cast<const void*>(function), args...);
}

} // namespace CheckedCall
