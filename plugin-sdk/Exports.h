// The six stdcall exports of an interface-0.3 plug-in, implemented by the
// kit. Each runs its work in a protected call: a CQException or a
// tlib::TException is reported to the host's PluginError (from a background
// operation through Invoke), which raises the host's error; that error, and
// every other exception, passes back out of the export to the host.
#pragma once

#include "plugin-host/abi/PluginAbi.h"

#include <cstdint>

extern "C" {
__declspec(dllexport) void __stdcall PluginInitialise(const CPluginFunctions_0_3* functions,
                                                      SObjectHandle plugin);
__declspec(dllexport) void __stdcall PluginClose();
__declspec(dllexport) void __stdcall PluginEvent(uint32_t event);
__declspec(dllexport) void __stdcall PluginDocumentCreate(uint32_t key, SObjectHandle document);
__declspec(dllexport) void __stdcall PluginDocumentDelete(uint32_t key);
__declspec(dllexport) void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event, void* data);
}

namespace QPlugin {
class CPlugin;
// The manager between PluginInitialise and PluginClose (null otherwise).
CPlugin* GetPluginManager();
} // namespace QPlugin
