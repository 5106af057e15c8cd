/*
 * Connects one interface-0.3 plug-in to the editor through a per-interface object table.
 * Everything the plug-in may hold is registered under a numeric id with its type, its deletability
 * and the document it is bound to: the plug-in itself, each announced document, save sources and
 * sinks, and temporary file sinks. The plug-in sees only handles that pair this interface's id
 * with an object id. Each lookup checks the object's type before use. A source or sink can be
 * detached while its handle stays registered, so later use fails cleanly. Deleting a document or
 * closing the plug-in destroys the matching objects and the strings handed out through the
 * handler, even when the plug-in call throws.
 */
#include "plugin-host/interfaces/CPluginInterface_0_3.h"
#include "plugin-host/guard/CheckedCall.h"

#include "plugin-host/CPluginInstance.h"
#include "plugin-host/InvalidReason.h"
#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"
#include "plugin-host/interfaces/CPluginSaveHandler_0_3.h"
#include "plugin-host/interfaces/ExportBinding.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

namespace {
// Marks an object bound to no document, and an absent object id in DetachSaveObjects.
constexpr uint32_t NotBound = 0xFFFFFFFFu;
// Upper limit on the handler count a plug-in may request for one save.
constexpr uint32_t MaxSaveHandlers = 64;
} // namespace

// The constructing thread is taken as the UI thread that IsUiThread compares against.
CPluginInterface_0_3::CPluginInterface_0_3(CPluginInterfaceHandler_0_3& handler, uint32_t id,
                                           CPluginInstance* owner, bool saveEvents)
    : CPluginInterfaceBase(handler.GetAccess()), handler(handler), id(id), owner(owner),
      saveEvents(saveEvents), threadId(GetCurrentThreadId()) {}

CPluginInterface_0_3::~CPluginInterface_0_3() {
    // Never calls the plug-in: the library is already freed.
    DestroyAllObjects();
    handler.FreeStringsOf(id);
    // Deletion failures are ignored here, because nothing remains to retry them.
    for (const tlib::TString& path : temporaryFiles)
        DeleteFileW(path.GetData());
    handler.RemoveInterface(id);
}

bool CPluginInterface_0_3::IsUiThread() const {
    return GetCurrentThreadId() == threadId;
}

bool CPluginInterface_0_3::Initialise(HMODULE library, uint32_t* reason) {
    module = library;
    bool bound = BindExport(module, QB_EXPORT_PLUGIN_INITIALISE, QB_DECORATED_PLUGIN_INITIALISE_0_3,
                            initialise) &
                 BindExport(module, QB_EXPORT_PLUGIN_CLOSE, QB_DECORATED_PLUGIN_CLOSE, close) &
                 BindExport(module, QB_EXPORT_PLUGIN_EVENT, QB_DECORATED_PLUGIN_EVENT, event) &
                 BindExport(module, QB_EXPORT_PLUGIN_DOCUMENT_CREATE,
                            QB_DECORATED_PLUGIN_DOCUMENT_CREATE_0_3, documentCreate) &
                 BindExport(module, QB_EXPORT_PLUGIN_DOCUMENT_DELETE,
                            QB_DECORATED_PLUGIN_DOCUMENT_DELETE, documentDelete) &
                 BindExport(module, QB_EXPORT_PLUGIN_DOCUMENT_EVENT,
                            QB_DECORATED_PLUGIN_DOCUMENT_EVENT, documentEvent);
    if (!bound) {
        *reason = REASON_FUNCTION_MISSING;
        return true;
    }
    // The plug-in's own object is registered before initialise so its handle can be passed in. It
    // is not deletable, so the plug-in cannot destroy it.
    SObjectHandle self = RegisterObject(otPlugin, false, false, NotBound, nullptr);
    const CPluginFunctions_0_3* functions = handler.GetFunctions();
    bool failed = CallExport(nullptr, [&] { CheckedCall::Stdcall(initialise, functions, self); });
    if (failed)
        *reason = REASON_RUNTIME_ERROR;
    return failed;
}

bool CPluginInterface_0_3::Close() {
    // Every document must have been deleted before the plug-in is closed.
    if (documents._GetCount() > 0)
        throw fw::Exception("Documents not deleted");
    std::exception_ptr error;
    bool failed = false;
    // releasing is raised only for the duration of the call. Any exception is held and rethrown
    // after cleanup, so the objects and strings are freed even when the call throws.
    releasing++;
    try {
        failed = CallExport(nullptr, [&] { CheckedCall::Stdcall(close); });
    } catch (...) {
        error = std::current_exception();
    }
    releasing--;
    DestroyAllObjects();
    handler.FreeStringsOf(id);
    if (error)
        std::rethrow_exception(error);
    return failed;
}

bool CPluginInterface_0_3::DocumentDelete(CDocument* document) {
    uint32_t key = access.GetDocumentKey(document);
    if (!documents.HasKey(key))
        return false;
    std::exception_ptr error;
    bool failed = false;
    releasing++;
    try {
        failed = CallExport(document, [&] { CheckedCall::Stdcall(documentDelete, key); });
    } catch (...) {
        error = std::current_exception();
    }
    releasing--;
    // Objects bound to this document are destroyed whether or not the delete call failed or threw.
    DestroyBoundObjects(key);
    documents.Remove(key);
    documentObjects.Remove(key);
    if (error)
        std::rethrow_exception(error);
    return failed;
}

