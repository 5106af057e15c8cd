/*
 * A test plug-in of interface 0.3 in plain C. Built in several variants:
 * with plain names (--kill-at), with only the decorated names (.def file),
 * with MinGW's default names, without PluginEvent, and without unwind
 * tables (QB_PLUGIN_NAME tells them apart).
 */
#include "TestHook.h"

#include <windows.h>

#include <string.h>

#ifndef QB_PLUGIN_NAME
/* Each variant built with its own QB_PLUGIN_NAME reports under that name, so a test can tell which
   build made each call. */
#define QB_PLUGIN_NAME "c03"
#endif

#ifdef QB_USE_DEF_FILE
#define EXPORT
#else
/* With QB_USE_DEF_FILE the .def file lists the exports, so the functions carry no dllexport. */
#define EXPORT __declspec(dllexport)
#endif

/* Both are set by PluginInitialise: functions serves Report's host calls, and self is the handle
   for the exports that have no document. */
static const CPluginFunctions_0_3* functions;
static SObjectHandle self;

/* The documents announced, by key, for actions on "the call's document". */
#define MAX_DOCUMENTS 64
/* Parallel arrays: entry i holds the key and handle of the i-th document created, up to 64;
   nothing ever removes an entry. */
static uint32_t keys[MAX_DOCUMENTS];
static SObjectHandle handles[MAX_DOCUMENTS];
static int documentCount;

/* This is a linear scan where the first match wins; an unknown key, or one dropped once 64 were
   stored, gives the handle with both ids QB_INVALID_OBJECT_ID. */
static SObjectHandle DocumentOf(uint32_t key) {
    int i;
    SObjectHandle none = {QB_INVALID_OBJECT_ID, QB_INVALID_OBJECT_ID};
    for (i = 0; i < documentCount; i++)
        if (keys[i] == key)
            return handles[i];
    return none;
}

static void Report(const char* name, uint32_t key, uint32_t event, void* data,
                   SObjectHandle handle) {
    PFN_QbTestHook hook =
        (PFN_QbTestHook)(void*)GetProcAddress(GetModuleHandleW(NULL), QB_TEST_HOOK);
    SQbTestCall call;
    int action;
    if (!hook)
        return;
    memset(&call, 0, sizeof call);
    call.plugin = QB_PLUGIN_NAME;
    call.name = name;
    call.key = key;
    call.event = event;
    call.data = data;
    call.functions = functions;
    call.handle = handle;
    call.edit = NULL;
    action = hook(&call);
    /* The action is carried out by the plug-in's own code after the hook has returned. */
    if (action == qbPluginError) {
        static const wchar_t text[] = L"Plug-in says no";
        SPluginString message;
        /* The length counts wchar_t units without the terminating zero: 16 elements minus 1 gives
           15. */
        message.length = (uint32_t)(sizeof(text) / sizeof(text[0]) - 1);
        message.data = text;
        functions->PluginError(&message);
    } else if (action == qbBeginModify) {
        SBlockDocument block;
        /* BeginModify uses the handle this call carries: the document for document exports, self
           for the plug-in-wide ones. */
        block.document = handle;
        functions->BeginModify(&block);
    } else if (action == qbAnswerThree && event == deGetSaveHandlers) {
        *(uint32_t*)data = 3;
    }
}

EXPORT void __stdcall PluginInitialise(const CPluginFunctions_0_3* table, SObjectHandle plugin) {
    functions = table;
    self = plugin;
    /* The count is reset so that a repeated PluginInitialise starts with no documents. */
    documentCount = 0;
    Report("PluginInitialise", 0, 0, NULL, plugin);
}

EXPORT void __stdcall PluginClose(void) {
    Report("PluginClose", 0, 0, NULL, self);
}

#ifndef QB_NO_PLUGIN_EVENT
EXPORT void __stdcall PluginEvent(uint32_t event) {
    Report("PluginEvent", 0, event, NULL, self);
}
#endif

EXPORT void __stdcall PluginDocumentCreate(uint32_t key, SObjectHandle document) {
    /* When the table is full the document is still reported, but later calls for its key carry the
       invalid handle. */
    if (documentCount < MAX_DOCUMENTS) {
        keys[documentCount] = key;
        handles[documentCount] = document;
        documentCount++;
    }
    Report("PluginDocumentCreate", key, 0, NULL, document);
}

EXPORT void __stdcall PluginDocumentDelete(uint32_t key) {
    /* The entry is only read here, not removed, so the key stays mapped after deletion. */
    Report("PluginDocumentDelete", key, 0, NULL, DocumentOf(key));
}

EXPORT void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event, void* data) {
    Report("PluginDocumentEvent", key, event, data, DocumentOf(key));
}
