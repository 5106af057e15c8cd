// The entry point of a plug-in library built on the kit: nothing to do.
#include "base/WinApi.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) {
    return TRUE;
}