bool CPluginInterface_0_3::DocumentReload(CDocument* document) {
    // Plug-ins created without save events never get the reload event; the method returns false
    // without calling them.
    if (!saveEvents)
        return false;
    return SendEvent(document, deReload, nullptr);
}

bool CPluginInterface_0_3::GetSaveHandlers(CDocument* document,
                                           tlib::TArray<ISaveHandler*>& handlers) {
    uint32_t count = 0;
    if (SendEvent(document, deGetSaveHandlers, &count))
        return true;
    // For example, a count of 3 yields handlers numbered 0, 1 and 2, and a count of 65 throws
    // before any handler is made.
    if (count > MaxSaveHandlers)
        throw fw::Exception("CPluginInterface_0_3::GetSaveHandlers() - Too many save handlers");
    for (uint32_t i = 0; i < count; i++)
        handlers.Add(new CPluginSaveHandler_0_3(owner, this, document, i));
    return false;
}

bool CPluginInterface_0_3::MenuCommand(CDocument* document) {
    return SendEvent(document, deMenuCommand, nullptr);
}

bool CPluginInterface_0_3::MenuItemClick(CDocument* document, tlib::TString item) {
    // The TString's length and data are passed without conversion. The item lives until SendEvent
    // returns.
    SPluginString name{item.length, item.GetData()};
    return SendEvent(document, deMenuItemClick, &name);
}

bool CPluginInterface_0_3::CheckItemClick(CDocument* document, tlib::TString item, bool checked) {
    SCheckItemData data{
        {item.length, item.GetData()}, checked ? uint8_t(1) : uint8_t(0), {0, 0, 0}};
    return SendEvent(document, deCheckItemClick, &data);
}

bool CPluginInterface_0_3::RadioItemClick(CDocument* document, tlib::TString item,
                                          tlib::TString previous) {
    SRadioItemData data{{item.length, item.GetData()}, {previous.length, previous.GetData()}};
    return SendEvent(document, deRadioItemClick, &data);
}

bool CPluginInterface_0_3::SendEvent(CDocument* document, uint32_t eventId, void* data) {
    if (Announce(document))
        return true;
    uint32_t key = access.GetDocumentKey(document);
    return CallExport(document, [&] { CheckedCall::Stdcall(documentEvent, key, eventId, data); });
}

bool CPluginInterface_0_3::Announce(CDocument* document) {
    uint32_t key = access.GetDocumentKey(document);
    if (documents.HasKey(key))
        return false;
    // Announced before the call: a later unload sends PluginDocumentDelete
    // even when the create failed.
    SObjectHandle handle = RegisterObject(otDocument, false, true, key, nullptr);
    documents.Add(key, document);
    documentObjects.Add(key, handle.objectId);
    return CallExport(document, [&] { CheckedCall::Stdcall(documentCreate, key, handle); });
}

bool CPluginInterface_0_3::IsBlockOwnedElsewhere(CDocument* document) const {
    return handler.IsBlockOwnedByOperation(document);
}

void CPluginInterface_0_3::NoteFailure(const std::string& text) {
    handler.lastCallError = text;
}

JInkwell* CPluginInterface_0_3::Editor(CDocument* document) const {
    return access.GetEditor(document);
}

SObjectHandle CPluginInterface_0_3::RegisterObject(uint32_t type, bool deletable, bool bound,
                                                   uint32_t documentKey, CObjectWrapper* wrapper) {
    // An unbound object always records NotBound, whatever key the caller passed.
    SObjectInfo info{type, deletable, bound, bound ? documentKey : NotBound, wrapper};
    uint32_t objectId = nextObjectId++;
    objects.Add(objectId, info);
    // The handle pairs this interface's id with a per-interface object id from a counter that only
    // increases.
    return SObjectHandle{id, objectId};
}

SObjectInfo& CPluginInterface_0_3::FindObject(uint32_t objectId) const {
    return objects[objectId];
}

CDocument* CPluginInterface_0_3::GetDocument(SObjectHandle handle) const {
    SObjectInfo& info = FindObject(handle.objectId);
    if (info.type != otDocument)
        throw fw::Exception("CPluginInterface_0_3::GetDocument() - Invalid object type");
    // The type check ensures a handle for a source, sink or other object cannot be used as a
    // document.
    return documents[info.documentKey];
}

Flow::ISource* CPluginInterface_0_3::GetSource(SObjectHandle handle) const {
    SObjectInfo& info = FindObject(handle.objectId);
    if (info.type != otSource)
        throw fw::Exception("CPluginInterface_0_3::GetSource() - Invalid object");
    auto* holder = static_cast<CSourceObjectHolder*>(info.wrapper);
    // A null holder object means the source was detached by DetachSaveObjects or
    // DetachTextSources, while its handle stays registered.
    if (!holder || !holder->object)
        throw fw::Exception("CPluginInterface_0_3::GetSource() - Object no longer valid");
    return holder->object;
}

