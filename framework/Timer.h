// A repeating timer that runs OnTimer on the user-interface thread every
// Interval milliseconds while Enabled. An exception from OnTimer is shown
// by the application's exception display; the timer goes on.
#pragma once

#include "Component.h"
#include "Event.h"

namespace fw {

class FW_API TTimer : public TComponent {
public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    unsigned Interval() const { return interval; }
    void SetInterval(unsigned value);

    TNotifyEvent OnTimer;

private:
    void Restart();
    void Stop();
    static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD);

    bool enabled = true;
    unsigned interval = 1000;
    UINT_PTR id = 0;
};

} // namespace fw
