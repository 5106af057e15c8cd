/*
 * The hook through which the test plug-ins report every export call to the
 * test program and ask it what to do. The test program exports QbTestHook;
 * a plug-in finds it with GetProcAddress(GetModuleHandleW(NULL), ...). The
 * scenarios live in the test program, the plug-ins are thin trampolines.
 */
#ifndef QB_TEST_HOOK_H
#define QB_TEST_HOOK_H

#include "plugin-host/abi/PluginAbi.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct SQbTestCall {
    const char* plugin; /* the plug-in's own name ("c03", "cpp03", ...) */
    const char* name;   /* the export, or "~probe" / "rethrow" (C++) */
    uint32_t key;       /* document key, or 0 */
    uint32_t event;     /* PluginDocumentEvent's event, or 0 */
    void* data;         /* the event's data */
    const CPluginFunctions_0_3* functions;
    SObjectHandle handle; /* the plug-in's handle, or the document's */
    CInkEdit_0_0* edit;   /* 0.0: the record handed to Activate */
    /* 0.2: the table and the document's edit, document and UI objects */
    const SPluginTable_0_2* table02;
    CQBObject_0_2* objects02[3];
} SQbTestCall;

/* What the hook may ask the plug-in to do itself, with its own code. */
enum EQbTestAction {
    qbNothing = 0,
    qbPluginError = 1, /* functions->PluginError("Plug-in says no") */
    qbBeginModify = 2, /* functions->BeginModify on the call's document */
    qbThrow = 3,       /* C++ only: a C++ exception of the plug-in's own */
    qbAnswerThree = 4  /* event 2: answer three save handlers */
};

typedef int(__cdecl* PFN_QbTestHook)(const SQbTestCall* call);
#define QB_TEST_HOOK "QbTestHook"

#ifdef __cplusplus
}
#endif

#endif
