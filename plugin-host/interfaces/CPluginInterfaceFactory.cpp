/*
 * Builds the interface object for a plug-in's architecture version and ties the fault guard's
 * lifetime to the factory's.
 */
#include "plugin-host/interfaces/CPluginInterfaceFactory.h"

#include "plugin-host/CPluginData.h"
#include "plugin-host/guard/CPluginFaultGuard.h"
#include "plugin-host/interfaces/CPluginInterface_0_0.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include "framework/Exception.h"

CPluginInterfaceFactory::CPluginInterfaceFactory(IPluginDocumentAccess& access)
    : access(access), handler_0_3(access), handler_0_2(access) {
    // The guard is installed on the constructing thread, which must be the user-interface thread;
    // the destructor uninstalls it with the same access object.
    CPluginFaultGuard::Install(access);
}

CPluginInterfaceFactory::~CPluginInterfaceFactory() {
    CPluginFaultGuard::Uninstall(access);
}

bool CPluginInterfaceFactory::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // The guard's fault message is tried first, then the 0.3 registry; false means neither took
    // it.
    return CPluginFaultGuard::HandleMessage(message, wParam, lParam) ||
           handler_0_3.HandleMessage(message, wParam, lParam);
}

IPluginInterface* CPluginInterfaceFactory::CreateInterface(CPluginInstance* plugin,
                                                           const CPluginData* version) {
    // Only 0.3, 0.2 and 0.0 are known: 0.1 or 1.0, for example, falls through to the exception.
    if (version->archMajor == 0 && version->archMinor == 3)
        return handler_0_3.CreateInterface(plugin, version->saveEvents);
    if (version->archMajor == 0 && version->archMinor == 2)
        return handler_0_2.CreateInterface(plugin);
    if (version->archMajor == 0 && version->archMinor == 0)
        return new CPluginInterface_0_0(access);
    throw fw::Exception("CPluginInterfaceFactory::CreateInterface() - Interface not supported");
}
