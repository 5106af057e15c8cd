// CPluginInterface_0_3: the host side of one loaded plug-in of interface
// 0.3. It binds the six exports, announces documents lazily, sends the
// document events, and owns the plug-in's object table (every host object
// the plug-in may touch is handed out as an 8-byte handle), the temporary
// files of the current call and the strings handed out and not yet given
// back.
//
// After every call into the plug-in, whatever failed, every clean-up step
// runs and only then is the first host error raised: the temporary files of
// the call are deleted (a file that cannot be deleted stays listed for the
// next clean-up), and a modify block left open by this call is closed and
// fails the call. A block that a background operation opened belongs to
// that operation and is left alone.
//
// The 46 host functions (PluginFunctions_0_3.cpp) resolve handles through
// the handler and run on the user-interface thread; Invoke and the
// background operations are in CPluginInterfaceHandler_0_3.
#pragma once

#include "plugin-host/interfaces/CPluginInterfaceBase.h"
#include "plugin-host/abi/PluginAbi.h"
#include "plugin-host/interfaces/CObjectWrapper.h"

#include "base/THashTable.h"

#include <string>
#include <vector>

class CPluginInterfaceHandler_0_3;
class IPluginDocumentAccess;
class JInkwell;

class CPluginInterface_0_3 : public CPluginInterfaceBase {
public:
    CPluginInterface_0_3(CPluginInterfaceHandler_0_3& handler, uint32_t id, CPluginInstance* owner,
                         bool saveEvents);
    ~CPluginInterface_0_3() override;
    CPluginInterface_0_3(const CPluginInterface_0_3&) = delete;
    CPluginInterface_0_3& operator=(const CPluginInterface_0_3&) = delete;

    // IPluginInterface
    bool Initialise(HMODULE module, uint32_t* reason) override;
    bool Close() override;
    void DocumentCreate(CDocument*) override {}
    bool DocumentDelete(CDocument* document) override;
    bool DocumentReload(CDocument* document) override;
    bool GetSaveHandlers(CDocument* document, tlib::TArray<ISaveHandler*>& handlers) override;
    bool MenuCommand(CDocument* document) override;
    bool MenuItemClick(CDocument* document, tlib::TString item) override;
    bool CheckItemClick(CDocument* document, tlib::TString item, bool checked) override;
    bool RadioItemClick(CDocument* document, tlib::TString item, tlib::TString previous) override;

    uint32_t GetId() const { return id; }
    CPluginInstance* GetOwner() const { return owner; }
    CPluginInterfaceHandler_0_3& GetHandler() const { return handler; }
    PFN_PluginDocumentEvent GetDocumentEventExport() const { return documentEvent; }
    bool IsUiThread() const;
    // PluginDocumentDelete or PluginClose is running: the plug-in is letting
    // go of documents and may not start work on one.
    bool IsReleasing() const { return releasing > 0; }

    // Object table.
    SObjectHandle RegisterObject(uint32_t type, bool deletable, bool bound, uint32_t documentKey,
                                 CObjectWrapper* wrapper);
    SObjectInfo& FindObject(uint32_t objectId) const;
    CDocument* GetDocument(SObjectHandle handle) const;
    Flow::ISource* GetSource(SObjectHandle handle) const;
    Flow::ISink* GetSink(SObjectHandle handle) const;
    Codex::IFileSink* GetFileSink(SObjectHandle handle) const;
    void DestroyObject(uint32_t objectId);
    int GetObjectCount() const { return objects._GetCount(); }

    // A save has ended: its source and sink objects stay registered but no
    // longer reach the save's streams.
    void DetachSaveObjects(uint32_t sourceId, uint32_t sinkId);
    // The document's text was replaced: its text sources no longer reach it.
    void DetachTextSources(uint32_t documentKey);

    // Function 4: an open temporary file, deleted after the current call.
    SFileSinkInfo CreateTemporaryFileSink(const tlib::TString& extension);

    // A document call on the event export (saves, menu events); true when
    // the plug-in failed.
    bool SendEvent(CDocument* document, uint32_t event, void* data);
    JInkwell* Editor(CDocument* document) const;

private:
    CPluginInterfaceHandler_0_3& handler;
    uint32_t id;
    CPluginInstance* owner;
    bool saveEvents;
    PFN_PluginInitialise_0_3 initialise = nullptr;
    PFN_PluginClose close = nullptr;
    PFN_PluginEvent event = nullptr;
    PFN_PluginDocumentCreate_0_3 documentCreate = nullptr;
    PFN_PluginDocumentDelete documentDelete = nullptr;
    PFN_PluginDocumentEvent documentEvent = nullptr;
    // Announced documents by key, and their document object.
    tlib::THashTable<CDocument*> documents;
    tlib::THashTable<uint32_t> documentObjects;
    tlib::THashTable<SObjectInfo> objects;
    uint32_t nextObjectId = 0;
    std::vector<tlib::TString> temporaryFiles;
    DWORD threadId;
    int releasing = 0;

    // CPluginInterfaceBase: the temporary files of the call go after it.
    std::string AfterCall() override { return DeleteTemporaryFiles(); }
    bool IsBlockOwnedElsewhere(CDocument* document) const override;
    void NoteFailure(const std::string& text) override;
    // Lazy announcement; true when PluginDocumentCreate failed.
    bool Announce(CDocument* document);
    // Deletes the temporary files; the text of a failure, or "".
    std::string DeleteTemporaryFiles();
    void DestroyAllObjects();
    void DestroyBoundObjects(uint32_t documentKey);
};
