// CEncodeHelper: a second thread for the format filter, which encodes one
// piece of a large block there while it encodes the piece before it itself.
//
// Threads and ownership: the filter owns the helper and is its only caller.
// Start hands the thread one job; Wait returns once that job has ended and
// rethrows what it threw, so a failure on the helper fails the save on the
// filter's thread. Between Start and Wait the job may use memory the filter
// lent it (the text, room in the file's block): every path out of the
// filter's piece, a throw included, waits first (CEncodeHelper::SWaitGuard).
// The thread is made with the first job and ends with the helper. When no
// thread can be made, Start runs the job at once on the caller's thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

class CEncodeHelper {
public:
    CEncodeHelper();
    CEncodeHelper(const CEncodeHelper&) = delete;
    CEncodeHelper& operator=(const CEncodeHelper&) = delete;
    // Waits for a running job and ends the thread; never throws.
    ~CEncodeHelper();

    // Runs `job` on the helper thread. One job at a time: Wait comes between.
    void Start(std::function<void()> job);
    // Waits for the job started last and rethrows its exception, if any.
    void Wait();

    // Waits on every path out of a scope, without rethrowing: the caller's
    // own exception is the one that goes on.
    struct SWaitGuard {
        CEncodeHelper& helper;
        ~SWaitGuard() { helper.WaitQuietly(); }
    };

private:
    std::thread thread;
    std::mutex lock;
    std::condition_variable changed;
    // The job and its exception pass between the threads through `posted`
    // (the caller's count of jobs, released after the job is set) and
    // `finished` (the last job done, released after the exception is set).
    std::function<void()> job;
    std::exception_ptr failure;
    std::atomic<uint32_t> posted;
    std::atomic<uint32_t> finished;
    std::atomic<bool> stopping;
    bool alone; // no thread could be made

    void Run();
    void WaitQuietly();
};
