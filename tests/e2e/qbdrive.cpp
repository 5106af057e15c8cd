// qbdrive: the whole-program tests' hands inside Wine. It finds the visible
// top-level windows by caption, reads their texts, presses dialog buttons by
// their text, closes windows, sends hand-off records, and times programs
// until their window is painted. Every wait polls with a deadline.
//
//   qbdrive list                            every visible top-level window:
//                                           handle, process, class, caption
//   qbdrive clipboard                       the clipboard's text
//   qbdrive wait <caption> [ms]             waits until a visible window has
//                                           exactly this caption
//   qbdrive gone <caption> [ms]             waits until none has it
//   qbdrive count <caption>                 prints how many have it
//   qbdrive texts <caption>                 the texts of its child windows
//   qbdrive rows <caption>                  the rows of the first list view
//                                           of the first such window with one,
//                                           one a line: the status picture's
//                                           number, then each column's text,
//                                           separated by TABs
//   qbdrive items <caption>                 the items of its first list
//                                           box, one a line
//   qbdrive select <caption> <row>          selects and focuses that row
//                                           (from 0) of its first list view
//   qbdrive click <caption> <button> [ms]   presses the button (ampersands
//                                           ignored) of that window
//   qbdrive center <caption> <button> [ms]  the screen position of that
//                                           button's centre, for a mouse click
//   qbdrive chars <caption> <class> <text>  posts a WM_CHAR for each unit of
//                                           the text to its first child of
//                                           that class (framework classes
//                                           carry a ".N" suffix, matched too)
//   qbdrive radios <caption>                the radio buttons of the first
//                                           such window with some, one line
//                                           per parent window: X checked, o
//                                           unchecked, - disabled
//   qbdrive choose <caption> <n>            presses the n-th of those radio
//                                           buttons (from 0, in the order
//                                           radios prints them)
//   qbdrive close <caption>                 posts WM_CLOSE to it
//   qbdrive closewait <caption> [ms]        posts WM_CLOSE to it and waits
//                                           until its process has ended
//   qbdrive activate <caption>              makes it the foreground window
//   qbdrive away <caption> <ms>             shows a window of its own with
//                                           this caption in the foreground
//                                           for ms, as a user goes to another
//                                           program; 1 when it never got the
//                                           foreground
//   qbdrive foreground                      the caption of the foreground
//                                           window (nothing when there is none)
//   qbdrive point <caption> <class> <x> <y> the screen position of the point
//                                           (x, y) in the client area of its
//                                           first child of that class
//   qbdrive kill <caption>                  ends the process that owns it
//   qbdrive killapp <title>                 ends the process whose hidden
//                                           application window has the title
//   qbdrive alive <title>                   exit status 0 while such an
//                                           application window exists;
//                                           prints its process
//   qbdrive shortpath <path>                prints the 8.3 short form of
//                                           the path
//   qbdrive message <code>                  prints the system's text for
//                                           the Win32 error code
//   qbdrive handoff <title> <kind>          sends a WM_COPYDATA record of a
//                                           kind (valid:<dir>|<cmdline>,
//                                           nulldata, size0, size7, odd,
//                                           nhuge, nhalf, ntoomany, mshort,
//                                           mlong, nuldir, nulline, n32768)
//                                           to the application window titled
//                                           <title>; prints the answer
//   qbdrive painted <caption> [ms]          waits until a window with this
//                                           caption is visible, its process
//                                           idle and nothing of it left to
//                                           paint; prints the milliseconds
//   qbdrive time <caption> <program> [args] starts the program, waits as
//                                           painted does, prints milliseconds
//   qbdrive run <program> [args]            starts it, waits for its end,
//                                           prints milliseconds
//   qbdrive hold <name> [ms]                stays on the desktop until
//                                           `release <name>` (or ms pass):
//                                           while it runs, Wine keeps its
//                                           desktop and service processes
//   qbdrive release <name>                  ends the hold of that name
//   qbdrive signalled <event> [ms]          waits until the named event
//                                           exists and is set
//   qbdrive signal <event>                  sets the named event
// Exit status 0 on success, 1 on a time-out or a missing window, 2 on misuse.
#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct SWindow {
    HWND Handle;
    DWORD Process;
    std::wstring Class, Caption;
};

