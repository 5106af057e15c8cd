// Enters a critical section for the lifetime of the object. Leave and Enter
// let a holder step out for a while (the worker at the gate); the destructor
// leaves only when the section is held.
#pragma once

#include "base/WinApi.h"

class CScopeLock {
public:
    explicit CScopeLock(CRITICAL_SECTION& section) : section(section) { Enter(); }
    ~CScopeLock() {
        if (held)
            LeaveCriticalSection(&section);
    }
    CScopeLock(const CScopeLock&) = delete;
    CScopeLock& operator=(const CScopeLock&) = delete;

    void Enter() {
        EnterCriticalSection(&section);
        held = true;
    }
    void Leave() {
        held = false;
        LeaveCriticalSection(&section);
    }

private:
    CRITICAL_SECTION& section;
    bool held = false;
};
