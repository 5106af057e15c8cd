/* A test plug-in of interface 0.2 in plain C: every export reports to the
 * test program's hook with the table and the document's objects. */
#include "TestHook.h"

#include <windows.h>

#include <string.h>

/* This is the table from PluginInitialise; Report passes it to every hook call and calls its
   edit.BeginModify. */
static const SPluginTable_0_2* table;

#define MAX_DOCUMENTS 64
/* keys and objects are parallel: entry i holds the key and the edit, document and UI objects of
   the i-th document created, up to 64, and no export removes entries. */
static uint32_t keys[MAX_DOCUMENTS];
static CQBObject_0_2* objects[MAX_DOCUMENTS][3];
static int documentCount;

static void Report(const char* name, uint32_t key, uint32_t event, void* data) {
    PFN_QbTestHook hook =
        (PFN_QbTestHook)(void*)GetProcAddress(GetModuleHandleW(NULL), QB_TEST_HOOK);
    SQbTestCall call;
    int i;
    if (!hook)
        return;
    memset(&call, 0, sizeof call);
    call.plugin = "c02";
    call.name = name;
    call.key = key;
    call.event = event;
    call.data = data;
    call.table02 = table;
    /* Every entry is scanned, so when a key was created twice the later entry's objects are the
       ones copied. */
    for (i = 0; i < documentCount; i++)
        if (keys[i] == key)
            memcpy(call.objects02, objects[i], sizeof call.objects02);
    /* BeginModify runs only when the key was found, because objects02 otherwise stays zeroed from
       the memset. */
    if (hook(&call) == qbBeginModify && call.objects02[0])
        table->edit.BeginModify(call.objects02[0]);
}

__declspec(dllexport) void __stdcall PluginInitialise(const SPluginTable_0_2* functions) {
    table = functions;
    /* Clearing the count makes a repeated PluginInitialise forget earlier documents. */
    documentCount = 0;
    Report("PluginInitialise", 0, 0, NULL);
}

__declspec(dllexport) void __stdcall PluginClose(void) {
    Report("PluginClose", 0, 0, NULL);
}

__declspec(dllexport) void __stdcall PluginEvent(uint32_t event) {
    Report("PluginEvent", 0, event, NULL);
}

__declspec(dllexport) void __stdcall PluginDocumentCreate(uint32_t key, CQBObject_0_2* edit,
                                                          CQBObject_0_2* document,
                                                          CQBObject_0_2* ui) {
    /* Past 64 documents the create is still reported, but later calls for that key carry null
       objects. */
    if (documentCount < MAX_DOCUMENTS) {
        keys[documentCount] = key;
        objects[documentCount][0] = edit;
        objects[documentCount][1] = document;
        objects[documentCount][2] = ui;
        documentCount++;
    }
    Report("PluginDocumentCreate", key, 0, NULL);
}

__declspec(dllexport) void __stdcall PluginDocumentDelete(uint32_t key) {
    Report("PluginDocumentDelete", key, 0, NULL);
}

__declspec(dllexport) void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event, void* data) {
    Report("PluginDocumentEvent", key, event, data);
}
