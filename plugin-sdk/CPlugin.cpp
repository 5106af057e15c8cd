#include "plugin-sdk/CPlugin.h"

#include "plugin-sdk/CQException.h"
#include "plugin-sdk/HostTable.h"
#include "plugin-sdk/IBackgroundOperation.h"

#include "base/TArray.h"

namespace QPlugin {

CPlugin::CPlugin(SObjectHandle handle) : application(new CQBApplication(handle)) {
    plugin.reset(CreatePlugin(application.get()));
    if (!plugin)
        throw CQException(L"QPlugin::CPlugin::CPlugin() - CreatePlugin() returned no plug-in");
}

CPlugin::~CPlugin() {
    plugin.reset();
    application.reset();
    saveHandlers.clear();
    tlib::TArray<CObject*> left = objects.GetValues();
    for (int32_t i = 0; i < left._GetCount(); i++)
        delete left[i];
}

void CPlugin::DocumentCreate(uint32_t key, SObjectHandle handle) {
    std::unique_ptr<CDocumentInfo> info(new CDocumentInfo(plugin.get(), handle));
    documents.Add(key, std::move(info));
}

void CPlugin::DocumentDelete(uint32_t key) {
    documents.Remove(key);
}

void CPlugin::ReleaseObject(SObjectHandle handle) {
    Host().ReleaseObject(handle);
    CObject* wrapper = objects[handle.objectId];
    objects.Remove(handle.objectId);
    delete wrapper;
}

namespace {
void* Need(void* data) {
    if (!data)
        throw CQException(L"QPlugin::CPlugin::DocumentEvent() - Invalid event data");
    return data;
}

// Ends one use of a document entry on every path, and frees the entry when
// the host deleted it meanwhile.
class CRunningUse {
public:
    CRunningUse(CDocumentTable& table, CDocumentInfo* info) : table(table), info(info) {}
    ~CRunningUse() { table.Release(info); }

private:
    CDocumentTable& table;
    CDocumentInfo* info;
};
} // namespace

void CPlugin::DocumentEvent(uint32_t key, uint32_t event, void* data) {
    if (event == deBackgroundOperation) {
        RunBackgroundOperation(key, *static_cast<SBackgroundOperationData*>(Need(data)));
        return;
    }
    // A box or dialog shown from the event runs a message loop in which the
    // host may close the document and delete it: the entry is held until
    // the event has returned.
    CDocumentInfo* info = documents.Acquire(key);
    CRunningUse use(documents, info);
    CQDocument* object = info->GetObject();
    switch (event) {
    case deMenuCommand:
        object->MenuCommand();
        break;
    case deMenuItemClick:
        object->MenuItemClick(FromPluginString(*static_cast<SPluginString*>(Need(data))));
        break;
    case deGetSaveHandlers:
        CollectSaveHandlers(object, static_cast<uint32_t*>(Need(data)));
        break;
    case deSaveFinished:
        saveHandlers.clear();
        break;
    case deSaveProcess:
        ProcessSave(*static_cast<SSaveProcessData*>(Need(data)));
        break;
    case deCheckItemClick: {
        const SCheckItemData& check = *static_cast<SCheckItemData*>(Need(data));
        object->CheckItemClick(FromPluginString(check.name), check.checked != 0);
        break;
    }
    case deRadioItemClick: {
        const SRadioItemData& radio = *static_cast<SRadioItemData*>(Need(data));
        object->RadioItemClick(FromPluginString(radio.clicked), FromPluginString(radio.previous));
        break;
    }
    case deReload:
        object->Reload();
        break;
    default:
        break;
    }
}

void CPlugin::CollectSaveHandlers(CQDocument* object, uint32_t* count) {
    if (!saveHandlers.empty())
        throw CQException(L"Save handlers array not empty");
    tlib::TArray<ISaveHandler*> handlers;
    try {
        object->GetSaveHandlers(handlers);
        saveHandlers.reserve(static_cast<size_t>(handlers._GetCount()));
    } catch (...) {
        for (int32_t i = 0; i < handlers._GetCount(); i++)
            delete handlers[i];
        throw;
    }
    for (int32_t i = 0; i < handlers._GetCount(); i++)
        saveHandlers.emplace_back(handlers[i]);
    *count = static_cast<uint32_t>(saveHandlers.size());
}

void CPlugin::ProcessSave(const SSaveProcessData& data) {
    if (data.index >= saveHandlers.size())
        throw tlib::TException(L"CArrayIndex::Item() - Item index out of bounds");
    CSaveHandlerInfo& info = saveHandlers[data.index];
    if (!info.reader) {
        info.source.reset(new CSourceWrapper(data.source));
        info.sink.reset(new CSinkWrapper(data.sink));
        info.writer.reset(new Flow::CWriter(info.sink.get()));
        info.reader.reset(new Flow::CTextReader(info.source.get()));
    }
    info.handler->Process(info.reader.get(), info.writer.get());
    info.sink->Flush();
    // The source reports its end between passes; the next event resumes it.
    if (!info.reader->HasData())
        info.reader->Reset();
}

void CPlugin::RunBackgroundOperation(uint32_t key, const SBackgroundOperationData& data) {
    std::unique_ptr<IBackgroundOperation> operation(
        reinterpret_cast<IBackgroundOperation*>(static_cast<uintptr_t>(data.value)));
    if (!operation)
        throw CQException(L"QPlugin::CPlugin::DocumentEvent() - Invalid event data");
    CDocumentInfo* info = documents.Acquire(key);
    CRunningUse use(documents, info);
    // Declared after the use, so the operation is freed before the entry is
    // released on every path, a throw included: its destructor may still
    // reach the wrappers it was given.
    std::unique_ptr<IBackgroundOperation> running(std::move(operation));
    running->Run(static_cast<HANDLE>(data.interruptEvent), info->GetEditorAsync(),
                 info->GetDocumentAsync());
}

} // namespace QPlugin
