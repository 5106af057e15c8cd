/* A test plug-in of interface 0.0 in plain C: Activate hands its record to
 * the test program's hook. */
#include "TestHook.h"

#include <windows.h>

#include <string.h>

__declspec(dllexport) const char* ItemName(void) {
    return "Zero Test";
}

__declspec(dllexport) void Activate(CInkEdit_0_0* edit) {
    PFN_QbTestHook hook =
        (PFN_QbTestHook)(void*)GetProcAddress(GetModuleHandleW(NULL), QB_TEST_HOOK);
    SQbTestCall call;
    if (!hook)
        return;
    memset(&call, 0, sizeof call);
    call.plugin = "c00";
    call.name = "Activate";
    call.key = 0;
    call.event = 0;
    call.data = NULL;
    call.functions = NULL;
    call.handle.pluginId = QB_INVALID_OBJECT_ID;
    call.handle.objectId = QB_INVALID_OBJECT_ID;
    call.edit = edit;
    if (hook(&call) == qbBeginModify)
        edit->BeginModify();
}
