// Looks an export of a plug-in library up by its plain name and, when that
// fails, by the one decorated name of the contract (no other spelling).
#pragma once

#include <windows.h>

template <class T>
bool BindExport(HMODULE module, const char* plain, const char* decorated, T& out) {
    FARPROC address = GetProcAddress(module, plain);
    if (!address && decorated)
        address = GetProcAddress(module, decorated);
    out = reinterpret_cast<T>(reinterpret_cast<void*>(address));
    return address != nullptr;
}
