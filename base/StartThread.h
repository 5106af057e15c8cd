// Starts a worker thread whose body's exceptions end the thread quietly
// (nothing may leave a thread's entry), marked as the program's own
// (CHostThread). Used by the objects that start their helper with its first
// job and do the work themselves when no thread can be had.
#pragma once

#include "base/CHostThread.h"

#include <thread>
#include <utility>

namespace Codex {

// Starts `thread` on `body` unless it runs already or an earlier start
// failed (`alone`); sets `alone` when no thread can be made.
template <class F> void StartThreadOnce(std::thread& thread, bool& alone, F body) {
    if (thread.joinable() || alone)
        return;
    try {
        thread = std::thread([body]() mutable {
            CHostThread::Mark();
            try {
                body();
            } catch (...) {
            }
        });
    } catch (...) {
        alone = true;
    }
}

} // namespace Codex
