// The real interface factory: makes the interface object of a plug-in's
// architecture. It owns the registry of interface 0.3, whose messages the
// application's message window hands to HandleMessage, and for its lifetime
// the guard of plug-in code outside calls (CPluginFaultGuard, installed on
// the thread that makes the factory).
#pragma once

#include "plugin-host/IPluginInterface.h"
#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"
#include "plugin-host/interfaces/CPluginInterface_0_2.h"

class IPluginDocumentAccess;

class CPluginInterfaceFactory : public IPluginInterfaceFactory {
public:
    explicit CPluginInterfaceFactory(IPluginDocumentAccess& access);
    ~CPluginInterfaceFactory() override;
    CPluginInterfaceFactory(const CPluginInterfaceFactory&) = delete;
    CPluginInterfaceFactory& operator=(const CPluginInterfaceFactory&) = delete;
    IPluginInterface* CreateInterface(CPluginInstance* plugin, const CPluginData* version) override;
    void DocumentTextReplaced(CDocument* document) override {
        handler_0_3.DocumentTextReplaced(document);
    }
    CPluginInterfaceHandler_0_3& GetHandler_0_3() { return handler_0_3; }
    CPluginInterfaceHandler_0_2& GetHandler_0_2() { return handler_0_2; }
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    IPluginDocumentAccess& access;
    CPluginInterfaceHandler_0_3 handler_0_3;
    CPluginInterfaceHandler_0_2 handler_0_2;
};
