// QPlugin::CCriticalSection: a Win32 critical section, and CLockGuard, which
// holds it for one scope on every path.
#pragma once

#include "base/WinApi.h"

namespace QPlugin {

class CCriticalSection {
public:
    CCriticalSection() { InitializeCriticalSection(&section); }
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;
    ~CCriticalSection() { DeleteCriticalSection(&section); }

    void Enter() { EnterCriticalSection(&section); }
    void Leave() { LeaveCriticalSection(&section); }

private:
    CRITICAL_SECTION section;
};

class CLockGuard {
public:
    explicit CLockGuard(CCriticalSection& lock) : lock(lock) { lock.Enter(); }
    CLockGuard(const CLockGuard&) = delete;
    CLockGuard& operator=(const CLockGuard&) = delete;
    ~CLockGuard() { lock.Leave(); }

private:
    CCriticalSection& lock;
};

} // namespace QPlugin
