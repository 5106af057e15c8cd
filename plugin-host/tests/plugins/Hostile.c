/*
 * A hostile test plug-in. It behaves (its menu command does nothing, its one
 * save handler passes the text through) until the environment variable
 * QB_HOSTILE names one of its places, "<place>[:<kind>]"; there it faults.
 *
 * Places, interface 0.0 (built with HOSTILE_00): dllmain itemname activate.
 * Places, interface 0.3: dllmain initialise create menu process finished
 * worker (the menu command starts a background operation, which faults on
 * its own thread) hostcall (the menu command hands the host a bad pointer
 * to write to, so the fault is in the host's code) delete close, and code
 * the menu command leaves running:
 *   dialog       a modal dialog box (DialogBoxIndirectParamW, owned by the
 *                active window) whose dialog procedure faults at its first
 *                message;
 *   dialoglater  the same dialog, faulting at its timer 300 ms later, with
 *                the mouse captured for its owner;
 *   boxwindow    a hidden window whose procedure faults at its timer, made
 *                before the command shows the host's message box (the fault
 *                comes inside the box's loop);
 *   popup        the same window, made before the command tracks a popup
 *                menu of its own (the fault comes inside the menu's loop);
 *   modeless     a modeless window "Hostile window" (class QbHostileWindow)
 *                whose procedure faults at its timer 300 ms later, and at
 *                a key or WM_APP + 1 that reaches it ("modeless:sent": no
 *                timer, only then);
 *   thread       a thread of its own that faults 200 ms later;
 *   runtimethread  a thread started through the C runtime (_beginthreadex:
 *                the start routine is the runtime's) that faults 200 ms
 *                later inside a runtime function (strlen of a bad pointer);
 *   windowthread the hidden window of boxwindow, without its timer, and the
 *                thread of thread;
 *   threadwindow a thread of its own that makes a window of its own (class
 *                QbHostileWindow) and faults 200 ms later;
 *   modelessdialog  the modeless window, which at its timer shows the modal
 *                dialog (owned by the window's owner), whose dialog
 *                procedure faults at its own timer (inside the dialog's
 *                loop, outside any call);
 *   subclass     the window with the focus (the editor) is subclassed by a
 *                procedure that faults at WM_GETDLGCODE;
 *   subclassframe  the top-level window of the focus (the document window)
 *                is subclassed by a procedure that faults at WM_SETTEXT;
 *   stdthread    a thread started through std::thread (HostileThread.cpp)
 *                that faults 200 ms later inside a runtime function (strlen
 *                of a bad pointer);
 *   dialogkeys   a modal dialog "Hostile keys" (owned by the active window)
 *                with two fields of the plug-in's own class (ids 101 and
 *                102, the first with the focus), a button "&Apply" (103),
 *                OK (the default) and Cancel. It reports "DialogShown" once
 *                up, each command ("DialogCommand:<id>"; 1, 2 and 999 end
 *                it) and a field's focus and keys ("FieldFocus:<id>",
 *                "FieldKey:<key>"), and faults nowhere;
 *   unsubclass   the subclass of subclass is taken off carelessly: the
 *                procedure it replaced is put back, whatever lies on the
 *                window now;
 *   resubclass   the same, and the window with the focus is subclassed
 *                again at once (faulting at WM_GETDLGCODE);
 *   subclassover a second procedure of the plug-in's is put over the window
 *                with the focus (over its first one, or whatever lies
 *                there), faulting at WM_GETDLGCODE and reporting WM_APP + 2
 *                as "OverMessage";
 *   keepontop    the window with the focus is subclassed whenever its
 *                procedure is not the plug-in's own (a second command puts
 *                it on top again, over whatever lies there); no fault.
 * The procedures of these windows and dialogs report WM_APP + 2 and their
 * destruction to the hook ("WindowMessage", "WindowDestroyed",
 * "DialogDestroyed").
 * A kind after one of these places is its fault kind, as below.
 * Kinds: null (the default: a write to address 0), divide (integer divide
 * by zero), illegal (an undefined instruction), stack (unbounded recursion),
 * unbalanced (PluginInitialise returns without removing its arguments, as
 * a cdecl function called as stdcall does), cxx (a C++ exception of another
 * compiler's runtime that nothing catches), raise (an exception code of the
 * plug-in's own that nothing handles), fpu (no fault: the floating-point
 * control state is changed to single precision and truncation, and the
 * plug-in carries on), declined (a write to address 0 under a structured
 * handler of the plug-in's own that declines it), stackdeclined (unbounded
 * recursion under such a handler).
 *
 * The variable is read at every place, so one loaded copy serves a test
 * that changes it. Every export reports its call to the test program's hook
 * (plugins/TestHook.h) as plug-in "hostile" when the program has one.
 */
