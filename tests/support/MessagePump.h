// Runs the framework's message loop by hand in window tests: what is
// waiting now, or until a condition holds. Only for programs that link the
// framework.
#pragma once

#include "base/WinApi.h"
#include "framework/Application.h"

namespace testsupport {

// Dispatches what is waiting, a few times with short waits in between
// (posted messages may post more).
inline void Pump(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        fw::Application().ProcessMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    }
    fw::Application().ProcessMessages();
}

// Dispatches messages until pred holds; false when timeoutMs passed first.
template <class Pred> bool PumpUntil(Pred pred, DWORD timeoutMs = 5000) {
    DWORD start = GetTickCount();
    while (!pred()) {
        if (GetTickCount() - start > timeoutMs)
            return false;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        fw::Application().ProcessMessages();
    }
    return true;
}

} // namespace testsupport
