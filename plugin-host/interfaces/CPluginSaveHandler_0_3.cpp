#include "plugin-host/interfaces/CPluginSaveHandler_0_3.h"

#include "plugin-host/CPluginInstance.h"
#include "plugin-host/guard/CPluginCallGuard.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"
#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

namespace {
const SObjectHandle InvalidHandle{QB_INVALID_OBJECT_ID, QB_INVALID_OBJECT_ID};
}

CPluginSaveHandler_0_3::CPluginSaveHandler_0_3(CPluginInstance* owner, CPluginInterface_0_3* plugin,
                                               CDocument* document, uint32_t index)
    : owner(owner), plugin(plugin), document(document), index(index), source(InvalidHandle),
      sink(InvalidHandle) {
    if (owner)
        owner->Hold();
}

CPluginSaveHandler_0_3::~CPluginSaveHandler_0_3() {
    if (!ended && source.objectId != QB_INVALID_OBJECT_ID)
        plugin->DetachSaveObjects(source.objectId, sink.objectId);
    // The last hold may unload the plug-in and delete its interface: nothing
    // is touched after it.
    if (owner)
        owner->ReleaseHold();
}

bool CPluginSaveHandler_0_3::Process(Flow::ISource* input, Flow::ISink* output) {
    if (source.objectId == QB_INVALID_OBJECT_ID) {
        uint32_t key = plugin->GetHandler().GetAccess().GetDocumentKey(document);
        source = plugin->RegisterObject(otSource, false, true, key, new CSourceObjectHolder(input));
        sink = plugin->RegisterObject(otSink, false, true, key, new CSinkObjectHolder(output));
    }
    SSaveProcessData data{index, source, sink};
    // The save's own calls count as the plug-in's use of the document: a
    // nested loop inside them cannot re-enter the plug-in or the document.
    CPluginCallGuard guard(CPluginCallGuard::KeyOf(owner), document);
    return plugin->SendEvent(document, deSaveProcess, &data);
}

bool CPluginSaveHandler_0_3::End(bool) {
    bool failed = false;
    if (index == 0) {
        CPluginCallGuard guard(CPluginCallGuard::KeyOf(owner), document);
        failed = plugin->SendEvent(document, deSaveFinished, nullptr);
    }
    ended = true;
    if (source.objectId != QB_INVALID_OBJECT_ID)
        plugin->DetachSaveObjects(source.objectId, sink.objectId);
    return failed;
}