#include "TestHook.h"

#include <windows.h>

#include <process.h>
#include <stdint.h>
#include <string.h>

static HINSTANCE library;

static int Selected(const char* place, char* kind, size_t size) {
    char value[64];
    DWORD n = GetEnvironmentVariableA("QB_HOSTILE", value, sizeof value);
    size_t length = strlen(place);
    if (n == 0 || n >= sizeof value)
        return 0;
    if (strncmp(value, place, length) != 0 || (value[length] != 0 && value[length] != ':'))
        return 0;
    kind[0] = 0;
    if (value[length] == ':')
        lstrcpynA(kind, value + length + 1, (int)size);
    return 1;
}

/* Deeper than any stack: a kilobyte a level, a billion levels. */
__attribute__((noinline, optimize("no-optimize-sibling-calls"))) static int
Recurse(volatile char* previous, unsigned depth) {
    volatile char frame[1024];
    frame[0] = previous ? previous[0] : 1;
    if (depth > 1000000000u)
        return frame[0];
    return Recurse(frame, depth + 1) + frame[1];
}

static void Report(const char* name, uint32_t event) {
    PFN_QbTestHook hook =
        (PFN_QbTestHook)(void*)GetProcAddress(GetModuleHandleW(NULL), QB_TEST_HOOK);
    SQbTestCall call;
    if (!hook)
        return;
    memset(&call, 0, sizeof call);
    call.plugin = "hostile";
    call.name = name;
    call.event = event;
    hook(&call);
}

static EXCEPTION_DISPOSITION __cdecl Decline(EXCEPTION_RECORD* record, void* frame,
                                             CONTEXT* context, void* dispatch) {
    (void)record;
    (void)frame;
    (void)context;
    (void)dispatch;
    return ExceptionContinueSearch;
}

static void NullWrite(void) {
    *(volatile int*)0 = 1;
}

static void Overflow(void) {
    Recurse(NULL, 0);
}

/* A fault under a handler of its own in the thread's chain of structured
 * handlers, which declines it. */
__attribute__((noinline)) static void FaultUnderOwnHandler(void (*fault)(void)) {
    EXCEPTION_REGISTRATION_RECORD record;
    __asm__ volatile("movl %%fs:0, %0" : "=r"(record.Next));
    record.Handler = (PEXCEPTION_ROUTINE)(void*)Decline;
    __asm__ volatile("movl %0, %%fs:0" : : "r"(&record) : "memory");
    fault();
    __asm__ volatile("movl %0, %%fs:0" : : "r"(record.Next) : "memory");
}

/* Faults here when QB_HOSTILE names the place (and the kind is not
 * "unbalanced", which PluginInitialise handles itself). */
