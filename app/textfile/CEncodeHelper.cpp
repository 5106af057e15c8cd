/*
 * Runs one job at a time, either on a helper thread or, when alone is set, inline in Start. Start
 * stores the job and increments posted. Run, woken by that, runs the job, keeps any exception in
 * failure, and sets finished to the posted count it served. Wait and WaitQuietly spin, then block
 * on changed, until finished catches up with posted, and Wait rethrows the kept exception. Start
 * must follow a Wait for the previous job, because job and failure are shared without the lock.
 */
#include "app/textfile/CEncodeHelper.h"

#include "base/StartThread.h"

#if defined(__i386__) || defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace {

// A job takes a fraction of a millisecond: a sleeping thread would take
// about as long to wake (under Wine each wake is a trip through the server),
// so both sides poll for a while (a few milliseconds at most) before they
// sleep.
const int kSpins = 200000;

void Pause() {
#if defined(__i386__) || defined(__x86_64__)
    _mm_pause();
#endif
}

} // namespace

CEncodeHelper::CEncodeHelper() : posted(0), finished(0), stopping(false), alone(false) {}

CEncodeHelper::~CEncodeHelper() {
    // The pending job finishes before the thread is told to stop.
    WaitQuietly();
    if (!thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> held(lock);
        // stopping is set under the lock so Run cannot check its predicate and then miss the
        // notification.
        stopping.store(true);
    }
    changed.notify_all();
    thread.join();
}

void CEncodeHelper::Run() {
    uint32_t seen = 0;
    for (;;) {
        for (int spin = 0; spin < kSpins && posted.load(std::memory_order_acquire) == seen &&
                           !stopping.load(std::memory_order_relaxed);
             spin++)
            Pause();
        if (posted.load(std::memory_order_acquire) == seen) {
            std::unique_lock<std::mutex> held(lock);
            changed.wait(held, [&] {
                return posted.load(std::memory_order_acquire) != seen || stopping.load();
            });
            // Waking with nothing new posted means stopping was set, so the thread ends. A post
            // that arrives together with stopping still runs first.
            if (posted.load(std::memory_order_acquire) == seen)
                return;
        }
        seen = posted.load(std::memory_order_acquire);
        std::exception_ptr thrown;
        try {
            job();
        } catch (...) {
            thrown = std::current_exception();
        }
        // failure is written before finished is released, so a waiter that acquires finished also
        // sees it.
        failure = thrown;
        {
            std::lock_guard<std::mutex> held(lock);
            // finished is stored under the lock for the same reason as in the destructor: so a
            // waiter cannot miss the wake-up.
            finished.store(seen, std::memory_order_release);
        }
        changed.notify_all();
    }
}

void CEncodeHelper::Start(std::function<void()> work) {
    Codex::StartThreadOnce(thread, alone, [this] { Run(); });
    job = std::move(work);
    failure = nullptr;
    if (alone) {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
        return;
    }
    {
        std::lock_guard<std::mutex> held(lock);
        posted.store(posted.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }
    changed.notify_all();
}

void CEncodeHelper::WaitQuietly() {
    if (alone)
        return;
    // target is the count from the last Start; if no job has been posted, both counters are 0 and
    // the call returns at once.
    const uint32_t target = posted.load(std::memory_order_relaxed);
    for (int spin = 0; spin < kSpins && finished.load(std::memory_order_acquire) != target; spin++)
        Pause();
    if (finished.load(std::memory_order_acquire) == target)
        return;
    std::unique_lock<std::mutex> held(lock);
    changed.wait(held, [&] { return finished.load(std::memory_order_acquire) == target; });
}

void CEncodeHelper::Wait() {
    WaitQuietly();
    std::exception_ptr thrown = failure;
    failure = nullptr;
    if (thrown)
        std::rethrow_exception(thrown);
}
