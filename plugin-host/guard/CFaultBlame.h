// CFaultBlame: whose fault a fault is, and which trap ends it (the policy of
// CFaultTrap for the plug-in host).
//
// Every trap of the host is tagged: a call into a plug-in (with the
// plug-in's library, when known), or the host's dispatch of one message
// (with the plug-in library whose procedure handles it, if any). At a fault:
//  - an address inside a plug-in's library is that plug-in's fault;
//  - an address elsewhere (the host's code, the system's) is the fault of
//    the plug-in whose call is innermost: the plug-in handed it what made it
//    fault, calling a host or system function. While the host dispatches a
//    message it is the fault of the plug-in whose procedure handles the
//    message, and with none, the host's own: no trap answers, and the
//    program ends as it would without the traps.
// The fault then ends the plug-in's own innermost call on the thread when it
// has one (a fault in a nested loop of that call ends the call); otherwise
// the outermost dispatch to the plug-in's own code that no call encloses (a
// fault in a modal loop that the plug-in's window runs ends the dispatch to
// that window, and what the loop did is undone); and otherwise the innermost
// trap: the dispatch of the message, or another plug-in's call (which fails
// without being its fault).
#pragma once

#include "base/WinApi.h"

#include <cstdint>

class CFaultBlame {
public:
    struct STag {
        enum EKind { Call, Dispatch } kind;
        HMODULE module;
    };

    // Makes this the policy of every trap (idempotent).
    static void Install();
    // The policy (see CFaultTrap::TPolicy); `blame` receives the HMODULE of
    // the plug-in at fault, or null for a call's plug-in that is not known.
    static int Choose(uint32_t code, const void* address, const void* const* tags, int count,
                      const void** blame);
};