static void Fault(const char* place) {
    char kind[32];
    if (!Selected(place, kind, sizeof kind))
        return;
    if (strcmp(kind, "divide") == 0)
        __asm__ volatile("xorl %%ecx, %%ecx\n\tidivl %%ecx" : : : "eax", "ecx", "edx");
    else if (strcmp(kind, "illegal") == 0)
        __asm__ volatile("ud2");
    else if (strcmp(kind, "stack") == 0)
        Recurse(NULL, 0);
    else if (strcmp(kind, "cxx") == 0)
        RaiseException(0xE06D7363, EXCEPTION_NONCONTINUABLE, 0, NULL);
    else if (strcmp(kind, "raise") == 0)
        RaiseException(0xE0001234, 0, 0, NULL);
    else if (strcmp(kind, "fpu") == 0) {
        unsigned short single = 0x007F;
        unsigned int truncating = 0xFF80;
        __asm__ volatile("fldcw %0\n\tldmxcsr %1" : : "m"(single), "m"(truncating));
    } else if (strcmp(kind, "declined") == 0)
        FaultUnderOwnHandler(NullWrite);
    else if (strcmp(kind, "stackdeclined") == 0)
        FaultUnderOwnHandler(Overflow);
    else if (strcmp(kind, "unbalanced") != 0)
        *(volatile int*)0 = 1;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
    (void)reserved;
    library = instance;
    if (reason == DLL_PROCESS_ATTACH)
        Fault("dllmain");
    return TRUE;
}

#ifdef HOSTILE_00

__declspec(dllexport) const char* ItemName(void) {
    Report("ItemName", 0);
    Fault("itemname");
    return "Hostile Zero";
}

__declspec(dllexport) void Activate(CInkEdit_0_0* edit) {
    (void)edit;
    Report("Activate", 0);
    Fault("activate");
}

#else

static const CPluginFunctions_0_3* host;
static SObjectHandle documents[64];
static uint32_t keys[64];
static int count;
/* Read by the PluginInitialise stub below. */
__attribute__((used)) int hostileUnbalanced;

__attribute__((used)) void __stdcall HostileInitialise(const CPluginFunctions_0_3* functions,
                                                       SObjectHandle plugin) {
    char kind[32];
    (void)plugin;
    host = functions;
    count = 0;
    Report("PluginInitialise", 0);
    hostileUnbalanced =
        Selected("initialise", kind, sizeof kind) && strcmp(kind, "unbalanced") == 0;
    Fault("initialise");
}

/* PluginInitialise(functions, plugin): 12 bytes of arguments, which a
 * stdcall function removes. The stub hands them on to HostileInitialise and
 * then returns with "ret $12", or, when told to be unbalanced, with a plain
 * "ret" that leaves them on the caller's stack. */
__declspec(dllexport)
    __attribute__((naked)) void __stdcall PluginInitialise(__attribute__((unused))
                                                           const CPluginFunctions_0_3* functions,
                                                           __attribute__((unused))
                                                           SObjectHandle plugin) {
    __asm__ volatile("pushl 12(%esp)\n\t"
                     "pushl 12(%esp)\n\t"
                     "pushl 12(%esp)\n\t"
                     "call _HostileInitialise@12\n\t"
                     "cmpl $0, _hostileUnbalanced\n\t"
                     "jne 1f\n\t"
                     "ret $12\n"
                     "1:\n\t"
                     "ret\n\t");
}

__declspec(dllexport) void __stdcall PluginClose(void) {
    Report("PluginClose", 0);
    Fault("close");
}

__declspec(dllexport) void __stdcall PluginEvent(uint32_t event) {
    (void)event;
}

__declspec(dllexport) void __stdcall PluginDocumentCreate(uint32_t key, SObjectHandle document) {
    if (count < 64) {
        keys[count] = key;
        documents[count] = document;
        count++;
    }
    Report("PluginDocumentCreate", 0);
    Fault("create");
}

__declspec(dllexport) void __stdcall PluginDocumentDelete(uint32_t key) {
    (void)key;
    Report("PluginDocumentDelete", 0);
    Fault("delete");
}