std::wstring TextOf(HWND window) {
    wchar_t buffer[1024] = L"";
    // WM_GETTEXT works across processes for every window.
    SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer),
                        SMTO_ABORTIFHUNG, 2000, nullptr);
    return buffer;
}

BOOL CALLBACK CollectTop(HWND window, LPARAM list) {
    if (!IsWindowVisible(window))
        return TRUE;
    SWindow w;
    w.Handle = window;
    GetWindowThreadProcessId(window, &w.Process);
    wchar_t cls[256] = L"";
    GetClassNameW(window, cls, 256);
    w.Class = cls;
    w.Caption = TextOf(window);
    reinterpret_cast<std::vector<SWindow>*>(list)->push_back(w);
    return TRUE;
}

std::vector<SWindow> TopWindows() {
    std::vector<SWindow> list;
    EnumWindows(CollectTop, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::vector<SWindow> WithCaption(const std::wstring& caption) {
    std::vector<SWindow> found;
    for (const SWindow& w : TopWindows())
        if (w.Caption == caption)
            found.push_back(w);
    return found;
}

HWND WaitFor(const std::wstring& caption, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        std::vector<SWindow> found = WithCaption(caption);
        if (!found.empty())
            return found[0].Handle;
        if (GetTickCount() - start >= ms)
            return nullptr;
        Sleep(50);
    }
}

std::wstring WithoutAmpersands(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text)
        if (c != L'&')
            out += c;
    return out;
}

struct SChildSearch {
    std::wstring Text;
    HWND Found = nullptr;
    std::vector<std::wstring>* Texts = nullptr;
};

BOOL CALLBACK VisitChild(HWND child, LPARAM p) {
    SChildSearch* search = reinterpret_cast<SChildSearch*>(p);
    if (search->Texts) {
        std::wstring text = TextOf(child);
        if (!text.empty())
            search->Texts->push_back(text);
        return TRUE;
    }
    wchar_t cls[64] = L"";
    GetClassNameW(child, cls, 64);
    if (_wcsicmp(cls, L"Button") == 0 && IsWindowVisible(child) &&
        WithoutAmpersands(TextOf(child)) == WithoutAmpersands(search->Text)) {
        search->Found = child;
        return FALSE;
    }
    return TRUE;
}

// The button with this text (ampersands ignored) of a window with this
// caption, waited for up to ms.
HWND WaitForButton(const std::wstring& caption, const std::wstring& text, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        for (const SWindow& w : WithCaption(caption)) {
            SChildSearch search;
            search.Text = text;
            EnumChildWindows(w.Handle, VisitChild, reinterpret_cast<LPARAM>(&search));
            if (search.Found)
                return search.Found;
        }
        if (GetTickCount() - start >= ms)
            return nullptr;
        Sleep(50);
    }
}

// A process is idle and has nothing left to paint.
bool Painted(HWND window, DWORD process) {
    HANDLE handle = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, process);
    if (handle) {
        WaitForInputIdle(handle, 5000);
        CloseHandle(handle);
    }
    if (GetUpdateRect(window, nullptr, FALSE))
        return false;
    HWND child = GetWindow(window, GW_CHILD);
    for (; child; child = GetWindow(child, GW_HWNDNEXT))
        if (IsWindowVisible(child) && GetUpdateRect(child, nullptr, FALSE))
            return false;
    return true;
}

int WaitPainted(const std::wstring& caption, DWORD ms, DWORD start) {
    for (;;) {
        std::vector<SWindow> found = WithCaption(caption);
        if (!found.empty() && Painted(found[0].Handle, found[0].Process)) {
            std::printf("%lu\n", GetTickCount() - start);
            return 0;
        }
        if (GetTickCount() - start >= ms) {
            std::fprintf(stderr, "qbdrive: '%ls' not painted\n", caption.c_str());
            return 1;
        }
        Sleep(5);
    }
}

std::wstring JoinArgs(int argc, wchar_t** argv, int from) {
    std::wstring line;
    for (int i = from; i < argc; ++i) {
        if (!line.empty())
            line += L' ';
        line += L'"' + std::wstring(argv[i]) + L'"';
    }
    return line;
}

HANDLE Start(const std::wstring& commandLine) {
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                        &pi))
        return nullptr;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

