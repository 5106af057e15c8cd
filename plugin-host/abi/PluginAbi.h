/*
 * The binary contract between Quillbox and its plug-in libraries.
 *
 * One header for the host, the plug-in development kit, Linesift and every
 * test plug-in; it compiles as C (C11) and as C++. Only what crosses the
 * library boundary is here: the export signatures and their names, the host
 * function tables of interfaces 0.3, 0.2 and 0.0, and the records they pass.
 * Every size and offset is pinned by a static assertion, so a change that
 * would break a plug-in built earlier fails to compile instead.
 *
 * Conventions (32-bit x86 only):
 * - Exports of interfaces 0.2 and 0.3 are stdcall (the callee pops); the 0.0
 *   exports and every host function are cdecl (the caller pops).
 * - A record passed by value goes on the stack whole: an SObjectHandle or an
 *   SPluginString takes two argument words, first field at the lower address.
 * - A record of more than 8 bytes returned by value (only function 4 of 0.3,
 *   SFileSinkInfo) comes back through a hidden pointer that the caller passes
 *   first and removes itself. Declaring the function as returning the record
 *   by value makes both sides agree.
 * - bool arguments take a 32-bit slot and are read as one byte; bool results
 *   come back in AL. Both sides declare them bool (_Bool in C), never BOOL.
 * - Strings of 0.3 are counted UTF-16 (wchar_t is 2 bytes here) with no
 *   terminator; strings of 0.2 and 0.0 are NUL-terminated 8-bit text in code
 *   page 1252.
 */
#ifndef QUILLBOX_PLUGIN_ABI_H
#define QUILLBOX_PLUGIN_ABI_H

#include <stddef.h>
#include <stdint.h>
#include <wchar.h>
#ifndef __cplusplus
#include <stdbool.h>
#endif

