// CPluginSaveHandler_0_3: one save handler of a 0.3 plug-in for one save.
// The first Process registers the save's source and sink in the plug-in's
// object table (not deletable, bound to the document); every Process sends
// event 4 with them. The handler of index 0 sends event 3 at the end,
// whether the save failed or not. A live handler holds its plug-in, so the
// interface outlives it; when the save ends its objects are detached, so a
// plug-in that kept the handles gets an error instead of a freed stream.
#pragma once

#include "plugin-host/ISaveHandler.h"
#include "plugin-host/abi/PluginAbi.h"

#include <cstdint>

class CDocument;
class CPluginInstance;
class CPluginInterface_0_3;

class CPluginSaveHandler_0_3 : public ISaveHandler {
public:
    CPluginSaveHandler_0_3(CPluginInstance* owner, CPluginInterface_0_3* plugin,
                           CDocument* document, uint32_t index);
    ~CPluginSaveHandler_0_3() override;
    CPluginSaveHandler_0_3(const CPluginSaveHandler_0_3&) = delete;
    CPluginSaveHandler_0_3& operator=(const CPluginSaveHandler_0_3&) = delete;

    CPluginInstance* GetPlugin() override { return owner; }
    bool End(bool failed) override;
    bool Process(Flow::ISource* source, Flow::ISink* sink) override;

private:
    CPluginInstance* owner;
    CPluginInterface_0_3* plugin;
    CDocument* document;
    uint32_t index;
    SObjectHandle source;
    SObjectHandle sink;
    bool ended = false;
};
