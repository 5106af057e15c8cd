/* A plug-in of interface 0.3 for the whole-program tests, written against
 * the binary contract alone: its command reverses the order of the
 * document's lines in one modify block. */
#include "plugin-host/abi/PluginAbi.h"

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

__declspec(dllexport) void __stdcall PluginDocumentCreate(uint32_t key, SObjectHandle document) {
    if (count < 256) {
        keys[count] = key;
        documents[count] = document;
        count++;
    }
}

__declspec(dllexport) void __stdcall PluginDocumentDelete(uint32_t key) { (void)key; }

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

__declspec(dllexport) void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event,
                                                         void* data) {
    int i;
    (void)data;
    if (event != deMenuItemClick)
        return;
    for (i = 0; i < count; i++)
        if (keys[i] == key)
            Reverse(documents[i]);
}