#ifdef __cplusplus
#define QB_ABI_ASSERT(cond, text) static_assert(cond, text)
extern "C" {
#else
#define QB_ABI_ASSERT(cond, text) _Static_assert(cond, text)
#endif

#ifndef __cdecl
#define __cdecl __attribute__((__cdecl__))
#endif
#ifndef __stdcall
#define __stdcall __attribute__((__stdcall__))
#endif

QB_ABI_ASSERT(sizeof(void*) == 4, "plug-ins are 32-bit x86 libraries");
QB_ABI_ASSERT(sizeof(wchar_t) == 2, "UTF-16 units are 2 bytes");
QB_ABI_ASSERT(sizeof(bool) == 1, "bool is one byte");

/* ------------------------------------------------------------------------
 * Shared records
 * ------------------------------------------------------------------------ */

/* A position in the text: x the insert point in the line (code points), y the
 * line index. Laid out like the editor control's location. */
typedef struct SPluginLocation {
    int32_t x;
    int32_t y;
} SPluginLocation;

/* Document events, sent with PluginDocumentEvent (key, event, data). */
typedef enum EDocumentEvent {
    deMenuCommand = 0,         /* data: null */
    deMenuItemClick = 1,       /* 0.3: SPluginString*; 0.2: const char* */
    deGetSaveHandlers = 2,     /* uint32_t*: the plug-in writes its handler count */
    deSaveFinished = 3,        /* data: null */
    deSaveProcess = 4,         /* 0.3: SSaveProcessData*; 0.2: SSaveProcessData_0_2* */
    deCheckItemClick = 5,      /* SCheckItemData* (0.3) / SCheckItemData_0_2* (0.2) */
    deRadioItemClick = 6,      /* SRadioItemData* (0.3) / SRadioItemData_0_2* (0.2) */
    deBackgroundOperation = 7, /* 0.3 only, on a worker: SBackgroundOperationData* */
    deReload = 8               /* 0.3 only: null */
} EDocumentEvent;

/* ------------------------------------------------------------------------
 * Interface 0.3
 * ------------------------------------------------------------------------ */

/* A host object: the owning plug-in's identifier and the object's key in
 * that plug-in's object table. */
typedef struct SObjectHandle {
    uint32_t pluginId;
    uint32_t objectId;
} SObjectHandle;

#define QB_INVALID_OBJECT_ID 0xFFFFFFFFu

/* A counted UTF-16 string. length counts units; nothing past them is read or
 * written. An empty string may have a null pointer when passed in; strings
 * the host returns are never null and are given back with FreeString. */
typedef struct SPluginString {
    uint32_t length;
    const wchar_t* data;
} SPluginString;

/* Result of CreateTemporaryFileSink: the sink's handle and the file's path
 * (a host string, given back with FreeString). */
typedef struct SFileSinkInfo {
    SObjectHandle sink;
    SPluginString path;
} SFileSinkInfo;

/* Data of event 4. */
typedef struct SSaveProcessData {
    uint32_t index; /* handler index, below the count answered to event 2 */
    SObjectHandle source;
    SObjectHandle sink;
} SSaveProcessData;

/* Data of event 5. */
typedef struct SCheckItemData {
    SPluginString name;
    uint8_t checked; /* the new state: 1 checked, 0 unchecked */
    uint8_t reserved[3];
} SCheckItemData;

/* Data of event 6. */
typedef struct SRadioItemData {
    SPluginString clicked;  /* the item now checked */
    SPluginString previous; /* the item of the same group checked before */
} SRadioItemData;

/* Data of event 7. */
typedef struct SBackgroundOperationData {
    uint32_t value;       /* as given to StartBackgroundOperation */
    void* interruptEvent; /* HANDLE of a manual-reset event, set by Stop */
} SBackgroundOperationData;

/* Argument blocks: the functions that take one pointer (the only ones that
 * Invoke can run). Each block starts with the document's handle. */
typedef struct SBlockDocument {
    SObjectHandle document;
} SBlockDocument;
typedef struct SBlockLine {
    SObjectHandle document;
    int32_t line;
} SBlockLine;
typedef struct SBlockLineText {
    SObjectHandle document;
    int32_t line;
    SPluginString text;
} SBlockLineText;
typedef struct SBlockIndexText {
    SObjectHandle document;
    int32_t index;
    SPluginString text;
} SBlockIndexText;
typedef struct SBlockLocationText {
    SObjectHandle document;
    SPluginLocation location;
    SPluginString text;
} SBlockLocationText;
typedef struct SBlockRange {
    SObjectHandle document;
    int32_t start;
    int32_t end;
} SBlockRange;
typedef struct SBlockLocationRange {
    SObjectHandle document;
    SPluginLocation start;
    SPluginLocation end;
} SBlockLocationRange;
typedef struct SBlockLocationLength {
    SObjectHandle document;
    SPluginLocation location;
    int32_t length;
} SBlockLocationLength;
typedef struct SBlockIndexLength {
    SObjectHandle document;
    int32_t index;
    int32_t length;
} SBlockIndexLength;
typedef struct SBlockRangeText {
    SObjectHandle document;
    int32_t start;
    int32_t end;
    SPluginString text;
} SBlockRangeText;
typedef struct SBlockLocationRangeText {
    SObjectHandle document;
    SPluginLocation start;
    SPluginLocation end;
    SPluginString text;
} SBlockLocationRangeText;
typedef struct SBlockLocationLengthText {
    SObjectHandle document;
    SPluginLocation location;
    int32_t length;
    SPluginString text;
} SBlockLocationLengthText;
typedef struct SBlockIndexLengthText {
    SObjectHandle document;
    int32_t index;
    int32_t length;
    SPluginString text;
} SBlockIndexLengthText;
typedef struct SBlockInsertLines {
    SObjectHandle document;
    int32_t line;
    const SPluginString* lines;
    int32_t count;
} SBlockInsertLines;
typedef struct SBlockFirstCount {
    SObjectHandle document;
    int32_t first;
    int32_t count;
} SBlockFirstCount;
typedef struct SBlockReplaceLines {
    SObjectHandle document;
    int32_t first;
    int32_t count; /* document lines replaced */
    const SPluginString* lines;
    int32_t n; /* new lines */
} SBlockReplaceLines;

/* Indexes into CPluginFunctions_0_3. */
enum EPluginFunction_0_3 {
    pfPluginError = 0,
    pfReleaseObject = 1,
    pfFreeString = 2,
    pfInvoke = 3,
    pfCreateTemporaryFileSink = 4,
    pfGetPluginDirectory = 5,
    pfBeginModify = 6,
    pfEndModify = 7,
    pfWrite = 8,
    pfGetViewLine = 9,
    pfSetViewLine = 10,
    pfGetTextSource = 11,
    pfGetTextLength = 12,
    pfGetLine = 13,
    pfGetLineLength = 14,
    pfGetNumLines = 15,
    pfInsert = 16,
    pfInsertLoc = 17,
    pfRemove = 18,
    pfRemoveLoc = 19,
    pfRemoveLengthLoc = 20,
    pfRemoveLength = 21,
    pfReplace = 22,
    pfReplaceLoc = 23,
    pfReplaceLengthLoc = 24,
    pfReplaceLength = 25,
    pfBufferPos = 26,
    pfLineFromPos = 27,
    pfInsertLine = 28,
    pfInsertLines = 29,
    pfRemoveLine = 30,
    pfRemoveLines = 31,
    pfReplaceLine = 32,
    pfReplaceLines = 33,
    pfMessageBox = 34,
    pfIsMenuItemChecked = 35,
    pfSetMenuItemChecked = 36,
    pfGetSelectedRadioItem = 37,
    pfSetSelectedRadioItem = 38,
    pfStartBackgroundOperation = 39,
    pfSourceHasData = 40,
    pfSourceReadData = 41,
    pfSourceReadDataSize = 42,
    pfSinkWriteData = 43,
    pfFileSinkClose = 44,
    pfFileSinkWriteData = 45,
    pfFunctionCount_0_3 = 46
};

/* True for the functions that Invoke may run: one block pointer in, no
 * result needed (0 takes a pointer to the message SPluginString). */
static inline bool QbInvokeAllowed_0_3(uint32_t index) {
    return index == 0 || index == 6 || index == 7 || index == 9 || index == 10 ||
           (index >= 16 && index <= 25) || (index >= 28 && index <= 33);
}

/* The 46 host functions of interface 0.3, all cdecl. h = SObjectHandle by
 * value; functions 4 and 5 use only the plug-in identifier of h. */
typedef struct CPluginFunctions_0_3 {
    void(__cdecl* PluginError)(const SPluginString* message); /* never returns */
    void(__cdecl* ReleaseObject)(SObjectHandle object);
    void(__cdecl* FreeString)(SPluginString text);
    void(__cdecl* Invoke)(uint32_t index, void* block);
    SFileSinkInfo(__cdecl* CreateTemporaryFileSink)(SObjectHandle plugin, SPluginString extension);
    void(__cdecl* GetPluginDirectory)(SObjectHandle plugin, SPluginString* directory);
    void(__cdecl* BeginModify)(const SBlockDocument* block);
    void(__cdecl* EndModify)(const SBlockDocument* block);
    void(__cdecl* Write)(SObjectHandle document, SPluginString text, bool select);
    int32_t(__cdecl* GetViewLine)(const SBlockDocument* block);
    void(__cdecl* SetViewLine)(const SBlockLine* block);
    void(__cdecl* GetTextSource)(SObjectHandle document, SObjectHandle* source);
    int32_t(__cdecl* GetTextLength)(SObjectHandle document);
    void(__cdecl* GetLine)(SObjectHandle document, int32_t line, SPluginString* text);
    int32_t(__cdecl* GetLineLength)(SObjectHandle document, int32_t line);
    int32_t(__cdecl* GetNumLines)(SObjectHandle document);
    void(__cdecl* Insert)(const SBlockIndexText* block);
    void(__cdecl* InsertLoc)(const SBlockLocationText* block);
    void(__cdecl* Remove)(const SBlockRange* block);
    void(__cdecl* RemoveLoc)(const SBlockLocationRange* block);
    void(__cdecl* RemoveLengthLoc)(const SBlockLocationLength* block);
    void(__cdecl* RemoveLength)(const SBlockIndexLength* block);
    void(__cdecl* Replace)(const SBlockRangeText* block);
    void(__cdecl* ReplaceLoc)(const SBlockLocationRangeText* block);
    void(__cdecl* ReplaceLengthLoc)(const SBlockLocationLengthText* block);
    void(__cdecl* ReplaceLength)(const SBlockIndexLengthText* block);
    int32_t(__cdecl* BufferPos)(SObjectHandle document, int32_t line, int32_t column);
    int32_t(__cdecl* LineFromPos)(SObjectHandle document, int32_t index);
    void(__cdecl* InsertLine)(const SBlockLineText* block);
    void(__cdecl* InsertLines)(const SBlockInsertLines* block);
    void(__cdecl* RemoveLine)(const SBlockLine* block);
    void(__cdecl* RemoveLines)(const SBlockFirstCount* block);
    void(__cdecl* ReplaceLine)(const SBlockLineText* block);
    void(__cdecl* ReplaceLines)(const SBlockReplaceLines* block);
    int32_t(__cdecl* MessageBox)(SObjectHandle document, SPluginString text, uint32_t flags);
    bool(__cdecl* IsMenuItemChecked)(SObjectHandle document, SPluginString item);
    void(__cdecl* SetMenuItemChecked)(SObjectHandle document, SPluginString item, bool checked);
    void(__cdecl* GetSelectedRadioItem)(SObjectHandle document, SPluginString item,
                                        SPluginString* selected);
    void(__cdecl* SetSelectedRadioItem)(SObjectHandle document, SPluginString item);
    void(__cdecl* StartBackgroundOperation)(SObjectHandle document, uint32_t value);
    bool(__cdecl* SourceHasData)(SObjectHandle source);
    bool(__cdecl* SourceReadData)(SObjectHandle source, const void** data, uint32_t* bytes);
    bool(__cdecl* SourceReadDataSize)(SObjectHandle source, uint32_t bytes, const void** data);
    bool(__cdecl* SinkWriteData)(SObjectHandle sink, const void* data, uint32_t bytes);
    void(__cdecl* FileSinkClose)(SObjectHandle fileSink);
    bool(__cdecl* FileSinkWriteData)(SObjectHandle fileSink, const void* data, uint32_t bytes);
} CPluginFunctions_0_3;

/* The six exports of a 0.3 plug-in, stdcall. */
typedef void(__stdcall* PFN_PluginInitialise_0_3)(const CPluginFunctions_0_3* functions,
                                                  SObjectHandle plugin);
typedef void(__stdcall* PFN_PluginClose)(void);
typedef void(__stdcall* PFN_PluginEvent)(uint32_t event);
typedef void(__stdcall* PFN_PluginDocumentCreate_0_3)(uint32_t key, SObjectHandle document);
typedef void(__stdcall* PFN_PluginDocumentDelete)(uint32_t key);
typedef void(__stdcall* PFN_PluginDocumentEvent)(uint32_t key, uint32_t event, void* data);

/* ------------------------------------------------------------------------
 * Interface 0.2
 * ------------------------------------------------------------------------ */

/* A host object handed to a 0.2 plug-in: the plug-in calls entry i of the
 * sub-table as f(object, arguments...). */
typedef struct CQBObject_0_2 {
    const void* functions; /* the sub-table this object belongs to */
    uint32_t pluginId;
    uint32_t documentKey;
} CQBObject_0_2;

typedef struct SCheckItemData_0_2 {
    const char* name;
    uint8_t checked;
    uint8_t reserved[3];
} SCheckItemData_0_2;

typedef struct SRadioItemData_0_2 {
    const char* clicked;
    const char* previous;
} SRadioItemData_0_2;

/* Data of event 4 in 0.2: the save's input and output stream objects. */
typedef struct SSaveProcessData_0_2 {
    CQBObject_0_2* input;
    CQBObject_0_2* output;
} SSaveProcessData_0_2;

/* The 37 host functions of 0.2, contiguous, in six sub-tables. The names
 * differ from the host's implementation classes on purpose. */
typedef struct SPluginTable_0_2_Plugin {          /* entry 0 */
    void(__cdecl* PluginError)(const char* text); /* never returns */
} SPluginTable_0_2_Plugin;

typedef struct SPluginTable_0_2_Edit { /* entries 1-3 */
    void(__cdecl* BeginModify)(CQBObject_0_2* edit);
    void(__cdecl* EndModify)(CQBObject_0_2* edit);
    void(__cdecl* Write)(CQBObject_0_2* edit, const char* text, bool select);
} SPluginTable_0_2_Edit;

typedef struct SPluginTable_0_2_Document { /* entries 4-27 */
    const char*(__cdecl* Text)(CQBObject_0_2* doc);
    int32_t(__cdecl* GetTextLength)(CQBObject_0_2* doc);
    char*(__cdecl* GetLine)(CQBObject_0_2* doc, int32_t line);
    void(__cdecl* FreeLine)(CQBObject_0_2* doc, char* line);
    int32_t(__cdecl* GetLineLength)(CQBObject_0_2* doc, int32_t line);
    int32_t(__cdecl* GetNumLines)(CQBObject_0_2* doc);
    void(__cdecl* Insert)(CQBObject_0_2* doc, int32_t index, const char* text);
    void(__cdecl* InsertLoc)(CQBObject_0_2* doc, const SPluginLocation* at, const char* text);
    void(__cdecl* Remove)(CQBObject_0_2* doc, int32_t start, int32_t end);
    void(__cdecl* RemoveLoc)(CQBObject_0_2* doc, const SPluginLocation* start,
                             const SPluginLocation* end);
    void(__cdecl* RemoveLengthLoc)(CQBObject_0_2* doc, const SPluginLocation* at, int32_t length);
    void(__cdecl* RemoveLength)(CQBObject_0_2* doc, int32_t index, int32_t length);
    void(__cdecl* Replace)(CQBObject_0_2* doc, int32_t start, int32_t end, const char* text);
    void(__cdecl* ReplaceLoc)(CQBObject_0_2* doc, const SPluginLocation* start,
                              const SPluginLocation* end, const char* text);
    void(__cdecl* ReplaceLengthLoc)(CQBObject_0_2* doc, const SPluginLocation* at, int32_t length,
                                    const char* text);
    void(__cdecl* ReplaceLength)(CQBObject_0_2* doc, int32_t index, int32_t length,
                                 const char* text);
    int32_t(__cdecl* BufferPos)(CQBObject_0_2* doc, int32_t line, int32_t column);
    int32_t(__cdecl* LineFromPos)(CQBObject_0_2* doc, int32_t index);
    void(__cdecl* InsertLine)(CQBObject_0_2* doc, int32_t line, const char* text);
    void(__cdecl* InsertLines)(CQBObject_0_2* doc, int32_t line, const char* const* texts,
                               int32_t n);
    void(__cdecl* RemoveLine)(CQBObject_0_2* doc, int32_t line);
    void(__cdecl* RemoveLines)(CQBObject_0_2* doc, int32_t first, int32_t count);
    void(__cdecl* ReplaceLine)(CQBObject_0_2* doc, int32_t line, const char* text);
    void(__cdecl* ReplaceLines)(CQBObject_0_2* doc, int32_t first, int32_t count,
                                const char* const* texts, int32_t n);
} SPluginTable_0_2_Document;

typedef struct SPluginTable_0_2_UI { /* entries 28-33 */
    int32_t(__cdecl* MessageBox)(CQBObject_0_2* ui, const char* text, uint32_t flags);
    bool(__cdecl* IsMenuItemChecked)(CQBObject_0_2* ui, const char* item);
    void(__cdecl* SetMenuItemChecked)(CQBObject_0_2* ui, const char* item, bool checked);
    char*(__cdecl* GetSelectedRadioItem)(CQBObject_0_2* ui, const char* item);
    void(__cdecl* FreeString)(CQBObject_0_2* ui, char* text);
    void(__cdecl* SetSelectedRadioItem)(CQBObject_0_2* ui, const char* item);
} SPluginTable_0_2_UI;

typedef struct SPluginTable_0_2_InStream { /* entry 34 */
    /* false: one character stored; true: no data now */
    bool(__cdecl* ReadChar)(CQBObject_0_2* input, char* c);
} SPluginTable_0_2_InStream;

typedef struct SPluginTable_0_2_OutStream { /* entries 35-36 */
    void(__cdecl* WriteChar)(CQBObject_0_2* output, char c);
    bool(__cdecl* WriteData)(CQBObject_0_2* output, const char* data, int32_t length);
} SPluginTable_0_2_OutStream;

typedef struct SPluginTable_0_2 {
    SPluginTable_0_2_Plugin plugin;
    SPluginTable_0_2_Edit edit;
    SPluginTable_0_2_Document document;
    SPluginTable_0_2_UI ui;
    SPluginTable_0_2_InStream input;
    SPluginTable_0_2_OutStream output;
} SPluginTable_0_2;

#define QB_FUNCTION_COUNT_0_2 37

/* The six exports of a 0.2 plug-in, stdcall. PluginInitialise receives the
 * address of entry 0. */
typedef void(__stdcall* PFN_PluginInitialise_0_2)(const SPluginTable_0_2* functions);
typedef void(__stdcall* PFN_PluginDocumentCreate_0_2)(uint32_t key, CQBObject_0_2* edit,
                                                      CQBObject_0_2* document, CQBObject_0_2* ui);

/* ------------------------------------------------------------------------
 * Interface 0.0
 * ------------------------------------------------------------------------ */

/* The 14 host functions handed to Activate, cdecl, in slot order. The record
 * is a fresh copy for one Activate call; the plug-in must not keep it. */
typedef struct CInkEdit_0_0 {
    const char*(__cdecl* Text)(void); /* every line followed by LF, no NUL */
    int32_t(__cdecl* TextLength)(void);
    char*(__cdecl* Line)(int32_t line); /* held by the host until FreeLine */
    void(__cdecl* FreeLine)(void);
    int32_t(__cdecl* LineLength)(int32_t line);
    int32_t(__cdecl* NumLines)(void);
    void(__cdecl* Insert)(const char* text, int32_t index); /* text first */
    void(__cdecl* Remove)(int32_t start, int32_t end);
    void(__cdecl* RemoveLength)(int32_t index, int32_t length);
    void(__cdecl* BeginModify)(void);
    void(__cdecl* EndModify)(void);
    void(__cdecl* Write)(const char* text, bool select);
    int32_t(__cdecl* BufferPos)(int32_t line, int32_t column);
    int32_t(__cdecl* LineFromPos)(int32_t index);
} CInkEdit_0_0;

/* The two exports of a 0.0 plug-in, cdecl, bound by plain name only. */
typedef const char*(__cdecl* PFN_ItemName)(void);
typedef void(__cdecl* PFN_Activate)(CInkEdit_0_0* edit);

/* ------------------------------------------------------------------------
 * Export names: the host looks up the plain name first, then the decorated
 * one. A plug-in linked with --kill-at (or a .def file) exports plain names.
 * ------------------------------------------------------------------------ */

#define QB_EXPORT_PLUGIN_INITIALISE "PluginInitialise"
#define QB_EXPORT_PLUGIN_CLOSE "PluginClose"
#define QB_EXPORT_PLUGIN_EVENT "PluginEvent"
#define QB_EXPORT_PLUGIN_DOCUMENT_CREATE "PluginDocumentCreate"
#define QB_EXPORT_PLUGIN_DOCUMENT_DELETE "PluginDocumentDelete"
#define QB_EXPORT_PLUGIN_DOCUMENT_EVENT "PluginDocumentEvent"

#define QB_DECORATED_PLUGIN_INITIALISE_0_2 "_PluginInitialise@4"
#define QB_DECORATED_PLUGIN_INITIALISE_0_3 "_PluginInitialise@12"
#define QB_DECORATED_PLUGIN_CLOSE "_PluginClose@0"
#define QB_DECORATED_PLUGIN_EVENT "_PluginEvent@4"
#define QB_DECORATED_PLUGIN_DOCUMENT_CREATE_0_2 "_PluginDocumentCreate@16"
#define QB_DECORATED_PLUGIN_DOCUMENT_CREATE_0_3 "_PluginDocumentCreate@12"
#define QB_DECORATED_PLUGIN_DOCUMENT_DELETE "_PluginDocumentDelete@4"
#define QB_DECORATED_PLUGIN_DOCUMENT_EVENT "_PluginDocumentEvent@12"

#define QB_EXPORT_ITEM_NAME "ItemName"
#define QB_EXPORT_ACTIVATE "Activate"

/* ------------------------------------------------------------------------
 * Sizes and offsets
 * ------------------------------------------------------------------------ */

#define QB_ABI_OFFSET(type, field, at)                                                             \
    QB_ABI_ASSERT(offsetof(type, field) == (at), #type "." #field " at " #at)
#define QB_ABI_SIZE(type, size) QB_ABI_ASSERT(sizeof(type) == (size), "sizeof " #type)

QB_ABI_SIZE(SPluginLocation, 8);
QB_ABI_SIZE(EDocumentEvent, 4);
QB_ABI_SIZE(SObjectHandle, 8);
QB_ABI_OFFSET(SObjectHandle, objectId, 4);
QB_ABI_SIZE(SPluginString, 8);
QB_ABI_OFFSET(SPluginString, data, 4);
QB_ABI_SIZE(SFileSinkInfo, 16);
QB_ABI_OFFSET(SFileSinkInfo, path, 8);
QB_ABI_SIZE(SSaveProcessData, 20);
QB_ABI_OFFSET(SSaveProcessData, source, 4);
QB_ABI_OFFSET(SSaveProcessData, sink, 12);
QB_ABI_SIZE(SCheckItemData, 12);
QB_ABI_OFFSET(SCheckItemData, checked, 8);
QB_ABI_SIZE(SRadioItemData, 16);
QB_ABI_OFFSET(SRadioItemData, previous, 8);
QB_ABI_SIZE(SBackgroundOperationData, 8);
QB_ABI_OFFSET(SBackgroundOperationData, interruptEvent, 4);

QB_ABI_SIZE(SBlockDocument, 8);
QB_ABI_SIZE(SBlockLine, 12);
QB_ABI_OFFSET(SBlockLine, line, 8);
QB_ABI_SIZE(SBlockLineText, 20);
QB_ABI_OFFSET(SBlockLineText, text, 12);
QB_ABI_SIZE(SBlockIndexText, 20);
QB_ABI_OFFSET(SBlockIndexText, text, 12);
QB_ABI_SIZE(SBlockLocationText, 24);
QB_ABI_OFFSET(SBlockLocationText, text, 16);
QB_ABI_SIZE(SBlockRange, 16);
QB_ABI_OFFSET(SBlockRange, end, 12);
QB_ABI_SIZE(SBlockLocationRange, 24);
QB_ABI_OFFSET(SBlockLocationRange, end, 16);
QB_ABI_SIZE(SBlockLocationLength, 20);
QB_ABI_OFFSET(SBlockLocationLength, length, 16);
QB_ABI_SIZE(SBlockIndexLength, 16);
QB_ABI_OFFSET(SBlockIndexLength, length, 12);
QB_ABI_SIZE(SBlockRangeText, 24);
QB_ABI_OFFSET(SBlockRangeText, text, 16);
QB_ABI_SIZE(SBlockLocationRangeText, 32);
QB_ABI_OFFSET(SBlockLocationRangeText, text, 24);
QB_ABI_SIZE(SBlockLocationLengthText, 28);
QB_ABI_OFFSET(SBlockLocationLengthText, text, 20);
QB_ABI_SIZE(SBlockIndexLengthText, 24);
QB_ABI_OFFSET(SBlockIndexLengthText, text, 16);
QB_ABI_SIZE(SBlockInsertLines, 20);
QB_ABI_OFFSET(SBlockInsertLines, lines, 12);
QB_ABI_OFFSET(SBlockInsertLines, count, 16);
QB_ABI_SIZE(SBlockFirstCount, 16);
QB_ABI_OFFSET(SBlockFirstCount, count, 12);
QB_ABI_SIZE(SBlockReplaceLines, 24);
QB_ABI_OFFSET(SBlockReplaceLines, count, 12);
QB_ABI_OFFSET(SBlockReplaceLines, lines, 16);
QB_ABI_OFFSET(SBlockReplaceLines, n, 20);

QB_ABI_SIZE(CPluginFunctions_0_3, 46 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, PluginError, 0 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, ReleaseObject, 1 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, FreeString, 2 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, Invoke, 3 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, CreateTemporaryFileSink, 4 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetPluginDirectory, 5 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, BeginModify, 6 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, EndModify, 7 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, Write, 8 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetViewLine, 9 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, SetViewLine, 10 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetTextSource, 11 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetTextLength, 12 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetLine, 13 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetLineLength, 14 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetNumLines, 15 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, Insert, 16 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, InsertLoc, 17 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, Remove, 18 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, RemoveLoc, 19 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, RemoveLengthLoc, 20 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, RemoveLength, 21 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, Replace, 22 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, ReplaceLoc, 23 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, ReplaceLengthLoc, 24 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, ReplaceLength, 25 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, BufferPos, 26 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, LineFromPos, 27 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, InsertLine, 28 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, InsertLines, 29 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, RemoveLine, 30 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, RemoveLines, 31 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, ReplaceLine, 32 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, ReplaceLines, 33 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, MessageBox, 34 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, IsMenuItemChecked, 35 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, SetMenuItemChecked, 36 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, GetSelectedRadioItem, 37 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, SetSelectedRadioItem, 38 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, StartBackgroundOperation, 39 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, SourceHasData, 40 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, SourceReadData, 41 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, SourceReadDataSize, 42 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, SinkWriteData, 43 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, FileSinkClose, 44 * 4);
QB_ABI_OFFSET(CPluginFunctions_0_3, FileSinkWriteData, 45 * 4);

QB_ABI_SIZE(CQBObject_0_2, 12);
QB_ABI_OFFSET(CQBObject_0_2, pluginId, 4);
QB_ABI_OFFSET(CQBObject_0_2, documentKey, 8);
QB_ABI_SIZE(SCheckItemData_0_2, 8);
QB_ABI_OFFSET(SCheckItemData_0_2, checked, 4);
QB_ABI_SIZE(SRadioItemData_0_2, 8);
QB_ABI_SIZE(SSaveProcessData_0_2, 8);
QB_ABI_SIZE(SPluginTable_0_2, QB_FUNCTION_COUNT_0_2 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, edit, 1 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, document, 4 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, ui, 28 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, input, 34 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, output, 35 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, edit.Write, 3 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, document.GetLine, 6 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, document.RemoveLength, 15 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, document.InsertLine, 22 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, document.ReplaceLines, 27 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, ui.FreeString, 32 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, ui.SetSelectedRadioItem, 33 * 4);
QB_ABI_OFFSET(SPluginTable_0_2, output.WriteData, 36 * 4);

QB_ABI_SIZE(CInkEdit_0_0, 56);
QB_ABI_OFFSET(CInkEdit_0_0, Text, 0 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, TextLength, 1 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, Line, 2 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, FreeLine, 3 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, LineLength, 4 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, NumLines, 5 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, Insert, 6 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, Remove, 7 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, RemoveLength, 8 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, BeginModify, 9 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, EndModify, 10 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, Write, 11 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, BufferPos, 12 * 4);
QB_ABI_OFFSET(CInkEdit_0_0, LineFromPos, 13 * 4);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* QUILLBOX_PLUGIN_ABI_H */