void PutU32(std::vector<unsigned char>& r, unsigned n) {
    for (int i = 0; i < 4; ++i)
        r.push_back(static_cast<unsigned char>(n >> (8 * i)));
}
void PutText(std::vector<unsigned char>& r, const std::wstring& t) {
    for (wchar_t c : t) {
        r.push_back(static_cast<unsigned char>(c & 0xFF));
        r.push_back(static_cast<unsigned char>(c >> 8));
    }
}

int Handoff(const std::wstring& title, const std::wstring& kind) {
    HWND target = FindWindowW(L"TApplication", title.c_str());
    if (!target) {
        std::fprintf(stderr, "qbdrive: no application window '%ls'\n", title.c_str());
        return 1;
    }
    std::wstring dir = L"C:\\", line = L"Quillbox.exe";
    std::wstring name = kind;
    size_t colon = kind.find(L':');
    if (colon != std::wstring::npos) {
        name = kind.substr(0, colon);
        std::wstring rest = kind.substr(colon + 1);
        size_t bar = rest.find(L'|');
        dir = rest.substr(0, bar);
        line = bar == std::wstring::npos ? L"Quillbox.exe" : rest.substr(bar + 1);
    }
    unsigned n = static_cast<unsigned>(dir.size()), m = static_cast<unsigned>(line.size());
    std::wstring d = dir, l = line;
    if (name == L"nhuge")
        n = 0xFFFFFFFFu;
    else if (name == L"nhalf")
        n = 0x80000000u;
    else if (name == L"ntoomany")
        n += 1;
    else if (name == L"mshort")
        m -= 1;
    else if (name == L"mlong")
        m += 1;
    else if (name == L"nuldir")
        d[0] = 0;
    else if (name == L"nulline")
        l[0] = 0;
    else if (name == L"n32768") {
        d = std::wstring(32768, L'x');
        n = 32768;
    }
    std::vector<unsigned char> record;
    PutU32(record, n);
    PutText(record, d);
    PutU32(record, m);
    PutText(record, l);
    DWORD size = static_cast<DWORD>(record.size());
    if (name == L"size0")
        size = 0;
    else if (name == L"size7")
        size = 7;
    else if (name == L"odd")
        size -= 1;
    COPYDATASTRUCT data;
    data.dwData = 0;
    data.cbData = size;
    data.lpData = name == L"nulldata" ? nullptr : record.data();
    DWORD_PTR answer = 0;
    DWORD process = 0;
    GetWindowThreadProcessId(target, &process);
    AllowSetForegroundWindow(process);
    if (!SendMessageTimeoutW(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL,
                             30000, &answer))
        return 1;
    std::printf("%lu\n", static_cast<unsigned long>(answer));
    return 0;
}

// The first child window of this class, searched at every depth.
BOOL CALLBACK FindClass(HWND child, LPARAM p) {
    auto* search = reinterpret_cast<std::pair<const wchar_t*, HWND>*>(p);
    wchar_t cls[64] = L"";
    GetClassNameW(child, cls, 64);
    if (_wcsicmp(cls, search->first) != 0)
        return TRUE;
    search->second = child;
    return FALSE;
}

// The child windows of one class, at every depth in window order; a
// framework class registered with a style suffix ("JInkwell.8") counts.
struct SClassSearch {
    std::wstring Class;
    std::vector<HWND> Found;
};

BOOL CALLBACK CollectClass(HWND child, LPARAM p) {
    auto* search = reinterpret_cast<SClassSearch*>(p);
    wchar_t cls[64] = L"";
    GetClassNameW(child, cls, 64);
    const std::wstring name = cls;
    const size_t n = search->Class.size();
    if (_wcsnicmp(name.c_str(), search->Class.c_str(), n) == 0 &&
        (name.size() == n || name[n] == L'.'))
        search->Found.push_back(child);
    return TRUE;
}

