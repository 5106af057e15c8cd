// A test plug-in of interface 0.3 in C++: each export keeps a probe object
// whose destructor reports itself (so a test sees that a host error
// unwound the plug-in's frames) and catches and rethrows everything (so a
// test sees that the plug-in's own handlers work across the boundary).
#include "TestHook.h"

#include <windows.h>

#include <map>
#include <stdexcept>

namespace {

// State shared by all exports: the host table and the plug-in's handle from PluginInitialise, and
// each document's handle by key.
const CPluginFunctions_0_3* functions;
SObjectHandle self;
std::map<uint32_t, SObjectHandle> documents;

void Report(const char* name, uint32_t key, uint32_t event, void* data, SObjectHandle handle);

// Its destructor reports "~probe" with self whenever an Export frame ends, whether it ends
// normally or by unwinding.
struct CProbe {
    ~CProbe() { Report("~probe", 0, 0, nullptr, self); }
};

// Hook builds the call record and returns the hook's action, or qbNothing when no hook is found;
// Report calls it and discards the action.
int Hook(const char* name, uint32_t key, uint32_t event, void* data, SObjectHandle handle) {
    auto hook = reinterpret_cast<PFN_QbTestHook>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(nullptr), QB_TEST_HOOK)));
    if (!hook)
        return qbNothing;
    // Fields in SQbTestCall order: plugin, name, key, event, data, functions, handle; edit and
    // table02 are null and objects02 is zeroed.
    SQbTestCall call{"cpp03", name, key, event, data, functions, handle, nullptr, nullptr, {}};
    return hook(&call);
}

void Report(const char* name, uint32_t key, uint32_t event, void* data, SObjectHandle handle) {
    Hook(name, key, event, data, handle);
}

void Export(const char* name, uint32_t key, uint32_t event, void* data, SObjectHandle handle) {
    // The probe is declared outside the try, so its destructor runs after the catch has rethrown
    // and "~probe" follows "rethrow".
    CProbe probe;
    try {
        int action = Hook(name, key, event, data, handle);
        if (action == qbPluginError) {
            static const wchar_t text[] = L"Plug-in says no";
            // 15 is the text's length without the terminating zero.
            SPluginString message{15, text};
            functions->PluginError(&message);
        } else if (action == qbBeginModify) {
            SBlockDocument block{handle};
            functions->BeginModify(&block);
        } else if (action == qbThrow) {
            // This is thrown and first caught in the plug-in's own code before it leaves the
            // export.
            throw std::runtime_error("own error");
        } else if (action == qbAnswerThree && event == deGetSaveHandlers) {
            *static_cast<uint32_t*>(data) = 3;
        }
    } catch (...) {
        // Whatever the try lets escape is reported with null data and then rethrown unchanged
        // toward the caller.
        Report("rethrow", key, event, nullptr, handle);
        throw;
    }
}

SObjectHandle DocumentOf(uint32_t key) {
    // find rather than operator[] keeps an unknown key from being inserted; such a key yields the
    // invalid handle.
    auto found = documents.find(key);
    return found == documents.end() ? SObjectHandle{QB_INVALID_OBJECT_ID, QB_INVALID_OBJECT_ID}
                                    : found->second;
}

} // namespace

extern "C" {

__declspec(dllexport) void __stdcall PluginInitialise(const CPluginFunctions_0_3* table,
                                                      SObjectHandle plugin) {
    functions = table;
    self = plugin;
    // Clearing the map makes a repeated PluginInitialise start without documents.
    documents.clear();
    Export("PluginInitialise", 0, 0, nullptr, plugin);
}

__declspec(dllexport) void __stdcall PluginClose() {
    Export("PluginClose", 0, 0, nullptr, self);
}

__declspec(dllexport) void __stdcall PluginEvent(uint32_t event) {
    Export("PluginEvent", 0, event, nullptr, self);
}

__declspec(dllexport) void __stdcall PluginDocumentCreate(uint32_t key, SObjectHandle document) {
    // operator[] overwrites the handle of a key that is already present.
    documents[key] = document;
    Export("PluginDocumentCreate", key, 0, nullptr, document);
}

__declspec(dllexport) void __stdcall PluginDocumentDelete(uint32_t key) {
    // The entry is looked up but not erased, so the key stays mapped after deletion.
    Export("PluginDocumentDelete", key, 0, nullptr, DocumentOf(key));
}

__declspec(dllexport) void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event, void* data) {
    Export("PluginDocumentEvent", key, event, data, DocumentOf(key));
}
}
