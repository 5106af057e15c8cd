// CMenuLoopDispatch: the messages a menu's loop would dispatch, dispatched
// by the fault guard instead, each exactly once, inside a trap and in the
// order they came.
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
//
// Order. A deferred message came before every message still in the queue
// (the menu's loop meets posted messages in the order they were posted), so
// it is handled before them, as the system's loops would:
//  - every deferral posts a nudge of its own, which lies in the queue ahead
//    of whatever is posted after the deferral: a loop that a deferred
//    message's handler runs (a box, a modal form, a plug-in's own loop)
//    meets the nudges of the messages still waiting before anything posted
//    since, and dispatches those first;
//  - the guard dispatches what is deferred before any other message it
//    dispatches (DispatchEarlier): a menu that ends before its loop met the
//    nudge leaves nothing deferred behind the messages that follow;
//  - a loop that takes a nudge from the queue without dispatching it leaves
//    nothing deferred beyond the next deferral's nudge or the guard's next
//    dispatch.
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
    // Keeps the message for its dispatch at the nudge; false when no nudge
    // could be posted (the filter must leave the message to the loop).
    static bool Defer(const MSG& msg);
    // The guard calls it before it dispatches a message: what is deferred
    // is dispatched first, unless the message is a deferred one being
    // handed over.
    static void DispatchEarlier();
};
