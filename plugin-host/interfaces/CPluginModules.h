// CPluginModules: the address ranges of the loaded plug-in libraries and the
// plug-in each belongs to. The fault handling asks whose code an address (a
// faulting instruction, a window procedure) is; it asks from exception
// handlers on any thread, so Find takes no lock and allocates nothing.
//
// Entries are added and removed on the user-interface thread only. A
// library whose code faulted stays loaded for the rest of the run, and its
// entry stays too (with no owner once the plug-in object is gone): a thread
// it started may still fault later, and that fault is still its own.
#pragma once

#include "base/WinApi.h"

class CPluginInstance;

class CPluginModules {
public:
    // A plug-in library was loaded. Entries of libraries that are gone and
    // lay where it lies now are dropped.
    static void Add(HMODULE module, CPluginInstance* owner);
    // It was freed (its entry goes), or its owner object goes while the
    // library stays loaded (the entry stays without an owner).
    static void Remove(HMODULE module);
    static void ForgetOwner(CPluginInstance* owner);

    // The registered library that holds `address`, or null. Any thread.
    static HMODULE Find(const void* address);
    // Whether any library is registered. Any thread.
    static bool Any();
    // The plug-in of a registered library, or null. User-interface thread.
    static CPluginInstance* OwnerOf(HMODULE module);

    // The library's code faulted: none of it may run again. Any thread.
    static void MarkFaulted(HMODULE module);
    static bool IsFaulted(HMODULE module);
};