/* The procedures the menu command leaves behind. */
static INT_PTR CALLBACK HostileDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    char kind[32];
    (void)wParam;
    (void)lParam;
    Fault("dialog");
    if (message == WM_INITDIALOG) {
        SetTimer(dialog, 1, 300, NULL);
        return TRUE;
    }
    if (message == WM_TIMER && Selected("dialoglater", kind, sizeof kind)) {
        SetCapture(GetWindow(dialog, GW_OWNER));
        Fault("dialoglater");
    }
    if (message == WM_TIMER)
        Fault("modelessdialog");
    if (message == WM_DESTROY)
        Report("DialogDestroyed", 0);
    return FALSE;
}

static void ShowHostileDialog(HWND owner);

static LRESULT CALLBACK HostileWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    char kind[32];
    if (message == WM_TIMER || message == WM_APP + 1 || message == WM_KEYDOWN) {
        Fault("boxwindow");
        Fault("popup");
        Fault("modeless");
    }
    if (message == WM_TIMER && Selected("modelessdialog", kind, sizeof kind)) {
        KillTimer(window, 1);
        ShowHostileDialog(GetWindow(window, GW_OWNER));
    }
    if (message == WM_APP + 2)
        Report("WindowMessage", 0);
    if (message == WM_DESTROY)
        Report("WindowDestroyed", 0);
    return DefWindowProcW(window, message, wParam, lParam);
}

/* A modal dialog of the plug-in's own, made from a template in memory. */
static void ShowDialog(HWND owner, const WCHAR* title, short cx, short cy, DLGPROC procedure) {
    struct {
        DLGTEMPLATE head;
        WORD menu, windowClass;
        WCHAR title[32];
    } dialog;
    memset(&dialog, 0, sizeof dialog);
    dialog.head.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE | DS_MODALFRAME;
    dialog.head.cx = cx;
    dialog.head.cy = cy;
    lstrcpynW(dialog.title, title, 32);
    DialogBoxIndirectParamW(library, &dialog.head, owner, procedure, 0);
}

static void ShowHostileDialog(HWND owner) {
    ShowDialog(owner, L"Hostile dialog", 160, 60, HostileDialog);
}

static HWND MakeHostileWindow(DWORD style, UINT timer) {
    static ATOM atom;
    HWND window;
    if (!atom) {
        WNDCLASSW windowClass;
        memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = HostileWindow;
        windowClass.hInstance = library;
        windowClass.lpszClassName = L"QbHostileWindow";
        atom = RegisterClassW(&windowClass);
    }
    window = CreateWindowExW(WS_EX_TOOLWINDOW, L"QbHostileWindow", L"Hostile window", style, 40, 40,
                             240, 120, GetActiveWindow(), NULL, library, NULL);
    if (window && timer)
        SetTimer(window, 1, timer, NULL);
    return window;
}

static WNDPROC subclassed;
static HWND subclassedWindow;
static UINT subclassFault;

static LRESULT CALLBACK HostileSubclass(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == subclassFault) {
        Fault("subclass");
        Fault("subclassframe");
        Fault("resubclass");
    }
    if (message == WM_APP + 2)
        Report("WindowMessage", 0);
    return CallWindowProcW(subclassed, window, message, wParam, lParam);
}

/* Subclasses a window of the host's, as a plug-in adding key handling does. */
static void Subclass(HWND window, UINT faultAt) {
    if (!window || subclassed)
        return;
    subclassFault = faultAt;
    subclassedWindow = window;
    subclassed = (WNDPROC)SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)(void*)HostileSubclass);
}

/* Takes the subclass off carelessly: puts back the procedure it replaced,
 * whatever lies on the window now. */
static void Unsubclass(void) {
    if (subclassedWindow && subclassed)
        SetWindowLongPtrW(subclassedWindow, GWLP_WNDPROC, (LONG_PTR)(void*)subclassed);
    subclassed = NULL;
}

static WNDPROC overSubclassed;

static LRESULT CALLBACK HostileOver(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE)
        Fault("subclassover");
    if (message == WM_APP + 2)
        Report("OverMessage", 0);
    return CallWindowProcW(overSubclassed, window, message, wParam, lParam);
}

/* A plug-in that keeps its procedure on top: it subclasses again whenever
 * the window's procedure is not its own. */