Flow::ISink* CPluginInterface_0_3::GetSink(SObjectHandle handle) const {
    SObjectInfo& info = FindObject(handle.objectId);
    if (info.type != otSink)
        throw fw::Exception("CPluginInterface_0_3::GetSink() - Invalid object");
    auto* holder = static_cast<CSinkObjectHolder*>(info.wrapper);
    if (!holder || !holder->object)
        throw fw::Exception("CPluginInterface_0_3::GetSink() - Object no longer valid");
    return holder->object;
}

Codex::IFileSink* CPluginInterface_0_3::GetFileSink(SObjectHandle handle) const {
    SObjectInfo& info = FindObject(handle.objectId);
    if (info.type != otFileSink)
        throw fw::Exception("CPluginInterface_0_3::GetFileSink() - Invalid object");
    return static_cast<CFileSinkObjectWrapper*>(info.wrapper)->object;
}

void CPluginInterface_0_3::DestroyObject(uint32_t objectId) {
    SObjectInfo& info = FindObject(objectId);
    if (!info.deletable)
        throw fw::Exception("CPluginInterface_0_3::DestroyObject() - Unable to delete object");
    // The wrapper is taken before Remove, because info refers into the map entry that Remove
    // discards.
    CObjectWrapper* wrapper = info.wrapper;
    objects.Remove(objectId);
    delete wrapper;
}

void CPluginInterface_0_3::DetachSaveObjects(uint32_t sourceId, uint32_t sinkId) {
    for (uint32_t objectId : {sourceId, sinkId}) {
        // Ids already destroyed, or never given, are skipped. A detached entry stays registered,
        // so later use through its handle throws "no longer valid".
        if (objectId == NotBound || !objects.HasKey(objectId))
            continue;
        SObjectInfo& info = objects[objectId];
        if (info.type == otSource && info.wrapper)
            static_cast<CSourceObjectHolder*>(info.wrapper)->object = nullptr;
        if (info.type == otSink && info.wrapper)
            static_cast<CSinkObjectHolder*>(info.wrapper)->object = nullptr;
    }
}

void CPluginInterface_0_3::DetachTextSources(uint32_t documentKey) {
    // The keys are copied first because entries are removed or looked up while looping.
    tlib::TArray<int> keys = objects.GetKeys();
    for (int i = 0; i < keys._GetCount(); i++) {
        SObjectInfo& info = objects[static_cast<uint32_t>(keys[i])];
        // Text sources are the deletable sources; a save's are not.
        if (info.type == otSource && info.deletable && info.bound &&
            info.documentKey == documentKey && info.wrapper)
            static_cast<CSourceObjectHolder*>(info.wrapper)->object = nullptr;
    }
}

void CPluginInterface_0_3::DestroyAllObjects() {
    tlib::TArray<int> keys = objects.GetKeys();
    for (int i = 0; i < keys._GetCount(); i++) {
        // As in DestroyObject, the wrapper is read before its entry is removed.
        CObjectWrapper* wrapper = objects[static_cast<uint32_t>(keys[i])].wrapper;
        objects.Remove(static_cast<uint32_t>(keys[i]));
        delete wrapper;
    }
}

void CPluginInterface_0_3::DestroyBoundObjects(uint32_t documentKey) {
    tlib::TArray<int> keys = objects.GetKeys();
    for (int i = 0; i < keys._GetCount(); i++) {
        uint32_t objectId = static_cast<uint32_t>(keys[i]);
        // Copied by value, so info.wrapper can still be deleted after Remove discards the entry.
        SObjectInfo info = objects[objectId];
        if (info.bound && info.documentKey == documentKey) {
            objects.Remove(objectId);
            delete info.wrapper;
        }
    }
}

SFileSinkInfo CPluginInterface_0_3::CreateTemporaryFileSink(const tlib::TString& extension) {
    // Only the UI thread may create a temporary file; any other thread throws before a file is
    // made.
    if (!IsUiThread())
        throw fw::Exception("Incorrect thread");
    tlib::TString path;
    Codex::IFileSink* sink = access.CreateTemporaryFile(extension, path);
    // The path is recorded before the object is registered, so DeleteTemporaryFiles or the
    // destructor deletes the file.
    temporaryFiles.push_back(path);
    SObjectHandle handle =
        RegisterObject(otFileSink, true, false, NotBound, new CFileSinkObjectWrapper(sink));
    // The path goes back as a handler string under this interface's id, so FreeStringsOf frees it
    // with the others.
    return SFileSinkInfo{handle, handler.NewString(id, path)};
}

std::string CPluginInterface_0_3::DeleteTemporaryFiles() {
    std::vector<tlib::TString> left;
    for (const tlib::TString& path : temporaryFiles)
        if (!DeleteFileW(path.GetData()) && GetLastError() != ERROR_FILE_NOT_FOUND)
            left.push_back(path);
    temporaryFiles.swap(left);
    if (temporaryFiles.empty())
        return std::string();
    // Non-empty only while some file could not be deleted.
    return "CPluginInterface_0_3::DeleteTemporaryFiles() - DeleteFile() failed";
}
