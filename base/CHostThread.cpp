#include "base/CHostThread.h"

#include "base/WinApi.h"

#include <atomic>

namespace Codex {

namespace {

// Allocated by the first mark; until then no thread is marked.
std::atomic<DWORD> slot{TLS_OUT_OF_INDEXES};

DWORD Slot() {
    DWORD current = slot.load(std::memory_order_acquire);
    if (current != TLS_OUT_OF_INDEXES)
        return current;
    DWORD fresh = TlsAlloc();
    if (fresh == TLS_OUT_OF_INDEXES)
        return fresh;
    if (!slot.compare_exchange_strong(current, fresh, std::memory_order_acq_rel)) {
        // Another thread's first mark came first.
        TlsFree(fresh);
        return current;
    }
    return fresh;
}

} // namespace

void CHostThread::Mark() {
    DWORD index = Slot();
    if (index != TLS_OUT_OF_INDEXES)
        TlsSetValue(index, reinterpret_cast<void*>(1));
}

bool CHostThread::IsMarked() {
    DWORD index = slot.load(std::memory_order_acquire);
    if (index == TLS_OUT_OF_INDEXES)
        return false;
    // TlsGetValue clears the last error, which the faulting code may still
    // read afterwards.
    DWORD lastError = GetLastError();
    bool marked = TlsGetValue(index) != nullptr;
    SetLastError(lastError);
    return marked;
}

} // namespace Codex