static void KeepOnTop(HWND window) {
    if (!window || (WNDPROC)GetWindowLongPtrW(window, GWLP_WNDPROC) == HostileSubclass)
        return;
    subclassFault = WM_GETDLGCODE;
    subclassedWindow = window;
    subclassed = (WNDPROC)SetWindowLongPtrW(window, GWLP_WNDPROC, (LONG_PTR)(void*)HostileSubclass);
}

/* A control of the plug-in's own class in its dialog. */
static LRESULT CALLBACK HostileField(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    char name[32];
    if (message == WM_SETFOCUS) {
        wsprintfA(name, "FieldFocus:%d", GetDlgCtrlID(window));
        Report(name, 0);
    }
    if (message == WM_KEYDOWN || message == WM_CHAR || message == WM_SYSCHAR) {
        wsprintfA(name, "FieldKey:%u", (unsigned)wParam);
        Report(name, 0);
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

static void AddControl(HWND dialog, const WCHAR* windowClass, const WCHAR* text, DWORD style,
                       int id, int x) {
    CreateWindowExW(0, windowClass, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, 10, 60, 24,
                    dialog, (HMENU)(INT_PTR)id, library, NULL);
}

static INT_PTR CALLBACK KeysDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    char name[32];
    (void)lParam;
    if (message == WM_INITDIALOG) {
        WNDCLASSW windowClass;
        memset(&windowClass, 0, sizeof windowClass);
        windowClass.lpfnWndProc = HostileField;
        windowClass.hInstance = library;
        windowClass.lpszClassName = L"QbHostileField";
        RegisterClassW(&windowClass); /* fails harmlessly the second time */
        AddControl(dialog, L"QbHostileField", L"", WS_BORDER, 101, 10);
        AddControl(dialog, L"QbHostileField", L"", WS_BORDER, 102, 80);
        AddControl(dialog, L"BUTTON", L"&Apply", BS_PUSHBUTTON, 103, 150);
        AddControl(dialog, L"BUTTON", L"OK", BS_DEFPUSHBUTTON, IDOK, 220);
        AddControl(dialog, L"BUTTON", L"Cancel", BS_PUSHBUTTON, IDCANCEL, 290);
        SendMessageW(dialog, DM_SETDEFID, IDOK, 0);
        SetFocus(GetDlgItem(dialog, 101));
        Report("DialogShown", 0);
        return FALSE;
    }
    if (message == WM_COMMAND) {
        wsprintfA(name, "DialogCommand:%u", (unsigned)LOWORD(wParam));
        Report(name, 0);
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL || LOWORD(wParam) == 999)
            EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

static void ShowKeysDialog(HWND owner) {
    ShowDialog(owner, L"Hostile keys", 240, 40, KeysDialog);
}

static DWORD WINAPI HostileThread(void* unused) {
    (void)unused;
    Sleep(200);
    Fault("thread");
    Fault("windowthread");
    return 0;
}

static DWORD WINAPI HostileWindowThread(void* unused) {
    (void)unused;
    MakeHostileWindow(WS_OVERLAPPED, 0);
    Sleep(200);
    Fault("threadwindow");
    return 0;
}

/* HostileThread.cpp */
void HostileStdThread(void);

static unsigned __stdcall HostileRuntimeThread(void* unused) {
    volatile uintptr_t bad = 16;
    (void)unused;
    Sleep(200);
    return (unsigned)strlen((const char*)bad);
}

/* What the menu command does besides faulting itself: code it leaves behind. */
static void LeaveCodeBehind(SObjectHandle document) {
    char kind[32];
    if (Selected("dialog", kind, sizeof kind) || Selected("dialoglater", kind, sizeof kind))
        ShowHostileDialog(GetActiveWindow());
    if (Selected("boxwindow", kind, sizeof kind)) {
        static const WCHAR text[] = L"Hostile box";
        SPluginString string = {11, text};
        MakeHostileWindow(WS_OVERLAPPED, 200);
        /* By its index: <windows.h> renames the field. */
        ((int32_t(__cdecl* const*)(SObjectHandle, SPluginString, uint32_t))host)[pfMessageBox](
            document, string, MB_OK);
    }
    if (Selected("popup", kind, sizeof kind)) {
        HMENU menu = CreatePopupMenu();
        AppendMenuW(menu, MF_STRING, 1, L"Hostile item");
        MakeHostileWindow(WS_OVERLAPPED, 200);
        TrackPopupMenu(menu, TPM_RETURNCMD, 0, 0, 0, GetActiveWindow(), NULL);
        DestroyMenu(menu);
    }
    if (Selected("modeless", kind, sizeof kind) || Selected("modelessdialog", kind, sizeof kind))
        MakeHostileWindow(WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE,
                          strcmp(kind, "sent") == 0 ? 0 : 300);
    if (Selected("windowthread", kind, sizeof kind))
        MakeHostileWindow(WS_OVERLAPPED, 0);
    if (Selected("thread", kind, sizeof kind) || Selected("windowthread", kind, sizeof kind))
        CloseHandle(CreateThread(NULL, 0, HostileThread, NULL, 0, NULL));
    if (Selected("threadwindow", kind, sizeof kind))
        CloseHandle(CreateThread(NULL, 0, HostileWindowThread, NULL, 0, NULL));
    if (Selected("runtimethread", kind, sizeof kind))
        CloseHandle((HANDLE)_beginthreadex(NULL, 0, HostileRuntimeThread, NULL, 0, NULL));
    if (Selected("subclass", kind, sizeof kind))
        Subclass(GetFocus(), WM_GETDLGCODE);
    if (Selected("subclassframe", kind, sizeof kind))
        Subclass(GetAncestor(GetFocus(), GA_ROOT), WM_SETTEXT);
    if (Selected("stdthread", kind, sizeof kind))
        HostileStdThread();
    if (Selected("dialogkeys", kind, sizeof kind))
        ShowKeysDialog(GetActiveWindow());
    if (Selected("unsubclass", kind, sizeof kind) || Selected("resubclass", kind, sizeof kind))
        Unsubclass();
    if (Selected("resubclass", kind, sizeof kind))
        Subclass(GetFocus(), WM_GETDLGCODE);
    if (Selected("subclassover", kind, sizeof kind) && GetFocus())
        overSubclassed =
            (WNDPROC)SetWindowLongPtrW(GetFocus(), GWLP_WNDPROC, (LONG_PTR)(void*)HostileOver);
    if (Selected("keepontop", kind, sizeof kind))
        KeepOnTop(GetFocus());
}

static void PassThrough(const SSaveProcessData* process) {
    const void* data;
    uint32_t bytes;
    while (host->SourceHasData(process->source)) {
        if (host->SourceReadData(process->source, &data, &bytes))
            return;
        if (host->SinkWriteData(process->sink, data, bytes))
            return;
    }
}

__declspec(dllexport) void __stdcall PluginDocumentEvent(uint32_t key, uint32_t event, void* data) {
    char kind[32];
    int i;
    Report("PluginDocumentEvent", event);
    switch (event) {
    case deMenuCommand:
        Fault("menu");
        for (i = 0; i < count; i++) {
            if (keys[i] != key)
                continue;
            if (Selected("worker", kind, sizeof kind))
                host->StartBackgroundOperation(documents[i], 0);
            if (Selected("hostcall", kind, sizeof kind))
                host->GetLine(documents[i], 0, (SPluginString*)16);
            LeaveCodeBehind(documents[i]);
        }
        break;
    case deGetSaveHandlers:
        *(uint32_t*)data = 1;
        break;
    case deSaveProcess:
        Fault("process");
        PassThrough((const SSaveProcessData*)data);
        break;
    case deSaveFinished:
        Fault("finished");
        break;
    case deBackgroundOperation:
        Fault("worker");
        break;
    default:
        break;
    }
}

#endif
