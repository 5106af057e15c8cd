/*
 * Reads the screen's dots per inch once per axis, falling back to 96 when there is no screen
 * context or no positive value, and scales 96-dpi sizes by that value. For example, at 144 dpi
 * ScaleX(185) is MulDiv(185, 144, 96) = 278.
 */
#include "Screen.h"

#include "base/WinApi.h"

namespace fw {

namespace {

int ReadDpi(int index) {
    HDC dc = GetDC(nullptr);
    int dpi = dc ? GetDeviceCaps(dc, index) : 96;
    if (dc)
        ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

} // namespace

int PixelsPerInchX() {
    static const int dpi = ReadDpi(LOGPIXELSX);
    return dpi;
}

int PixelsPerInchY() {
    static const int dpi = ReadDpi(LOGPIXELSY);
    return dpi;
}

int ScaleX(int v) {
    return MulDiv(v, PixelsPerInchX(), 96);
}

int ScaleY(int v) {
    return MulDiv(v, PixelsPerInchY(), 96);
}

TRect WorkArea() {
    RECT r{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return TRect(r);
}

} // namespace fw
