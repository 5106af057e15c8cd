#include "plugin-host/interfaces/CForegroundThread.h"
#include "plugin-host/CPluginInstance.h"
#include "plugin-host/interfaces/CheckedCall.h"

#include "plugin-host/interfaces/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterfaceHandler_0_3.h"
#include "plugin-host/interfaces/IPluginDocumentAccess.h"

#include "framework/Exception.h"

CForegroundThread::CForegroundThread(CPluginInterfaceHandler_0_3& handler, CPluginInstance* owner,
                                     PFN_PluginDocumentEvent documentEvent, CDocument* document,
                                     uint32_t documentKey, uint32_t value, HANDLE interruptEvent,
                                     bool failCreation)
    : handler(handler), hostSerial(handler.GetSerial()), owner(owner),
      module(owner ? owner->GetModule() : nullptr), documentEvent(documentEvent),
      document(document), documentKey(documentKey), value(value), interruptEvent(interruptEvent) {
    if (!failCreation)
        thread = CreateThread(nullptr, 0, &ThreadProc, this, 0, nullptr);
    if (!thread) {
        this->interruptEvent = nullptr;
        throw fw::Exception("CForegroundThread::CForegroundThread() - CreateThread() failed");
    }
}

CForegroundThread::~CForegroundThread() {
    if (thread)
        CloseHandle(thread);
    if (interruptEvent)
        CloseHandle(interruptEvent);
}

DWORD WINAPI CForegroundThread::ThreadProc(LPVOID parameter) {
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
    // (the program is ending): then nobody is left to hear of it.
    while (!CPluginInterfaceHandler_0_3::PostFromWorker(
        hostSerial, WM_PLUGIN_THREAD_DONE_MESSAGE, failed ? 1 : 0, reinterpret_cast<LPARAM>(this)))
        Sleep(10);
    return 0;
}
