/* A plug-in of interface 0.3 for the whole-program tests, written against
 * the binary contract alone: "Reverse" reverses the order of the document's
 * lines in one modify block; "Wait" starts a background operation that
 * waits until the user presses Stop. When QB_E2E_DOCUMENT_LOG names a file,
 * every announced document adds "create <key> <first line>" to it and every
 * closed one "delete <key>", so a scenario sees the host's document keys. */
#include "plugin-host/abi/PluginAbi.h"

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static const CPluginFunctions_0_3* host;

__declspec(dllexport) void __stdcall PluginInitialise(const CPluginFunctions_0_3* functions,
                                                      SObjectHandle plugin) {
    (void)plugin;
    host = functions;
}

__declspec(dllexport) void __stdcall PluginClose(void) {}

__declspec(dllexport) void __stdcall PluginEvent(uint32_t event) { (void)event; }

static SObjectHandle documents[256];
static uint32_t keys[256];
static int count;

/* Appends one line to the document log, if there is one. */
static void LogDocument(const char* what, uint32_t key, const SPluginString* text) {
    const char* name = getenv("QB_E2E_DOCUMENT_LOG");
    FILE* log;
    uint32_t i;
    if (!name || !*name)
        return;
    log = fopen(name, "a");
    if (!log)
        return;
    fprintf(log, "%s %u", what, (unsigned)key);
    if (text) {
        fputc(' ', log);
        for (i = 0; i < text->length; i++)
            fputc(text->data[i] < 128 ? (char)text->data[i] : '?', log);
    }
    fputc('\n', log);
    fclose(log);
}

__declspec(dllexport) void __stdcall PluginDocumentCreate(uint32_t key, SObjectHandle document) {
    SPluginString first = {0, NULL};
    if (count < 256) {
        keys[count] = key;
        documents[count] = document;
        count++;
    }
    if (getenv("QB_E2E_DOCUMENT_LOG")) {
        host->GetLine(document, 0, &first);
        LogDocument("create", key, &first);
        host->FreeString(first);
    }
}

__declspec(dllexport) void __stdcall PluginDocumentDelete(uint32_t key) {
    LogDocument("delete", key, NULL);
}

static void Reverse(SObjectHandle document) {
    int32_t n = host->GetNumLines(document), i;
    SPluginString* lines;
    SBlockDocument block;
    SBlockReplaceLines replace;
    if (n <= 1)
        return;
    lines = (SPluginString*)malloc(sizeof(SPluginString) * (size_t)n);
    if (!lines)
        return;
    for (i = 0; i < n; i++)
        host->GetLine(document, n - 1 - i, &lines[i]);
    block.document = document;
    host->BeginModify(&block);
    replace.document = document;
    replace.first = 0;
    replace.count = n;
    replace.lines = lines;
    replace.n = n;
    host->ReplaceLines(&replace);
    host->EndModify(&block);
    for (i = 0; i < n; i++)
        host->FreeString(lines[i]);
    free(lines);
}

static int IsItem(const SPluginString* name, const wchar_t* text) {
    size_t length = wcslen(text);
    return name->length == length && memcmp(name->data, text, length * sizeof(wchar_t)) == 0;
}

__declspec(dllexport) void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event,
                                                         void* data) {
    int i;
    if (event == deBackgroundOperation) {
        /* On the worker: wait for Stop, at most a minute. */
        WaitForSingleObject(((SBackgroundOperationData*)data)->interruptEvent, 60000);
        return;
    }
    if (event != deMenuItemClick)
        return;
    for (i = 0; i < count; i++) {
        if (keys[i] != key)
            continue;
        if (IsItem((const SPluginString*)data, L"Reverse"))
            Reverse(documents[i]);
        else if (IsItem((const SPluginString*)data, L"Wait"))
            host->StartBackgroundOperation(documents[i], 0);
    }
}
