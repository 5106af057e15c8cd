// CMenuLoopDispatch: the messages a menu's loop would dispatch, dispatched
// by the fault guard instead, each exactly once and inside a trap.
//
// A menu's loop peeks a message without taking it from the queue, hands it
// to the message filter and only then takes it from the queue by its
// number alone (the first message of that number). A filter that dispatched
// the message itself would leave it in the queue for any nested loop of its
// handler (a box, a modal form) to dispatch a second time; one that took it
// from the queue first would make the loop take the next message of that
// number, which is then lost. And the menu's own dispatch is no place for a
// trap: under Wine a fault there is swallowed by the system's callback
// frame, and the faulting code runs again at the next message.
//
// So the filter defers the message: Defer keeps a copy and posts a nudge
// to a message-only window of its own, and the filter tells the loop the
// message is handled, so that the loop takes it from the queue. The loop
// (or any loop, should the menu end first) meets the nudge after the
// messages posted before it; its dispatch dispatches every deferred message
// in order, each through the framework's dispatcher (the guard's trap).
// User-interface thread only.
#pragma once

#include "base/WinApi.h"

class CMenuLoopDispatch {
public:
    // Makes the window; Stop destroys it and dispatches (without a trap)
    // what is still deferred.
    static void Start();
    static void Stop();
    // Whether the message is the nudge (the filter leaves it to the loop).
    static bool IsNudge(const MSG& msg);
    // Keeps the message for its dispatch at the nudge; false when there is
    // no window (the filter must leave the message to the loop).
    static bool Defer(const MSG& msg);
};
