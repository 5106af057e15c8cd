#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"

#include "plugin-host/CPluginInstance.h"
#include "plugin-host/interfaces/CForegroundThread.h"
#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/guard/CPluginCallGuard.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "editor-control/view/JInkwell.h"
#include "framework/Exception.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>

const CPluginFunctions_0_3* PluginFunctionTable_0_3();

namespace {
CPluginInterfaceHandler_0_3* current = nullptr;
uint64_t nextSerial = 1;

// Serialises the workers' Invoke calls, program-wide.
std::mutex& InvokeLock() {
    static std::mutex lock;
    return lock;
}

// Guards `current` against workers, the set of outstanding requests and
// the set of posted ends.
std::mutex& StateLock() {
    static std::mutex lock;
    return lock;
}

std::set<struct SInvokeRequest*>& Outstanding() {
    static std::set<SInvokeRequest*> requests;
    return requests;
}

// Workers that posted their end, until the host handles it or goes.
std::set<CForegroundThread*>& EndsPosted() {
    static std::set<CForegroundThread*> workers;
    return workers;
}

// Whether `bytes` bytes at `address` lie in committed, readable memory.
bool IsReadable(const void* address, size_t bytes) {
    const char* first = static_cast<const char*>(address);
    for (const char* at : {first, first + bytes - 1}) {
        MEMORY_BASIC_INFORMATION info;
        if (VirtualQuery(at, &info, sizeof info) != sizeof info || info.State != MEM_COMMIT ||
            (info.Protect & (PAGE_NOACCESS | PAGE_GUARD)) || info.Protect == 0)
            return false;
    }
    return true;
}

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
    // The block's first eight bytes (every block but PluginError's starts
    // with the document's handle), copied on the worker.
    SObjectHandle head;
};

CPluginInterfaceHandler_0_3::CPluginInterfaceHandler_0_3(IPluginDocumentAccess& access)
    : access(access), uiThread(GetCurrentThreadId()) {
    {
        std::lock_guard<std::mutex> state(StateLock());
        serial = nextSerial++;
        current = this;
    }
    CPluginCallGuard::SetReleaseListener(&RetryHeldInvokes, this);
}

CPluginInterfaceHandler_0_3::~CPluginInterfaceHandler_0_3() {
    CPluginCallGuard::SetReleaseListener(nullptr, nullptr);
    std::vector<CForegroundThread*> ended;
    {
        // Workers still waiting get their answer, held or still queued:
        // the host is going. Their messages, if any, find no record.
        std::lock_guard<std::mutex> state(StateLock());
        for (SInvokeRequest* request : Outstanding()) {
            request->failed = true;
            SetEvent(request->done);
        }
        Outstanding().clear();
        heldInvokes.clear();
        if (current == this)
            current = nullptr;
        // A worker whose end was posted and never handled is deleted here;
        // one still running is asked to stop and deletes itself when it
        // ends, finding its host gone.
        for (CForegroundThread* worker : workers) {
            if (EndsPosted().erase(worker))
                ended.push_back(worker);
            else
                SetEvent(worker->GetInterruptEvent());
        }
    }
    for (CForegroundThread* worker : ended) {
        // It has posted and is returning: this wait is short.
        WaitForSingleObject(worker->GetThread(), INFINITE);
        delete worker;
    }
    for (auto& entry : stringsOut)
        delete[] entry.first;
}

CPluginInterfaceHandler_0_3& CPluginInterfaceHandler_0_3::Instance() {
    std::lock_guard<std::mutex> state(StateLock());
    if (!current)
        throw fw::Exception("CPluginInterfaceHandler_0_3::Instance() - No handler");
    // Only the thread that ends the host may hold on to it.
    if (current->uiThread != GetCurrentThreadId())
        throw fw::Exception("CPluginInterfaceHandler_0_3::Instance() - Incorrect thread");
    return *current;
}

bool CPluginInterfaceHandler_0_3::OnUiThread() {
    std::lock_guard<std::mutex> state(StateLock());
    return current && current->uiThread == GetCurrentThreadId();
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
    // Requests held for a document of this plug-in can never run now:
    // refused at once rather than when the document's use ends.
    std::vector<SInvokeRequest*> held = heldInvokes;
    for (SInvokeRequest* request : held)
        if (request->index != pfPluginError && request->head.pluginId == id)
            Answer(request, true);
}

CPluginInterface_0_3* CPluginInterfaceHandler_0_3::GetInterface(uint32_t id) const {
    return interfaces[id];
}

const CPluginFunctions_0_3* CPluginInterfaceHandler_0_3::GetFunctions() const {
    return PluginFunctionTable_0_3();
}

SPluginString CPluginInterfaceHandler_0_3::NewString(uint32_t pluginId, const tlib::TString& text) {
    uint32_t length = text.length;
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
    const PFN_Block* table = reinterpret_cast<const PFN_Block*>(PluginFunctionTable_0_3());
    table[index](block);
}

