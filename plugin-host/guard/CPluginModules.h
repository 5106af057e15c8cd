// CPluginModules: the address ranges of the loaded plug-in libraries and the
// plug-ins each belongs to. The fault handling asks whose code an address (a
// faulting instruction, a window procedure, a return address on a thread's
// stack) is; it asks from exception handlers on any thread, so Find and
// FindCode take no lock and allocate nothing, and never pair the start of one
// library with the end of another that took its slot meanwhile.
//
// Entries are added and removed on the user-interface thread only. One
// library loaded by several plug-ins (the same file under two entries) has
// one entry, held once for every load: it goes when the last holder frees
// the library. A library whose code faulted stays loaded for the rest of the
// run, and its entry stays too (with no owner once the plug-in objects are
// gone): a thread it started may still fault later, and that fault is still
// its own.
//
// A fault reported outside a call is recorded on the library's entry
// (NoteReport) until the user-interface thread takes it (TakeReport): only
// faults recorded here are acted on.
#pragma once

#include "base/WinApi.h"

#include <vector>

class CPluginInstance;

class CPluginModules {
public:
    // A plug-in library was loaded for `owner`. Entries of libraries that are
    // gone and lay where it lies now are dropped.
    static void Add(HMODULE module, CPluginInstance* owner);
    // `owner` freed its load of the library: the entry goes with the last
    // load. A handle that `owner` did not add (the library mapped to be
    // examined) leaves the entry as it is.
    static void Remove(HMODULE module, CPluginInstance* owner = nullptr);
    // The owner object goes while its library stays loaded (the entry stays
    // without it).
    static void ForgetOwner(CPluginInstance* owner);

    // The registered library that holds `address`, or null. Any thread.
    static HMODULE Find(const void* address);
    // The registered library whose code (its executable sections) holds
    // `address`, or null. Any thread.
    static HMODULE FindCode(const void* address);
    // Whether any library is registered. Any thread.
    static bool Any();
    // The plug-ins that hold the library. User-interface thread.
    static std::vector<CPluginInstance*> OwnersOf(HMODULE module);

    // The library's code faulted: none of it may run again. Any thread.
    static void MarkFaulted(HMODULE module);
    static bool IsFaulted(HMODULE module);
    // A fault of the library's outside a call is to be reported; true when
    // none was waiting yet. Any thread.
    static bool NoteReport(HMODULE module);
    // A library with a report waiting, which is no longer waiting; null when
    // there is none. User-interface thread.
    static HMODULE TakeReport();
};
