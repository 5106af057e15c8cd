// TWinHandle: owns a kernel handle (a file, a token, an event) and closes it
// when it goes. Null and INVALID_HANDLE_VALUE both mean "none", since Win32
// functions answer failure with one or the other.
#pragma once

#include "base/WinApi.h"

namespace tlib {

class TWinHandle {
public:
    explicit TWinHandle(HANDLE handle = nullptr) : handle(handle) {}
    ~TWinHandle() { Close(); }
    TWinHandle(const TWinHandle&) = delete;
    TWinHandle& operator=(const TWinHandle&) = delete;

    HANDLE Get() const { return handle; }
    bool Valid() const { return handle && handle != INVALID_HANDLE_VALUE; }
    // For a function that hands back a new handle through a pointer: the
    // handle held until then is closed.
    HANDLE& Receive() {
        Close();
        return handle;
    }

private:
    void Close() {
        if (Valid())
            CloseHandle(handle);
        handle = nullptr;
    }
    HANDLE handle;
};

} // namespace tlib