std::function<void()> CPluginInterfaceHandler_0_3::invokeBegins;
std::function<void(void* block)> CPluginInterfaceHandler_0_3::blockChecked;

void CPluginInterfaceHandler_0_3::Invoke(uint32_t index, void* block) {
    if (invokeBegins)
        invokeBegins();
    // Nothing is ever called through an unchecked index.
    if (index >= pfFunctionCount_0_3 || !QbInvokeAllowed_0_3(index))
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - Invalid function index");
    if (!block)
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - Invalid arguments");
    if (OnUiThread()) {
        CPluginCall wrapper;
        if (wrapper.Run([&] { RunFunction(index, block); }))
            throw fw::Exception("Invoke error");
        return;
    }
    SInvokeRequest request{index, block, false, nullptr, SObjectHandle{}};
    // The block's head is checked and read here, before any lock of the
    // host is taken: a bad pointer is the worker's own failure (a fault
    // here holds nothing), never read on the user-interface thread outside
    // a call wrapper.
    if (!IsReadable(block, sizeof request.head))
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - Invalid arguments");
    if (blockChecked)
        blockChecked(block);
    std::memcpy(&request.head, block, sizeof request.head);
    request.done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    CHandleCloser closer{request.done};
    if (!request.done)
        throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - CreateEvent() failed");
    std::lock_guard<std::mutex> serialised(InvokeLock());
    {
        // The host is looked at only here, under the state lock: it may be
        // going on the user-interface thread at any moment.
        std::lock_guard<std::mutex> state(StateLock());
        if (!current)
            throw fw::Exception("Invoke error"); // the host is going
        Outstanding().insert(&request);
        if (!current->access.PostToApp(WM_PLUGIN_INVOKE_MESSAGE, index,
                                       reinterpret_cast<LPARAM>(&request))) {
            Outstanding().erase(&request);
            throw fw::Exception("CPluginInterfaceHandler_0_3::Invoke() - PostMessage() failed");
        }
    }
    // From here on only the record on this stack and the process-wide lock
    // are touched: the host may be gone when the answer comes.
    if (WaitForSingleObject(request.done, INFINITE) != WAIT_OBJECT_0)
        throw fw::Exception("WaitForSingleObject() failed");
    if (request.failed)
        throw fw::Exception("Invoke error");
}

CDocument* CPluginInterfaceHandler_0_3::DocumentOfRequest(const SInvokeRequest* request) const {
    if (request->index == pfPluginError)
        return nullptr;
    SObjectHandle handle = request->head;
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

CPluginInterfaceHandler_0_3::EWorkerEnd
CPluginInterfaceHandler_0_3::PostWorkerEnd(CForegroundThread* worker, uint64_t hostSerial,
                                           bool failed) {
    std::lock_guard<std::mutex> state(StateLock());
    if (!current || current->serial != hostSerial)
        return EWorkerEnd::HostGone;
    if (!current->access.PostToApp(WM_PLUGIN_THREAD_DONE_MESSAGE, failed ? 1 : 0,
                                   reinterpret_cast<LPARAM>(worker)))
        return EWorkerEnd::Retry;
    EndsPosted().insert(worker);
    return EWorkerEnd::Posted;
}

void CPluginInterfaceHandler_0_3::Answer(SInvokeRequest* request, bool failed) {
    request->failed = failed;
    heldInvokes.erase(std::remove(heldInvokes.begin(), heldInvokes.end(), request),
                      heldInvokes.end());
    {
        std::lock_guard<std::mutex> state(StateLock());
        Outstanding().erase(request);
    }
    // The last access to the record: the worker may return at once.
    if (!SetEvent(request->done))
        throw fw::Exception("SetEvent() failed");
}

void CPluginInterfaceHandler_0_3::ProcessInvoke(SInvokeRequest* request) {
    {
        // Only the record of a worker still waiting is touched.
        std::lock_guard<std::mutex> state(StateLock());
        if (!Outstanding().count(request))
            return;
    }
    // A document that a plug-in call on the stack is using (a nested message
    // loop): the request waits until that use has ended.
    CDocument* document = DocumentOfRequest(request);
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
    invokesInProgress--;
    invokesCompleted++;
    Answer(request, failed);
}

bool CPluginInterfaceHandler_0_3::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_PLUGIN_INVOKE_MESSAGE) {
        ProcessInvoke(reinterpret_cast<SInvokeRequest*>(lParam));
        return true;
    }
    if (message == WM_PLUGIN_THREAD_DONE_MESSAGE) {
        // Only a worker this host started and that has not finished yet.
        auto worker = workers.find(reinterpret_cast<CForegroundThread*>(lParam));
        if (worker != workers.end()) {
            CForegroundThread* thread = *worker;
            workers.erase(worker);
            {
                std::lock_guard<std::mutex> state(StateLock());
                EndsPosted().erase(thread);
            }
            ForegroundThreadFinished(thread, wParam != 0);
        }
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
        workers.insert(new CForegroundThread(*this, owner, plugin->GetDocumentEventExport(),
                                             document, key, value, interrupt, fail));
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
