// CForegroundThread: the worker of one background operation of a 0.3
// plug-in. It sends event 7 inside a call wrapper (which also catches a
// fault of the plug-in's code on this thread: the operation then fails and
// the thread ends as usual), then posts
// WM_PLUGIN_THREAD_DONE to the application's message window (retrying while
// the queue is full) and returns. It owns the interrupt event and the thread
// handle; the user-interface thread deletes it after the busy state ended,
// or the host as it goes when that message was never handled. A worker that
// ends after its host has gone deletes itself.
#pragma once

#include "plugin-host/abi/PluginAbi.h"

#include <windows.h>

#include <cstdint>
#include <string>

class CDocument;
class CPluginInstance;
class CPluginInterfaceHandler_0_3;

class CForegroundThread {
public:
    // Starts the thread; "CForegroundThread::CForegroundThread() -
    // CreateThread() failed" when it cannot (the event is then the
    // caller's again).
    CForegroundThread(CPluginInterfaceHandler_0_3& handler, CPluginInstance* owner,
                      PFN_PluginDocumentEvent documentEvent, CDocument* document,
                      uint32_t documentKey, uint32_t value, HANDLE interruptEvent,
                      bool failCreation);
    ~CForegroundThread();
    CForegroundThread(const CForegroundThread&) = delete;
    CForegroundThread& operator=(const CForegroundThread&) = delete;

    CPluginInstance* GetOwner() const { return owner; }
    CDocument* GetDocument() const { return document; }
    HANDLE GetThread() const { return thread; }
    HANDLE GetInterruptEvent() const { return interruptEvent; }
    // Why event 7 failed; read after the thread has posted its end.
    const std::string& GetErrorText() const { return errorText; }
    // Event 7 ended by a fault of the plug-in's code on this thread.
    bool Faulted() const { return faulted; }
    // Workers whose object still exists (a debug counter for tests).
    static int GetLiveCount();

private:
    CPluginInterfaceHandler_0_3& handler;
    // The host that started the thread, which may be gone at its end.
    uint64_t hostSerial;
    CPluginInstance* owner;
    // The owner's library, read on the user-interface thread.
    HMODULE module;
    PFN_PluginDocumentEvent documentEvent;
    CDocument* document;
    uint32_t documentKey;
    uint32_t value;
    HANDLE interruptEvent;
    HANDLE thread = nullptr;
    std::string errorText;
    bool faulted = false;

    static DWORD WINAPI ThreadProc(LPVOID parameter);
    DWORD Run();
};
