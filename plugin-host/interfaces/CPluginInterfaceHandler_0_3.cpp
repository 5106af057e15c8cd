#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"

#include "plugin-host/CPluginInstance.h"
#include "plugin-host/interfaces/CForegroundThread.h"
#include "plugin-host/interfaces/CPluginCall.h"
#include "plugin-host/interfaces/CPluginCallGuard.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

#include <cstring>

const CPluginFunctions_0_3* PluginFunctionTable_0_3();

namespace {
CPluginInterfaceHandler_0_3* current = nullptr;

// Closes a handle on every path.
struct CHandleCloser {
    HANDLE handle;
    ~CHandleCloser() {
        if (handle)
            CloseHandle(handle);
    }
};
} // namespace

struct SInvokeRequest {
    uint32_t index;
    void* block;
    bool failed;
    HANDLE done;
};

CPluginInterfaceHandler_0_3::CPluginInterfaceHandler_0_3(IPluginDocumentAccess& access)
    : access(access), uiThread(GetCurrentThreadId()) {
    current = this;
    CPluginCallGuard::SetReleaseListener(&RetryHeldInvokes, this);
}

CPluginInterfaceHandler_0_3::~CPluginInterfaceHandler_0_3() {
    CPluginCallGuard::SetReleaseListener(nullptr, nullptr);
    // Workers still waiting get their answer: the host is going.
    for (SInvokeRequest* request : heldInvokes) {
        request->failed = true;
        SetEvent(request->done);
    }
    for (auto& entry : stringsOut)
        delete[] entry.first;
    if (current == this)
        current = nullptr;
}

CPluginInterfaceHandler_0_3& CPluginInterfaceHandler_0_3::Instance() {
    if (!current)
        throw fw::Exception("CPluginInterfaceHandler_0_3::Instance() - No handler");
    return *current;
}

CPluginInterface_0_3* CPluginInterfaceHandler_0_3::CreateInterface(CPluginInstance* owner,
                                                                   bool saveEvents) {
    uint32_t id = nextId++;
    CPluginInterface_0_3* created = new CPluginInterface_0_3(*this, id, owner, saveEvents);
    interfaces.Add(id, created);
    return created;
}

void CPluginInterfaceHandler_0_3::RemoveInterface(uint32_t id) {
    if (interfaces.HasKey(id))
        interfaces.Remove(id);
}

CPluginInterface_0_3* CPluginInterfaceHandler_0_3::GetInterface(uint32_t id) const {
    return interfaces[id];
}

const CPluginFunctions_0_3* CPluginInterfaceHandler_0_3::GetFunctions() const {
    return PluginFunctionTable_0_3();
}

SPluginString CPluginInterfaceHandler_0_3::NewString(uint32_t pluginId, const tlib::TString& text) {
    uint32_t length = text._GetLength();
    // Never null, even for the empty string; exactly `length` units.
    wchar_t* units = new wchar_t[length ? length : 1];
    if (length)
        std::memcpy(units, text.GetData(), length * sizeof(wchar_t));
    stringsOut[units] = pluginId;
    return SPluginString{length, units};
}

void CPluginInterfaceHandler_0_3::FreeString(SPluginString text) {
    auto found = stringsOut.find(text.data);
    if (!text.data || found == stringsOut.end())
        throw fw::Exception("CPluginInterface_0_3::FreeString() - Invalid string");
    stringsOut.erase(found);
    delete[] text.data;
}

void CPluginInterfaceHandler_0_3::FreeStringsOf(uint32_t pluginId) {
    for (auto it = stringsOut.begin(); it != stringsOut.end();) {
        if (it->second == pluginId) {
            delete[] it->first;
            it = stringsOut.erase(it);
        } else {
            ++it;
        }
    }
}

void CPluginInterfaceHandler_0_3::RunFunction(uint32_t index, void* block) {
    using PFN_Block = void(__cdecl*)(void*);
    const PFN_Block* table = reinterpret_cast<const PFN_Block*>(GetFunctions());
    table[index](block);
}

