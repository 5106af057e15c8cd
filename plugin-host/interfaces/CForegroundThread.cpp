/*
 * Runs one background operation of a plug-in on its own thread and reports its end to the
 * user-interface thread. The constructor starts the thread and counts the worker as live. Run
 * sends the background-operation event through a call wrapper, keeps the error text and whether a
 * fault ended it, then posts the end under the host serial taken at construction. The receiver of
 * that end, or the worker itself when the host is gone, deletes the object; the destructor closes
 * both handles.
 */
#include "plugin-host/interfaces/CForegroundThread.h"
#include "plugin-host/CPluginInstance.h"
#include "plugin-host/guard/CheckedCall.h"

#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "framework/Exception.h"

#include <atomic>

namespace {
std::atomic<int> liveWorkers{0};
} // namespace

int CForegroundThread::GetLiveCount() {
    return liveWorkers.load();
}

CForegroundThread::CForegroundThread(CPluginInterfaceHandler_0_3& handler, CPluginInstance* owner,
                                     PFN_PluginDocumentEvent documentEvent, CDocument* document,
                                     uint32_t documentKey, uint32_t value, HANDLE interruptEvent,
                                     bool failCreation)
    : handler(handler), hostSerial(handler.GetSerial()), owner(owner),
      module(owner ? owner->GetModule() : nullptr), documentEvent(documentEvent),
      document(document), documentKey(documentKey), value(value), interruptEvent(interruptEvent) {
    // With failCreation set no thread is made, so construction takes the same failing path as a
    // failed CreateThread.
    if (!failCreation)
        thread = CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr);
    if (!thread) {
        this->interruptEvent = nullptr;
        throw fw::Exception("CForegroundThread::CForegroundThread() - CreateThread() failed");
    }
    // Counted only once the thread exists; the destructor uncounts it.
    liveWorkers++;
}

CForegroundThread::~CForegroundThread() {
    liveWorkers--;
    if (thread)
        CloseHandle(thread);
    if (interruptEvent)
        CloseHandle(interruptEvent);
}

DWORD WINAPI CForegroundThread::ThreadProc(LPVOID parameter) {
    // No exception may leave the thread procedure; any one becomes exit code 1.
    try {
        return static_cast<CForegroundThread*>(parameter)->Run();
    } catch (...) {
        return 1;
    }
}

DWORD CForegroundThread::Run() {
    SBackgroundOperationData data{value, interruptEvent};
    bool failed;
    {
        // The wrapper lives in its own scope so that it, and every write to this object, is
        // finished before the end is posted: once it is posted, the user-interface thread may
        // delete this object.
        CPluginCall wrapper(module);
        failed = wrapper.Run([&] {
            CheckedCall::Stdcall(documentEvent, documentKey, uint32_t(deBackgroundOperation),
                                 &data);
        });
        if (failed)
            errorText = wrapper.ErrorText();
        faulted = wrapper.Faulted();
    }
    // The user-interface thread must hear of the end, or the window stays
    // busy for ever: retry while the queue is full. The host may be gone
    // (the program is ending): then nobody is left to hear of it, and this
    // object is the worker's own to delete.
    for (;;) {
        switch (CPluginInterfaceHandler_0_3::PostWorkerEnd(this, hostSerial, failed)) {
        case CPluginInterfaceHandler_0_3::EWorkerEnd::Posted:
            return 0;
        case CPluginInterfaceHandler_0_3::EWorkerEnd::HostGone:
            delete this;
            return 0;
        case CPluginInterfaceHandler_0_3::EWorkerEnd::Retry:
            Sleep(10);
            break;
        }
    }
}
