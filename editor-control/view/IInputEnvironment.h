// The system values that the control's mouse handling reads: the clock for
// the triple click, the double-click time and distance, and the wheel's
// lines per notch. The control uses the system's by default; tests give it
// fixed values and a clock they move by hand.
#pragma once

#include "base/WinApi.h"

namespace Inkwell {

class IInputEnvironment {
public:
    virtual DWORD TickCount() = 0;
    virtual UINT DoubleClickTime() = 0;
    virtual int DoubleClickWidth() = 0;
    virtual int DoubleClickHeight() = 0;
    // SPI_GETWHEELSCROLLLINES: lines per notch, or WHEEL_PAGESCROLL.
    virtual UINT WheelScrollLines() = 0;

protected:
    ~IInputEnvironment() = default;
};

// The values of the running system.
class CSystemInputEnvironment : public IInputEnvironment {
public:
    DWORD TickCount() override { return GetTickCount(); }
    UINT DoubleClickTime() override { return GetDoubleClickTime(); }
    int DoubleClickWidth() override { return GetSystemMetrics(SM_CXDOUBLECLK); }
    int DoubleClickHeight() override { return GetSystemMetrics(SM_CYDOUBLECLK); }
    UINT WheelScrollLines() override {
        UINT lines = 3;
        if (!SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0))
            lines = 3;
        return lines;
    }

    static CSystemInputEnvironment& Instance() {
        static CSystemInputEnvironment instance;
        return instance;
    }
};

} // namespace Inkwell
