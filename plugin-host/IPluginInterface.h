// The host-side object through which the rest of the host talks to one
// loaded plug-in, whatever its interface architecture. Each call returns
// true when the plug-in failed. The interface hosts of each architecture
// implement it; CPluginInstance makes one through an IPluginInterfaceFactory
// when it loads a library and deletes it when it unloads it.
#pragma once

#include "plugin-host/ISaveHandler.h"

#include "base/TArray.h"
#include "base/TString.h"

#include <windows.h>

#include <cstdint>

class CDocument;
class CPluginData;
class CPluginInstance;

class IPluginInterface {
public:
    virtual ~IPluginInterface() = default;
    // On failure *reason holds the invalid reason (5 or 22).
    virtual bool Initialise(HMODULE module, uint32_t* reason) = 0;
    virtual bool Close() = 0;
    virtual void DocumentCreate(CDocument* document) = 0;
    virtual bool DocumentDelete(CDocument* document) = 0;
    virtual bool DocumentReload(CDocument* document) = 0;
    virtual bool GetSaveHandlers(CDocument* document, tlib::TArray<ISaveHandler*>& handlers) = 0;
    virtual bool MenuCommand(CDocument* document) = 0;
    virtual bool MenuItemClick(CDocument* document, tlib::TString item) = 0;
    virtual bool CheckItemClick(CDocument* document, tlib::TString item, bool checked) = 0;
    virtual bool RadioItemClick(CDocument* document, tlib::TString item,
                                tlib::TString previous) = 0;
    // A call into the plug-in ended by a hardware fault (or a broken calling
    // convention): its state is unknown and none of its code may run again.
    virtual bool HasFaulted() const { return false; }
    // The last call was ended by another plug-in's fault: it failed, but
    // not by this plug-in's doing.
    virtual bool WasInterrupted() const { return false; }
};

// Makes the interface object for the architecture of a plug-in's local
// version (0.0, 0.2 or 0.3; the instance refuses any other first).
class IPluginInterfaceFactory {
public:
    virtual ~IPluginInterfaceFactory() = default;
    virtual IPluginInterface* CreateInterface(CPluginInstance* plugin,
                                              const CPluginData* version) = 0;
    // A reload replaced the document's text: host objects that read the old
    // text must stop reaching it.
    virtual void DocumentTextReplaced(CDocument*) {}
};
