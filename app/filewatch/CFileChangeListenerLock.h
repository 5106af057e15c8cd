// The listener's scope guard for its two locks: enters a critical section
// for the lifetime of the object. Leave and Enter let a holder step out for
// a while (the worker at the gate); the destructor leaves only when the
// section is held. Internal to the listener's sources.
#pragma once

#include "app/filewatch/CFileChangeListener.h"

class CFileChangeListener::CLock {
public:
    explicit CLock(CRITICAL_SECTION& section) : section(section) { Enter(); }
    ~CLock() {
        if (held)
            LeaveCriticalSection(&section);
    }
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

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
