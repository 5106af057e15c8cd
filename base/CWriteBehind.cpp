/*
 * Collects output in a ring of three blocks. Submit queues a full block for Run on the writer
 * thread, or writes it on the caller's thread when alone is set. Run writes queued blocks oldest
 * first with the lock released, and WriteBlock records only the first failure, whose code Healthy
 * restores for the caller. Drain waits until the queue is empty and then writes the partly filled
 * block itself.
 */
#include "base/CWriteBehind.h"

#include "base/StartThread.h"

#include <cstring>

namespace Codex {

CWriteBehind::CWriteBehind(HANDLE handle, IFileApi& api)
    : handle(handle), api(api), filling(0), used(0), sizes(), head(0), queued(0), stopping(false),
      failed(false), error(0), alone(false) {}

CWriteBehind::~CWriteBehind() {
    // Either no block ever filled up or the caller writes alone, so there is no thread to stop.
    if (!writer.joinable())
        return;
    {
        std::lock_guard<std::mutex> held(lock);
        // The flag is set under the lock so that Run cannot miss it between its check and its
        // wait. Run returns only once the queue is empty, so queued blocks are still written
        // before the join.
        stopping = true;
    }
    changed.notify_all();
    writer.join();
}

void CWriteBehind::WriteBlock(const uint8_t* data, uint32_t bytes) {
    DWORD written = 0;
    bool ok = false;
    // The code stays ERROR_WRITE_FAULT when the system failed without setting an error, so a
    // recorded failure always has a nonzero code.
    DWORD code = ERROR_WRITE_FAULT;
    try {
        if (!api.Write(handle, data, bytes, &written)) {
            if (GetLastError() != 0)
                code = GetLastError();
        } else if (written == bytes) {
            ok = true;
        } else {
            // Taken in part with success reported (Wine sets no error for
            // it): the disk is full.
            code = ERROR_DISK_FULL;
        }
    } catch (...) {
        // An exception from the file API counts as a failed write and does not leave the writer
        // thread.
        ok = false;
    }
    if (!ok) {
        std::lock_guard<std::mutex> held(lock);
        if (!failed) {
            failed = true;
            error = code;
        }
    }
}

void CWriteBehind::Run() {
    std::unique_lock<std::mutex> held(lock);
    for (;;) {
        changed.wait(held, [this] { return queued > 0 || stopping; });
        if (queued == 0)
            return;
        // After a failed write the rest is not written: the file is lost.
        if (!failed) {
            const uint8_t* data = blocks[head].get();
            uint32_t bytes = sizes[head];
            // The lock is released during the write so that the caller can hand over another block
            // or wait meanwhile.
            held.unlock();
            WriteBlock(data, bytes);
            held.lock();
        }
        // The ring advances even after a failure, so waiters in Submit and Drain are still
        // released.
        head = (head + 1) % kBlocks;
        queued--;
        changed.notify_all();
    }
}

void CWriteBehind::WaitIdle(std::unique_lock<std::mutex>& held) {
    changed.wait(held, [this] { return queued == 0; });
}

bool CWriteBehind::Submit() {
    // No thread to be had: the blocks are written here.
    StartThreadOnce(writer, alone, [this] { Run(); });
    if (alone) {
        WriteBlock(blocks[filling].get(), used);
        used = 0;
        std::lock_guard<std::mutex> held(lock);
        return !failed;
    }
    {
        // With three blocks, at most two wait while the third is filled. With head 0, queued 2 and
        // filling 2, the next Submit waits until block 0 is written and head is 1.
        std::unique_lock<std::mutex> held(lock);
        // The next block to fill must not be one still waiting.
        changed.wait(held, [this] { return queued < kBlocks - 1; });
        if (failed)
            return false;
        sizes[filling] = used;
        queued++;
    }
    changed.notify_all();
    // This equals (head + queued) % kBlocks again, now that queued has grown by one.
    filling = (filling + 1) % kBlocks;
    used = 0;
    return true;
}

bool CWriteBehind::Healthy() {
    std::lock_guard<std::mutex> held(lock);
    if (failed)
        SetLastError(error);
    return !failed;
}

bool CWriteBehind::Write(const void* data, uint32_t bytes) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (bytes >= kBlockSize) {
        // A copy would cost more than the overlap gains: what is collected
        // goes first, then the block itself, from here.
        if (!Drain())
            return false;
        WriteBlock(p, bytes);
        bytes = 0;
    }
    while (bytes > 0) {
        if (!blocks[filling])
            blocks[filling].reset(new uint8_t[kBlockSize]);
        uint32_t n = bytes < kBlockSize - used ? bytes : kBlockSize - used;
        std::memcpy(blocks[filling].get() + used, p, n);
        used += n;
        p += n;
        bytes -= n;
        // A failed hand-over stops the copying; the remaining bytes are dropped, and Healthy
        // reports false.
        if (used == kBlockSize && !Submit())
            break;
    }
    return Healthy();
}

uint8_t* CWriteBehind::GetSpace(uint32_t minimum, uint32_t* room) {
    if (minimum > kBlockSize)
        minimum = kBlockSize;
    // Submit's result is not checked here; Healthy reports any failure below.
    if (kBlockSize - used < minimum)
        Submit();
    if (!blocks[filling])
        blocks[filling].reset(new uint8_t[kBlockSize]);
    if (!Healthy())
        return nullptr;
    *room = kBlockSize - used;
    return blocks[filling].get() + used;
}

bool CWriteBehind::Produced(uint32_t bytes) {
    used += bytes < kBlockSize - used ? bytes : kBlockSize - used;
    if (used == kBlockSize)
        Submit();
    return Healthy();
}

bool CWriteBehind::Drain() {
    {
        std::unique_lock<std::mutex> held(lock);
        WaitIdle(held);
    }
    // After a failure the partial block is not written, matching Run.
    if (used > 0 && !failed) {
        uint32_t n = used;
        used = 0;
        WriteBlock(blocks[filling].get(), n);
    }
    // used is cleared on every path, so the bytes of a block that was not written never reach the
    // file later.
    used = 0;
    return Healthy();
}

} // namespace Codex
