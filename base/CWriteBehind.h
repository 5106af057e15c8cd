// Codex::CWriteBehind: writes a file in blocks of 4 MiB on a thread of its
// own, so that the writer can prepare the next block while the system takes
// the last one (a save encodes text while the file system copies). Each
// hand-over wakes the writer thread, which costs far more under Wine than a
// native thread switch: large blocks keep the hand-overs few.
//
// The caller either hands bytes to Write, which copies them, or writes into
// the block itself (GetSpace, then Produced), which saves the copy.
//
// Threads and ownership: the caller fills one block of a ring of three while
// the writer thread writes the full ones, oldest first, so the writes reach
// the file in order; the caller can run two blocks ahead of a slow write
// before it waits. The two meet only under `lock`, when a full block is
// handed over and when the caller waits for room or for the writer to be
// idle. The handle
// stays the owner's: Drain (or the destructor) returns only when no write is
// in flight, and the owner closes the handle after that. The thread starts
// with the first full block, so small files never start one.
//
// Failures: a failed or short write is kept, and every later Write and
// Drain reports it (with the system's error code set again on the caller's
// thread; ERROR_DISK_FULL for a write that took only part of its bytes). Nothing thrown on the writer thread leaves it.
#pragma once

#include "base/IFileApi.h"
#include "base/WinApi.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace Codex {

class CWriteBehind {
public:
    static const uint32_t kBlockSize = 4 * 1024 * 1024;

    CWriteBehind(HANDLE handle, IFileApi& api);
    CWriteBehind(const CWriteBehind&) = delete;
    CWriteBehind& operator=(const CWriteBehind&) = delete;
    // Waits for the blocks handed over and ends the thread; never throws.
    ~CWriteBehind();

    // Takes a copy of the bytes; full blocks go to the writer thread. A
    // block of kBlockSize or more is written at once, on this thread, after
    // what came before it. False once any write failed.
    bool Write(const void* data, uint32_t bytes);
    // Room for at least `minimum` bytes (at most kBlockSize) in the block
    // being filled, for the caller to write into; a block with less room
    // left goes to the writer thread first. *room gets the room there is.
    // Null once any write failed.
    uint8_t* GetSpace(uint32_t minimum, uint32_t* room);
    // The first `bytes` of the room last given are output now; a full block
    // goes to the writer thread. False once any write failed.
    bool Produced(uint32_t bytes);
    // Waits for the blocks handed over, then writes what is left on this
    // thread. False when any write failed.
    bool Drain();

private:
    HANDLE handle;
    IFileApi& api;
    // A ring: the blocks handed over wait in order from `head` on, and the
    // caller fills the one after them.
    static const int kBlocks = 3;
    std::unique_ptr<uint8_t[]> blocks[kBlocks];
    int filling; // the block the caller fills: (head + queued) % kBlocks
    uint32_t used;

    std::thread writer;
    std::mutex lock;
    std::condition_variable changed;
    uint32_t sizes[kBlocks]; // of the blocks handed over
    int head;                // the oldest block handed over
    int queued;              // blocks handed over and not yet written
    bool stopping;
    bool failed;
    DWORD error;
    bool alone; // no writer thread could be started

    // Writes a block whole; records a failure.
    void WriteBlock(const uint8_t* data, uint32_t bytes);
    // Hands the block being filled to the writer thread, waiting for room
    // in the ring first.
    bool Submit();
    void WaitIdle(std::unique_lock<std::mutex>& held);
    // False when a write failed, with the system's error code set again.
    bool Healthy();
    void Run();
};

} // namespace Codex
