// QPlugin::CPlugin: the kit's manager of one loaded plug-in, alive from
// PluginInitialise to PluginClose. It owns the plug-in's CQPlugin, the
// documents and the save in progress, and turns document events into calls
// of the document objects' virtuals.
#pragma once

#include "plugin-sdk/CDocumentTable.h"
#include "plugin-sdk/CQPlugin.h"
#include "plugin-sdk/CSaveHandlerInfo.h"
#include "plugin-sdk/IResourceManager.h"

#include "base/THashTable.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace QPlugin {

class CPlugin : public IResourceManager {
public:
    // Makes the application object and the plug-in (CreatePlugin).
    explicit CPlugin(SObjectHandle plugin);
    CPlugin(const CPlugin&) = delete;
    CPlugin& operator=(const CPlugin&) = delete;
    // The plug-in first, then the application, the save, the tables.
    virtual ~CPlugin();

    void DocumentCreate(uint32_t key, SObjectHandle document);
    void DocumentDelete(uint32_t key);
    void DocumentEvent(uint32_t key, uint32_t event, void* data);
    void ReleaseObject(SObjectHandle handle) override;

    int32_t GetDocumentCount() { return documents.Count(); }
    size_t GetSaveHandlerCount() const { return saveHandlers.size(); }

private:
    CDocumentTable documents;
    tlib::THashTable<CObject*> objects; // wrappers the plug-in may release
    std::vector<CSaveHandlerInfo> saveHandlers;
    std::unique_ptr<CQBApplication> application;
    std::unique_ptr<CQPlugin> plugin;

    void CollectSaveHandlers(CQDocument* object, uint32_t* count);
    void ProcessSave(const SSaveProcessData& data);
    void RunBackgroundOperation(uint32_t key, const SBackgroundOperationData& data);
};

} // namespace QPlugin