void CPluginInterfaceHandler_0_3::Invoke(uint32_t index, void* block) {
    // Nothing is ever called through an unchecked index.
    if (index >= pfFunctionCount_0_3 || !QbInvokeAllowed_0_3(index))
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - Invalid function index");
    if (!block)
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - Invalid arguments");
    if (IsUiThread()) {
        CPluginCall wrapper;
        if (wrapper.Run([&] { RunFunction(index, block); }))
            throw fw::Exception("Invoke error");
        return;
    }
    std::lock_guard<std::mutex> lock(invokeLock);
    SInvokeRequest request{index, block, false, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
    CHandleCloser closer{request.done};
    if (!request.done)
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - CreateEvent() failed");
    if (!access.PostToApp(WM_PLUGIN_INVOKE_MESSAGE, index, reinterpret_cast<LPARAM>(&request)))
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - PostMessage() failed");
    if (WaitForSingleObject(request.done, INFINITE) != WAIT_OBJECT_0)
        throw fw::Exception("WaitForSingleObject() failed");
    if (request.failed)
        throw fw::Exception("Invoke error");
}

CDocument* CPluginInterfaceHandler_0_3::DocumentOfBlock(uint32_t index, void* block) const {
    // Every block but PluginError's starts with the document's handle.
    if (index == pfPluginError)
        return nullptr;
    SObjectHandle handle = *static_cast<const SObjectHandle*>(block);
    if (!interfaces.HasKey(handle.pluginId))
        return nullptr;
    try {
        return interfaces[handle.pluginId]->GetDocument(handle);
    } catch (...) {
        return nullptr; // the function itself reports the bad handle
    }
}

void CPluginInterfaceHandler_0_3::RetryHeldInvokes(void* context) {
    CPluginInterfaceHandler_0_3* self = static_cast<CPluginInterfaceHandler_0_3*>(context);
    std::vector<SInvokeRequest*> held;
    held.swap(self->heldInvokes);
    // Posted, so that they run after the ending call has unwound.
    for (SInvokeRequest* request : held)
        if (!self->access.PostToApp(WM_PLUGIN_INVOKE_MESSAGE, request->index,
                                    reinterpret_cast<LPARAM>(request)))
            self->heldInvokes.push_back(request);
}

void CPluginInterfaceHandler_0_3::ProcessInvoke(SInvokeRequest* request) {
    // A document that a plug-in call on the stack is using (a nested message
    // loop): the request waits until that use has ended.
    CDocument* document = DocumentOfBlock(request->index, request->block);
    if (document && CPluginCallGuard::IsDocumentInUse(document)) {
        heldInvokes.push_back(request);
        return;
    }
    if (++invokesInProgress > 1)
        invokeOverlaps++;
    bool failed;
    {
        CPluginCall wrapper;
        bool outer = runningForWorker;
        runningForWorker = true;
        failed = wrapper.Run([&] { RunFunction(request->index, request->block); });
        runningForWorker = outer;
    }
    request->failed = failed;
    invokesInProgress--;
    invokesCompleted++;
    // The last access to the record: the worker may return at once.
    if (!SetEvent(request->done))
        throw fw::Exception("SetEvent() failed");
}

bool CPluginInterfaceHandler_0_3::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PLUGIN_INVOKE_MESSAGE) {
        ProcessInvoke(reinterpret_cast<SInvokeRequest*>(lParam));
        return true;
    }
    if (message == WM_PLUGIN_THREAD_DONE_MESSAGE) {
        ForegroundThreadFinished(reinterpret_cast<CForegroundThread*>(lParam), wParam != 0);
        return true;
    }
    return false;
}

void CPluginInterfaceHandler_0_3::DocumentTextReplaced(CDocument* document) {
    uint32_t key = access.GetDocumentKey(document);
    tlib::TArray<int> ids = interfaces.GetKeys();
    for (int i = 0; i < ids._GetCount(); i++)
        interfaces[static_cast<uint32_t>(ids[i])]->DetachTextSources(key);
}

bool CPluginInterfaceHandler_0_3::IsDocumentBusy(CDocument* document) const {
    return busyDocuments.HasKey(access.GetDocumentKey(document));
}

void CPluginInterfaceHandler_0_3::NoteBlockOpened(CDocument* document, bool background) {
    uint32_t key = access.GetDocumentKey(document);
    if (background)
        operationBlocks.Set(key, 1);
    else if (operationBlocks.HasKey(key))
        operationBlocks.Remove(key);
}

bool CPluginInterfaceHandler_0_3::IsBlockOwnedByOperation(CDocument* document) const {
    return operationBlocks.HasKey(access.GetDocumentKey(document));
}

void CPluginInterfaceHandler_0_3::StartBackgroundOperation(CPluginInterface_0_3* plugin,
                                                           CDocument* document, uint32_t value) {
    if (plugin->IsReleasing() || IsDocumentBusy(document) || access.IsBusy(document))
        throw fw::Exception("CPluginInterface_0_3::StartBackgroundOperation() - Document is busy");
    HANDLE interrupt = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!interrupt)
        throw fw::Exception(
            "CPluginInterface_0_3::StartBackgroundOperation() - CreateEvent() failed");
    uint32_t key = access.GetDocumentKey(document);
    CPluginInstance* owner = plugin->GetOwner();
    access.StartPluginOperation(document, owner, interrupt);
    busyDocuments.Set(key, 1);
    runningOperations++;
    if (owner)
        owner->Hold();
    try {
        bool fail = failThreadCreation && failThreadCreation();
        new CForegroundThread(*this, owner, plugin->GetDocumentEventExport(), document, key, value,
                              interrupt, fail);
    } catch (...) {
        // Undo the busy state before the error reaches the plug-in's call.
        access.EndPluginOperation(document);
        busyDocuments.Remove(key);
        runningOperations--;
        CloseHandle(interrupt);
        if (owner)
            owner->ReleaseHold();
        throw;
    }
}

void CPluginInterfaceHandler_0_3::ForegroundThreadFinished(CForegroundThread* thread, bool failed) {
    // The thread has posted and is returning: this wait is short.
    WaitForSingleObject(thread->GetThread(), INFINITE);
    CDocument* document = thread->GetDocument();
    CPluginInstance* owner = thread->GetOwner();
    uint32_t key = access.GetDocumentKey(document);
    std::exception_ptr first;
    auto step = [&](auto&& body) {
        try {
            body();
        } catch (...) {
            if (!first)
                first = std::current_exception();
        }
    };
    step([&] { access.EndPluginOperation(document); });
    step([&] {
        if (operationBlocks.HasKey(key)) {
            operationBlocks.Remove(key);
            JInkwell* editor = access.GetEditor(document);
            if (editor->IsModifyBlock()) {
                editor->EndModify();
                failed = true;
            }
        }
    });
    if (failed)
        lastCallError = thread->GetErrorText();
    if (thread->Faulted() && owner)
        owner->NoteFault();
    if (busyDocuments.HasKey(key))
        busyDocuments.Remove(key);
    runningOperations--;
    delete thread;
    // The operation has ended before a failure disables the plug-in.
    step([&] {
        if (owner)
            owner->ReleaseHold();
    });
    step([&] {
        if (failed)
            access.PluginError(owner);
    });
    if (first)
        std::rethrow_exception(first);
}