std::vector<HWND> ChildrenOfClass(HWND window, const std::wstring& cls) {
    SClassSearch search;
    search.Class = cls;
    EnumChildWindows(window, CollectClass, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

// The radio buttons among the window's buttons, in window order.
std::vector<HWND> RadioButtons(HWND window) {
    std::vector<HWND> radios;
    for (HWND button : ChildrenOfClass(window, L"Button")) {
        const LONG type = GetWindowLongW(button, GWL_STYLE) & BS_TYPEMASK;
        if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON)
            radios.push_back(button);
    }
    return radios;
}

// The first visible window with this caption that has radio buttons, waited
// for up to ms.
HWND WaitForRadios(const std::wstring& caption, DWORD ms) {
    DWORD start = GetTickCount();
    for (;;) {
        for (const SWindow& w : WithCaption(caption))
            if (!RadioButtons(w.Handle).empty())
                return w.Handle;
        if (GetTickCount() - start >= ms)
            return nullptr;
        Sleep(50);
    }
}

// A window of another program in the foreground for ms; true when it got
// there.
bool Away(const std::wstring& caption, DWORD ms) {
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    windowClass.lpszClassName = L"qbdrive.away";
    RegisterClassW(&windowClass);
    HWND window = CreateWindowExW(0, windowClass.lpszClassName, caption.c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 320, 200, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (!window)
        return false;
    bool front = false;
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < ms) {
        if (!front) {
            SetForegroundWindow(window);
            front = GetForegroundWindow() == window;
        }
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(20);
    }
    DestroyWindow(window);
    return front;
}

void PrintRadios(HWND window) {
    std::wstring line;
    HWND parent = nullptr;
    for (HWND radio : RadioButtons(window)) {
        if (GetParent(radio) != parent && !line.empty()) {
            std::printf("%ls\n", line.c_str());
            line.clear();
        }
        parent = GetParent(radio);
        if (SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED)
            line += L'X';
        else
            line += IsWindowEnabled(radio) ? L'o' : L'-';
    }
    if (!line.empty())
        std::printf("%ls\n", line.c_str());
}

// The list view lives in another process: its item records and texts pass
// through a block of memory allocated in that process.
class CRemoteBlock {
public:
    CRemoteBlock(HANDLE process, SIZE_T size)
        : process(process),
          address(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
    ~CRemoteBlock() {
        if (address)
            VirtualFreeEx(process, address, 0, MEM_RELEASE);
    }
    CRemoteBlock(const CRemoteBlock&) = delete;
    CRemoteBlock& operator=(const CRemoteBlock&) = delete;
    char* Address() const { return static_cast<char*>(address); }

private:
    HANDLE process;
    void* address;
};

// The window's first list view, or null.
HWND FirstListView(HWND window) {
    std::pair<const wchar_t*, HWND> search(WC_LISTVIEWW, nullptr);
    EnumChildWindows(window, FindClass, reinterpret_cast<LPARAM>(&search));
    return search.second;
}

// The process that owns the window, opened for reading and writing its
// memory; null when it cannot be reached.
HANDLE OpenOwner(HWND window) {
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    return OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
}

// Selects and focuses one row of the window's first list view, as a click
// on it would; the list tells its owner of the change.
bool SelectRow(HWND window, int row) {
    HWND list = FirstListView(window);
    HANDLE process = list ? OpenOwner(list) : nullptr;
    if (!process)
        return false;
    bool ok;
    {
        CRemoteBlock block(process, sizeof(LVITEMW));
        LVITEMW item = {};
        item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        item.state = LVIS_SELECTED | LVIS_FOCUSED;
        ok = block.Address() &&
             WriteProcessMemory(process, block.Address(), &item, sizeof item, nullptr) &&
             SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(block.Address())) !=
                 FALSE;
    }
    CloseHandle(process);
    return ok;
}

// Prints the rows of the window's first list view; false when there is none
// or the other process cannot be reached.
bool PrintRows(HWND window) {
    HWND list = FirstListView(window);
    HANDLE process = list ? OpenOwner(list) : nullptr;
    if (!process)
        return false;
    const int textUnits = 512;
    bool ok = true;
    {
        CRemoteBlock block(process, sizeof(LVITEMW) + textUnits * sizeof(wchar_t));
        HWND header = reinterpret_cast<HWND>(SendMessageW(list, LVM_GETHEADER, 0, 0));
        int columns = header ? static_cast<int>(SendMessageW(header, HDM_GETITEMCOUNT, 0, 0)) : 1;
        int count = static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
        wchar_t* remoteText = reinterpret_cast<wchar_t*>(block.Address() + sizeof(LVITEMW));
        for (int row = 0; ok && row < count; ++row) {
            std::wstring line;
            for (int column = -1; ok && column < columns; ++column) {
                // Column -1 stands for the picture of the row's first column.
                LVITEMW item = {};
                item.iItem = row;
                item.iSubItem = column < 0 ? 0 : column;
                item.mask = column < 0 ? LVIF_IMAGE : LVIF_TEXT;
                item.pszText = remoteText;
                item.cchTextMax = textUnits;
                wchar_t text[textUnits] = L"";
                ok = block.Address() &&
                     WriteProcessMemory(process, block.Address(), &item, sizeof item, nullptr);
                if (!ok)
                    break;
                if (column < 0) {
                    SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.Address()));
                    ok = ReadProcessMemory(process, block.Address(), &item, sizeof item, nullptr);
                    line = std::to_wstring(item.iImage);
                    continue;
                }
                SendMessageW(list, LVM_GETITEMTEXTW, row,
                             reinterpret_cast<LPARAM>(block.Address()));
                ok = ReadProcessMemory(process, remoteText, text, sizeof text, nullptr);
                text[textUnits - 1] = 0;
                line += L"\t";
                line += text;
            }
            if (ok)
                std::printf("%ls\n", line.c_str());
        }
    }
    CloseHandle(process);
    return ok;
}

