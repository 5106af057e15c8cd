#include "plugin-host/interfaces/CPluginInterfaceFactory.h"

#include "plugin-host/CPluginData.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include "framework/Exception.h"

CPluginInterfaceFactory::CPluginInterfaceFactory(IPluginDocumentAccess& access)
    : access(access), handler_0_3(access) {}

IPluginInterface* CPluginInterfaceFactory::CreateInterface(CPluginInstance* plugin,
                                                           const CPluginData* version) {
    if (version->archMajor == 0 && version->archMinor == 3)
        return handler_0_3.CreateInterface(plugin, version->saveEvents);
    throw fw::Exception("CPluginInterfaceFactory::CreateInterface() - Interface not supported");
}
