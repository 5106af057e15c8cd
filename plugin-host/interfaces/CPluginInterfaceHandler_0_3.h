// CPluginInterfaceHandler_0_3: the registry of the loaded 0.3 plug-ins (by
// plug-in identifier, identifiers never reused), the host function table,
// Invoke and the background operations.
//
// Invoke, from a plug-in's worker: the calling thread takes a process-wide
// lock and keeps it until it has read its own result, so requests are
// processed strictly one at a time. It fills a request record on its own
// stack (index, block, failed flag, its own completion event), posts the
// record's address to the application's message window and waits for the
// completion. The user-interface thread runs the function inside a call
// wrapper and touches the record and the block for the last time when it
// signals the completion. The block's head (the document's handle) is
// checked and copied on the worker: a block it cannot read fails the
// worker's own call. Invoke on the user-interface thread itself runs the
// function directly.
//
// Every request is answered exactly once, so no worker waits for ever: a
// request is outstanding from its post to its answer; a message whose
// record is not outstanding (a stale or forged one) is ignored. A request
// held for a document in use is refused when the plug-in that its handle
// names goes; when the host goes, every outstanding request is refused.
//
// Workers and the host's end: the host object is read by other threads only
// under a process-wide state lock, which its destructor also takes, so it
// may go on the user-interface thread at any moment. Invoke and the thread
// checks (OnUiThread) are static for that reason, Instance() refuses every
// thread but the user-interface thread, and the lock, the set of
// outstanding requests and the posted ends are process-wide. A worker ends
// through PostWorkerEnd, which knows whether the host that started it is
// still there: a worker whose host has gone deletes itself (its thread
// handle and interrupt event with it); one whose end was posted and never
// handled is deleted by the going host; still running workers are asked to
// stop through their interrupt event.
//
// One instance, reached by the host functions through Instance() on the
// user-interface thread.
#pragma once

#include "plugin-host/abi/PluginAbi.h"

#include "base/THashTable.h"
#include "base/TString.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

constexpr UINT WM_PLUGIN_INVOKE_MESSAGE = WM_USER + 0;
constexpr UINT WM_PLUGIN_THREAD_DONE_MESSAGE = WM_USER + 1;

class CDocument;
class CForegroundThread;
class CPluginInstance;
class CPluginInterface_0_3;
class IPluginDocumentAccess;

class CPluginInterfaceHandler_0_3 {
public:
    explicit CPluginInterfaceHandler_0_3(IPluginDocumentAccess& access);
    ~CPluginInterfaceHandler_0_3();
    CPluginInterfaceHandler_0_3(const CPluginInterfaceHandler_0_3&) = delete;
    CPluginInterfaceHandler_0_3& operator=(const CPluginInterfaceHandler_0_3&) = delete;

    // The host that is there, on its user-interface thread only: raises
    // "CPluginInterfaceHandler_0_3::Instance() - No handler" or
    // "... - Incorrect thread".
    static CPluginInterfaceHandler_0_3& Instance();
    // Whether a host is there and this is its user-interface thread.
    static bool OnUiThread();

    CPluginInterface_0_3* CreateInterface(CPluginInstance* owner, bool saveEvents);
    // Called by a deleted interface.
    void RemoveInterface(uint32_t id);
    // "THashTable::operator []() - Key does not exist" for an unknown id.
    CPluginInterface_0_3* GetInterface(uint32_t id) const;
    int GetInterfaceCount() const { return interfaces._GetCount(); }
    const CPluginFunctions_0_3* GetFunctions() const;
    IPluginDocumentAccess& GetAccess() const { return access; }

    // Strings handed out to plug-in `pluginId` (exactly `length` units, no
    // terminator, never null) until FreeString or its Close.
    SPluginString NewString(uint32_t pluginId, const tlib::TString& text);
    // "CPluginInterface_0_3::FreeString() - Invalid string" for a pointer
    // not handed out or already given back.
    void FreeString(SPluginString text);
    void FreeStringsOf(uint32_t pluginId);
    int GetStringsOut() const { return static_cast<int>(stringsOut.size()); }

    // Host function 3, on any thread.
    static void Invoke(uint32_t index, void* block);
    // A worker of the host with serial `hostSerial` has ended: posts
    // WM_PLUGIN_THREAD_DONE for it. HostGone: that host is gone, nobody is
    // left to hear of it or to delete the worker.
    enum class EWorkerEnd { Posted, Retry, HostGone };
    static EWorkerEnd PostWorkerEnd(CForegroundThread* worker, uint64_t hostSerial, bool failed);
    uint64_t GetSerial() const { return serial; }
    // The application's message window hands WM_PLUGIN_INVOKE and
    // WM_PLUGIN_THREAD_DONE here; true when the message was one of them.
    bool HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);

    // A reload replaced the document's text: every plug-in's text sources of
    // it are detached.
    void DocumentTextReplaced(CDocument* document);

    // Host function 39.
    void StartBackgroundOperation(CPluginInterface_0_3* plugin, CDocument* document,
                                  uint32_t value);
    void ForegroundThreadFinished(CForegroundThread* thread, bool failed);
    int GetRunningOperations() const { return runningOperations; }
    int GetHeldInvokes() const { return static_cast<int>(heldInvokes.size()); }
    bool IsDocumentBusy(CDocument* document) const;

    // Who opened a document's modify block through a host function: the
    // block of a background operation belongs to it until it ends.
    void NoteBlockOpened(CDocument* document, bool background);
    bool IsBlockOwnedByOperation(CDocument* document) const;
    // A function runs on the user-interface thread for a worker's Invoke.
    bool IsRunningForWorker() const { return runningForWorker; }

    // Seam: thread creation fails on request.
    std::function<bool()> failThreadCreation;
    // Seams for tests of workers that race the host, run on the calling
    // thread: as Invoke begins, and between the check of a worker's block
    // and its copy.
    static std::function<void()> invokeBegins;
    static std::function<void(void* block)> blockChecked;
    // The text of the last failed plug-in call (for diagnostics and tests).
    std::string lastCallError;
    // Debug counters: requests being processed now, how often two were
    // processed at once, and completions signalled to workers.
    std::atomic<int> invokesInProgress{0};
    std::atomic<int> invokeOverlaps{0};
    std::atomic<int> invokesCompleted{0};

private:
    IPluginDocumentAccess& access;
    tlib::THashTable<CPluginInterface_0_3*> interfaces;
    uint32_t nextId = 0;
    DWORD uiThread;
    uint64_t serial;
    std::map<const wchar_t*, uint32_t> stringsOut;
    int runningOperations = 0;
    bool runningForWorker = false;
    // Documents with a running operation, and blocks owned by one.
    tlib::THashTable<int> busyDocuments;
    tlib::THashTable<int> operationBlocks;
    // The workers of running operations: a finish message naming anything
    // else (a stale or forged message) is ignored.
    std::set<CForegroundThread*> workers;

    void ProcessInvoke(struct SInvokeRequest* request);
    // Signals the worker of an outstanding request and forgets it; the
    // last access to the record.
    void Answer(struct SInvokeRequest* request, bool failed);
    // Requests for documents in use by a call on the stack, posted again
    // when a use ends.
    std::vector<struct SInvokeRequest*> heldInvokes;
    CDocument* DocumentOfRequest(const struct SInvokeRequest* request) const;
    static void RetryHeldInvokes(void* context);
    static void RunFunction(uint32_t index, void* block);
};