// Posts WM_CLOSE to the window with this caption and waits until the process
// that owns it has ended: the way a person ends a program, and the next
// start finds nothing of it left.
int CloseAndWait(const std::wstring& caption, DWORD ms) {
    std::vector<SWindow> found = WithCaption(caption);
    if (found.empty()) {
        std::fprintf(stderr, "qbdrive: no window '%ls'\n", caption.c_str());
        return 1;
    }
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, found[0].Process);
    if (!process)
        return 1;
    PostMessageW(found[0].Handle, WM_CLOSE, 0, 0);
    const DWORD result = WaitForSingleObject(process, ms);
    CloseHandle(process);
    if (result != WAIT_OBJECT_0) {
        std::fprintf(stderr, "qbdrive: the process of '%ls' did not end\n", caption.c_str());
        return 1;
    }
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    std::wstring command = argv[1];
    DWORD ms = 10000;
    if (command == L"list") {
        for (const SWindow& w : TopWindows())
            std::printf("%p %lu %ls \"%ls\"\n", static_cast<void*>(w.Handle), w.Process,
                        w.Class.c_str(), w.Caption.c_str());
        return 0;
    }
    if (command == L"clipboard") {
        // The text on the clipboard, as a pasting program gets it.
        if (!OpenClipboard(nullptr))
            return 1;
        int result = 1;
        if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
            if (const wchar_t* text = static_cast<const wchar_t*>(GlobalLock(data))) {
                std::printf("%ls\n", text);
                GlobalUnlock(data);
                result = 0;
            }
        }
        CloseClipboard();
        return result;
    }
    if (command == L"foreground") {
        wchar_t text[256] = L"";
        if (HWND window = GetForegroundWindow())
            GetWindowTextW(window, text, 256);
        std::printf("%ls\n", text);
        return 0;
    }
    if (argc < 3)
        return 2;
    std::wstring caption = argv[2];
    if (command == L"wait" || command == L"gone") {
        if (argc > 3)
            ms = wcstoul(argv[3], nullptr, 10);
        DWORD start = GetTickCount();
        for (;;) {
            bool present = !WithCaption(caption).empty();
            if (present == (command == L"wait"))
                return 0;
            if (GetTickCount() - start >= ms) {
                std::fprintf(stderr, "qbdrive: %ls '%ls' timed out\n", command.c_str(),
                             caption.c_str());
                return 1;
            }
            Sleep(50);
        }
    }
    if (command == L"count") {
        std::printf("%u\n", static_cast<unsigned>(WithCaption(caption).size()));
        return 0;
    }
    if (command == L"texts") {
        HWND window = WaitFor(caption, 5000);
        if (!window)
            return 1;
        std::vector<std::wstring> texts;
        SChildSearch search;
        search.Texts = &texts;
        EnumChildWindows(window, VisitChild, reinterpret_cast<LPARAM>(&search));
        for (const std::wstring& t : texts)
            std::printf("%ls\n", t.c_str());
        return 0;
    }
    if (command == L"rows") {
        // Several windows may share the caption (a confirmation over its
        // dialog): the first that holds a list view answers.
        DWORD start = GetTickCount();
        for (;;) {
            for (const SWindow& w : WithCaption(caption))
                if (FirstListView(w.Handle))
                    return PrintRows(w.Handle) ? 0 : 1;
            if (GetTickCount() - start >= 5000)
                return 1;
            Sleep(50);
        }
    }
    if (command == L"items") {
        HWND window = WaitFor(caption, 5000);
        const std::vector<HWND> lists =
            window ? ChildrenOfClass(window, L"ListBox") : std::vector<HWND>();
        if (lists.empty())
            return 1;
        // LB_GETTEXT is carried between processes by the system.
        const LRESULT count = SendMessageW(lists[0], LB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < count; ++i) {
            std::wstring item(static_cast<size_t>(SendMessageW(lists[0], LB_GETTEXTLEN, i, 0)) + 1,
                              L'\0');
            item.resize(static_cast<size_t>(
                SendMessageW(lists[0], LB_GETTEXT, i, reinterpret_cast<LPARAM>(&item[0]))));
            std::printf("%ls\n", item.c_str());
        }
        return count == LB_ERR ? 1 : 0;
    }
    if (command == L"select") {
        HWND window = WaitFor(caption, 5000);
        return argc > 3 && window && SelectRow(window, _wtoi(argv[3])) ? 0 : 1;
    }
    if (command == L"click" || command == L"center") {
        if (argc < 4)
            return 2;
        if (argc > 4)
            ms = wcstoul(argv[4], nullptr, 10);
        HWND button = WaitForButton(caption, argv[3], ms);
        if (!button) {
            std::fprintf(stderr, "qbdrive: no button '%ls' in '%ls'\n", argv[3], caption.c_str());
            return 1;
        }
        if (command == L"click") {
            PostMessageW(button, BM_CLICK, 0, 0);
            return 0;
        }
        RECT r;
        GetWindowRect(button, &r);
        std::printf("%ld %ld\n", (r.left + r.right) / 2, (r.top + r.bottom) / 2);
        return 0;
    }
    if (command == L"chars") {
        if (argc < 5)
            return 2;
        HWND window = WaitFor(caption, 5000);
        std::vector<HWND> targets;
        if (window)
            targets = ChildrenOfClass(window, argv[3]);
        if (targets.empty()) {
            std::fprintf(stderr, "qbdrive: no '%ls' in '%ls'\n", argv[3], caption.c_str());
            return 1;
        }
        for (const wchar_t* c = argv[4]; *c; ++c)
            if (!PostMessageW(targets[0], WM_CHAR, *c, 1))
                return 1;
        return 0;
    }
    if (command == L"radios") {
        HWND window = WaitForRadios(caption, 5000);
        if (!window)
            return 1;
        PrintRadios(window);
        return 0;
    }
    if (command == L"choose") {
        if (argc < 4)
            return 2;
        HWND window = WaitForRadios(caption, 5000);
        if (!window)
            return 1;
        std::vector<HWND> radios = RadioButtons(window);
        const long n = wcstol(argv[3], nullptr, 10);
        if (n < 0 || n >= static_cast<long>(radios.size()))
            return 1;
        PostMessageW(radios[static_cast<size_t>(n)], BM_CLICK, 0, 0);
        return 0;
    }
    if (command == L"point") {
        if (argc < 6)
            return 2;
        HWND window = WaitFor(caption, 5000);
        if (!window)
            return 1;
        HWND child = FindWindowExW(window, nullptr, argv[3], nullptr);
        if (!child)
            return 1;
        POINT p = {static_cast<LONG>(wcstol(argv[4], nullptr, 10)),
                   static_cast<LONG>(wcstol(argv[5], nullptr, 10))};
        ClientToScreen(child, &p);
        std::printf("%ld %ld\n", p.x, p.y);
        return 0;
    }
    if (command == L"activate") {
        HWND window = WaitFor(caption, 5000);
        if (!window)
            return 1;
        DWORD start = GetTickCount();
        while (GetForegroundWindow() != window && GetTickCount() - start < 3000) {
            SetForegroundWindow(window);
            Sleep(50);
        }
        return GetForegroundWindow() == window ? 0 : 1;
    }
    if (command == L"away") {
        if (argc < 4)
            return 2;
        return Away(caption, wcstoul(argv[3], nullptr, 10)) ? 0 : 1;
    }
    if (command == L"closewait") {
        if (argc > 3)
            ms = wcstoul(argv[3], nullptr, 10);
        return CloseAndWait(caption, ms);
    }
    if (command == L"hold" || command == L"release") {
        const std::wstring name = L"qbdrive.hold." + caption;
        if (command == L"release") {
            HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, name.c_str());
            if (!event)
                return 1;
            SetEvent(event);
            CloseHandle(event);
            return 0;
        }
        if (argc > 3)
            ms = wcstoul(argv[3], nullptr, 10);
        else
            ms = 3600000;
        HANDLE event = CreateEventW(nullptr, TRUE, FALSE, name.c_str());
        if (!event)
            return 1;
        // Joins the desktop: the desktop process stays while a process uses it.
        GetDesktopWindow();
        TopWindows();
        WaitForSingleObject(event, ms);
        CloseHandle(event);
        return 0;
    }
    // Events the program under test makes (see QB_TEST_LOAD_HOLD): waits
    // until the named event exists and is set, or sets it.
    if (command == L"signalled") {
        if (argc > 3)
            ms = wcstoul(argv[3], nullptr, 10);
        const DWORD start = GetTickCount();
        HANDLE event = nullptr;
        while (!(event = OpenEventW(SYNCHRONIZE, FALSE, caption.c_str()))) {
            if (GetTickCount() - start >= ms) {
                std::fprintf(stderr, "qbdrive: no event '%ls'\n", caption.c_str());
                return 1;
            }
            Sleep(20);
        }
        const DWORD elapsed = GetTickCount() - start;
        const DWORD result = WaitForSingleObject(event, ms > elapsed ? ms - elapsed : 0);
        CloseHandle(event);
        if (result != WAIT_OBJECT_0)
            std::fprintf(stderr, "qbdrive: event '%ls' not set\n", caption.c_str());
        return result == WAIT_OBJECT_0 ? 0 : 1;
    }
    if (command == L"signal") {
        HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, caption.c_str());
        if (!event)
            return 1;
        const BOOL set = SetEvent(event);
        CloseHandle(event);
        return set ? 0 : 1;
    }
    if (command == L"close" || command == L"kill") {
        std::vector<SWindow> found = WithCaption(caption);
        if (found.empty())
            return 1;
        if (command == L"close") {
            PostMessageW(found[0].Handle, WM_CLOSE, 0, 0);
            return 0;
        }
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, found[0].Process);
        if (!process)
            return 1;
        TerminateProcess(process, 9);
        CloseHandle(process);
        return 0;
    }
    if (command == L"killapp" || command == L"alive") {
        HWND app = FindWindowW(L"TApplication", caption.c_str());
        if (!app)
            return 1;
        DWORD pid = 0;
        GetWindowThreadProcessId(app, &pid);
        if (command == L"alive") {
            std::printf("%lu\n", pid);
            return 0;
        }
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, pid);
        if (!process)
            return 1;
        TerminateProcess(process, 9);
        CloseHandle(process);
        return 0;
    }
    if (command == L"handoff") {
        if (argc < 4)
            return 2;
        return Handoff(caption, argv[3]);
    }
    if (command == L"shortpath") {
        // The argument is a path here, not a caption.
        wchar_t shortPath[MAX_PATH];
        const DWORD length = GetShortPathNameW(caption.c_str(), shortPath, MAX_PATH);
        if (length == 0 || length >= MAX_PATH)
            return 1;
        std::printf("%ls\n", shortPath);
        return 0;
    }
    if (command == L"message") {
        // The argument is an error code here, not a caption.
        wchar_t text[512] = L"";
        DWORD n =
            FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           wcstoul(caption.c_str(), nullptr, 10), 0, text, 512, nullptr);
        while (n > 0 && (text[n - 1] == L'\n' || text[n - 1] == L'\r' || text[n - 1] == L' '))
            text[--n] = 0;
        if (n == 0)
            return 1;
        std::printf("%ls\n", text);
        return 0;
    }
    if (command == L"painted") {
        if (argc > 3)
            ms = wcstoul(argv[3], nullptr, 10);
        return WaitPainted(caption, ms, GetTickCount());
    }
    if (command == L"time" || command == L"run") {
        const int first = command == L"time" ? 3 : 2;
        if (argc <= first)
            return 2;
        DWORD start = GetTickCount();
        HANDLE process = Start(JoinArgs(argc, argv, first));
        if (!process)
            return 1;
        int result;
        if (command == L"time") {
            result = WaitPainted(caption, 600000, start);
        } else {
            WaitForSingleObject(process, 600000);
            std::printf("%lu\n", GetTickCount() - start);
            result = 0;
        }
        CloseHandle(process);
        return result;
    }
    return 2;
}
