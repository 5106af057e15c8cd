// Faults that leave windows behind, and faults of plug-in code that runs
// outside the host's calls into it (plugins/Hostile.c, told where by
// QB_HOSTILE): after the fault the program's windows take input again, the
// active window has the keyboard, nothing of the faulted code can be reached
// through a window, and only the plug-in at fault is disabled.
#include "PluginFaultFixture.h"

#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/guard/CPluginFaultGuard.h"
#include "plugin-host/guard/CPluginModules.h"

#include "framework/Application.h"

#include <algorithm>

namespace {

struct SClassCount {
    const wchar_t* className;
    int count;
};

BOOL CALLBACK CountClass(HWND window, LPARAM argument) {
    auto* counting = reinterpret_cast<SClassCount*>(argument);
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    if (lstrcmpW(name, counting->className) == 0)
        counting->count++;
    return TRUE;
}

// Top-level windows of this thread with this class.
int ThreadWindowsOfClass(const wchar_t* className) {
    SClassCount count{className, 0};
    EnumThreadWindows(GetCurrentThreadId(), &CountClass, reinterpret_cast<LPARAM>(&count));
    return count.count;
}

bool InMenuMode() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
}

// Menus on screen, of any thread.
int VisibleMenus() {
    int count = 0;
    for (HWND menu = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu;
         menu = FindWindowExW(nullptr, menu, L"#32768", nullptr))
        count += IsWindowVisible(menu) ? 1 : 0;
    return count;
}

void CALLBACK EndTheMenu(HWND, UINT, UINT_PTR, DWORD) {
    EndMenu();
}

// How long a popup menu of `owner` stays up when a timer ends it after
// `milliseconds`.
DWORD MenuShownFor(HWND owner, UINT milliseconds) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Item");
    UINT_PTR timer = SetTimer(nullptr, 0, milliseconds, &EndTheMenu);
    DWORD start = GetTickCount();
    TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
    DWORD shown = GetTickCount() - start;
    KillTimer(nullptr, timer);
    DestroyMenu(menu);
    return shown;
}

HWND HostileWindow() {
    return FindWindowW(L"QbHostileWindow", nullptr);
}

// Dispatches what comes for a while, through the guard as the program does:
// timers of windows that are gone must find nothing to run.
void PumpFor(DWORD milliseconds) {
    DWORD start = GetTickCount();
    while (GetTickCount() - start < milliseconds) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            fw::Application().Dispatch(message);
        }
    }
}

// A real message box of the framework's, owned by `owner`, that closes
// itself once `done` holds (or after ten seconds). The timer is ended by
// StopClosingBoxes too: a fault that ends the call of the box abandons
// ShowBoxUntil's own end.
std::function<bool()> boxDone;
UINT_PTR boxTimer = 0;
DWORD boxShown = 0;

void CALLBACK CloseBoxWhenDone(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowW(L"#32770", L"Test box");
    if (box && boxDone && (boxDone() || GetTickCount() - boxShown > 10000))
        PostMessageW(box, WM_COMMAND, IDOK, 0);
}

void StopClosingBoxes() {
    if (boxTimer)
        KillTimer(nullptr, boxTimer);
    boxTimer = 0;
    boxDone = nullptr;
}

void ShowBoxUntil(HWND owner, std::function<bool()> done) {
    boxDone = std::move(done);
    boxShown = GetTickCount();
    boxTimer = SetTimer(nullptr, 0, 20, &CloseBoxWhenDone);
    fw::Application().MessageBox(L"Working...", L"Test box", MB_OK, owner);
    StopClosingBoxes();
}

} // namespace

class WindowFaultTest : public PluginFaultTest, public ::testing::WithParamInterface<const char*> {
public:
    void SetUp() override {
        PluginFaultTest::SetUp();
        // A second window of the program, open beside the document's.
        other = CreateWindowExW(0, L"STATIC", L"Other window", WS_POPUP | WS_VISIBLE, -3000, -2000,
                                100, 100, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override {
        DestroyWindow(other);
        PluginFaultTest::TearDown();
    }
    // The document window is active, with the focus in its editor.
    HWND ActivateDocument(CDocument* document) {
        HWND window = form->Handle();
        SetForegroundWindow(window);
        SetActiveWindow(window);
        SetFocus(Editor(document)->Handle());
        return window;
    }
    HWND other = nullptr;
};

// A plug-in's modal dialog (its own dialog box, or the host's message box
// in its call) whose code faults: the call ends and everything the loop
// would have undone is undone.
TEST_P(WindowFaultTest, AfterAFaultInAModalLoopTheProgramTakesInputAgain) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << "loaded and behaving";
    HWND window = ActivateDocument(document);
    ASSERT_EQ(window, GetActiveWindow());
    HWND editor = Editor(document)->Handle();
    access.duringBox = [&] {
        fw::Application().MessageBox(L"Working...", L"Test box", MB_OK, window);
    };
    {
        CHostile hostile(GetParam());
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    }
    access.duringBox = nullptr;
    EXPECT_TRUE(IsWindowEnabled(window)) << "the document window takes input";
    EXPECT_TRUE(IsWindowEnabled(other)) << "and so does the program's other window";
    EXPECT_EQ(0, ThreadWindowsOfClass(L"#32770")) << "no dialog or box is left";
    EXPECT_FALSE(InMenuMode());
    EXPECT_EQ(0, VisibleMenus());
    // A menu shown now stays until it is ended (150 ms later).
    DWORD shown = MenuShownFor(window, 150);
    EXPECT_GE(shown, 100u);
    EXPECT_LT(shown, 2000u);
    EXPECT_EQ(nullptr, HostileWindow());
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(window, GetActiveWindow());
    EXPECT_EQ(editor, GetFocus()) << "the editor has the keyboard back";
    // Messages still on their way to the faulted code (its timers) find
    // nothing to run, and its dialog procedure saw nothing of its dialog's
    // end.
    PumpFor(500);
    std::vector<std::string> log = Log("hostile");
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "DialogDestroyed"));
    EXPECT_TRUE(access.pluginErrors.empty()) << "the call's own failure, reported by its caller";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

INSTANTIATE_TEST_SUITE_P(Places, WindowFaultTest,
                         ::testing::Values("dialog", "dialog:divide", "dialoglater",
                                           "dialoglater:illegal", "boxwindow", "popup"));

struct SOutsideFault {
    const char* hostile;
    // The command leaves a window (otherwise a thread).
    bool window;
};

void PrintTo(const SOutsideFault& fault, std::ostream* out) {
    *out << fault.hostile;
}

class OutsideFaultTest : public PluginFaultTest,
                         public ::testing::WithParamInterface<SOutsideFault> {};

// Code the plug-in left behind faults after its call has returned: a
// window's procedure at its timer (dispatched by the host's loop), or a
// thread it started. That dispatch or that thread ends; the plug-in is
// disabled through the posted report; the document and the other plug-ins
// carry on.
TEST_P(OutsideFaultTest, OnlyThePluginAtFaultIsDisabled) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    CHostile hostile(GetParam().hostile);
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    HWND window = HostileWindow();
    EXPECT_EQ(GetParam().window, window != nullptr);
    EXPECT_TRUE(access.pluginErrors.empty());
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    EXPECT_EQ(std::vector<CPluginInstance*>{plugin}, access.pluginErrors);
    EXPECT_EQ(nullptr, HostileWindow());
    PumpFor(300);
    EXPECT_EQ(1u, access.pluginErrors.size()) << "told once";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

INSTANTIATE_TEST_SUITE_P(
    Places, OutsideFaultTest,
    ::testing::Values(SOutsideFault{"modeless", true}, SOutsideFault{"modeless:divide", true},
                      SOutsideFault{"thread", false}, SOutsideFault{"thread:stack", false},
                      SOutsideFault{"thread:illegal", false}, SOutsideFault{"runtimethread", false},
                      SOutsideFault{"stdthread", false}));

// The plug-in's thread faulted; before the report reaches the
// user-interface thread, the user clicks its command: it fails at once,
// without the plug-in's code running, and the user is told once.
TEST_F(PluginFaultTest, ACommandClickedBeforeTheReportArrivesRunsNothing) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    CHostile hostile("thread");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    // The thread faults 200 ms later; nothing is dispatched meanwhile.
    Sleep(600);
    size_t calls = Log("hostile").size();
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ(calls, Log("hostile").size()) << "nothing of the plug-in ran";
    PumpFor(300);
    EXPECT_TRUE(access.pluginErrors.empty()) << "the failed click told the user already";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

// What the faulted code could still be reached through between the fault
// and the user-interface thread's handling of the report.
TEST_F(PluginFaultTest, NothingOfTheFaultedLibraryRunsWhileItsReportIsOnItsWay) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    // The command leaves a window of the plug-in's here and a thread that
    // faults 200 ms later; nothing is dispatched meanwhile.
    CHostile hostile("windowthread");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    HMODULE module = plugin->GetModule();
    HWND window = HostileWindow();
    ASSERT_NE(nullptr, window);
    DWORD start = GetTickCount();
    while (!CPluginModules::IsFaulted(module) && GetTickCount() - start < 5000)
        Sleep(20);
    ASSERT_TRUE(CPluginModules::IsFaulted(module));
    // A message for the window, dispatched before the report.
    PostMessageW(window, WM_APP + 2, 0, 0);
    MSG message;
    ASSERT_TRUE(PeekMessageW(&message, window, WM_APP + 2, WM_APP + 2, PM_REMOVE));
    fw::Application().Dispatch(message);
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    std::vector<std::string> log = Log("hostile");
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "WindowMessage")) << "the procedure ran";
    EXPECT_EQ(nullptr, HostileWindow());
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

// The plug-in's thread made a window of its own and faults: the window's
// procedure gets no message after the fault, while the thread ends. The
// window is gone before anything else runs on the thread (the report, then
// the thread detach code of every library, which may process messages sent
// to the thread's windows).
TEST_F(PluginFaultTest, AFaultingThreadsWindowsGetNoMoreMessages) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    const DWORD ui = GetCurrentThreadId();
    int leftWhenReported = -1;
    access.beforePost = [&](UINT message) {
        if (message == WM_PLUGIN_FAULT_MESSAGE && GetCurrentThreadId() != ui)
            leftWhenReported = ThreadWindowsOfClass(L"QbHostileWindow");
    };
    CHostile hostile("threadwindow");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    access.beforePost = nullptr;
    EXPECT_EQ(0, leftWhenReported) << "the thread's window when it reported";
    std::vector<std::string> log = Log("hostile");
    EXPECT_EQ(0, std::count(log.begin(), log.end(), "WindowDestroyed"));
    EXPECT_EQ(nullptr, HostileWindow());
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

namespace {

// The handlers of this thread's chain of structured handler records.
std::vector<const void*> ThreadHandlers() {
    NT_TIB* tib;
    __asm__("movl %%fs:0x18, %0" : "=r"(tib));
    std::vector<const void*> handlers;
    auto* end = reinterpret_cast<EXCEPTION_REGISTRATION_RECORD*>(-1);
    for (EXCEPTION_REGISTRATION_RECORD* record = tib->ExceptionList;
         record != end && record >= tib->StackLimit && record < tib->StackBase &&
         handlers.size() < 100;
         record = record->Next)
        handlers.push_back(reinterpret_cast<const void*>(record->Handler));
    return handlers;
}

} // namespace

// The plug-in's thread faults under a structured handler of its own, which
// declines the fault. While the thread ends (here: as it reports), its chain
// of handlers no longer leads into the abandoned frames: no handler of the
// faulted library would run again at a later exception there.
TEST_F(PluginFaultTest, AnEndingThreadsHandlersLeaveTheAbandonedFrames) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << "loaded and behaving";
    HMODULE module = plugin->GetModule();
    const DWORD ui = GetCurrentThreadId();
    std::vector<const void*> handlers;
    bool seen = false;
    access.beforePost = [&](UINT message) {
        if (message == WM_PLUGIN_FAULT_MESSAGE && GetCurrentThreadId() != ui) {
            handlers = ThreadHandlers();
            seen = true;
        }
    };
    CHostile hostile("thread:declined");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    access.beforePost = nullptr;
    ASSERT_TRUE(seen);
    EXPECT_FALSE(handlers.empty());
    for (const void* handler : handlers)
        EXPECT_NE(module, CPluginModules::Find(handler)) << "a handler of the plug-in's";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

// A modeless window of the plug-in's shows a modal dialog owned by the
// document window at its timer, a loop outside any call of the host's, and
// the dialog's procedure faults inside that loop: the owner, which the loop
// disabled, takes input again.
TEST_F(PluginFaultTest, AFaultInAModelessWindowsModalLoopLeavesItsOwnerEnabled) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << "loaded and behaving";
    HWND window = form->Handle();
    SetForegroundWindow(window);
    SetActiveWindow(window);
    CHostile hostile("modelessdialog");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    PumpFor(300);
    EXPECT_TRUE(IsWindowEnabled(window)) << "the dialog's owner takes input";
    EXPECT_EQ(0, ThreadWindowsOfClass(L"#32770")) << "no dialog is left";
    EXPECT_EQ(nullptr, HostileWindow());
    EXPECT_EQ(1u, access.pluginErrors.size()) << "told once";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

namespace {

class CFreedForm : public fw::TForm {
public:
    explicit CFreedForm(bool* freed) : fw::TForm(nullptr), freed(freed) {}
    ~CFreedForm() override { *freed = true; }

private:
    bool* freed;
};

} // namespace

// A framework window's handler sends the plug-in's window a message, and the
// plug-in faults there: the dispatch is abandoned with the framework's count
// of handlers on the stack still raised in its frames. A form released
// afterwards is still freed when the loop is next idle.
TEST_F(PluginFaultTest, AFormReleasedAfterAnAbandonedDispatchIsFreed) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    CHostile hostile("modeless:sent");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    HWND hostileWindow = HostileWindow();
    ASSERT_NE(nullptr, hostileWindow);
    auto* sender = new fw::TForm(nullptr);
    sender->OnClose = [hostileWindow](fw::TObject*, fw::TCloseAction&) {
        SendMessageW(hostileWindow, WM_APP + 1, 0, 0);
    };
    PostMessageW(sender->Handle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    ExpectDisabledForGood(plugin);
    bool freed = false;
    (new CFreedForm(&freed))->Release();
    fw::Application().ProcessMessages();
    EXPECT_TRUE(freed);
    delete sender;
}

// Another program posts the fault message with a loaded plug-in's library
// in it: nothing happens. Only faults that the guard recorded are acted on.
TEST_F(PluginFaultTest, AFaultMessageFromElsewhereDisablesNothing) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    HMODULE module = plugin->GetModule();
    for (WPARAM wParam : {WPARAM(0), reinterpret_cast<WPARAM>(module)})
        PostMessageW(access.messageWindow, WM_PLUGIN_FAULT_MESSAGE, wParam,
                     reinterpret_cast<LPARAM>(module));
    PumpFor(300);
    EXPECT_TRUE(access.pluginErrors.empty());
    EXPECT_TRUE(plugin->IsEnabled());
    EXPECT_FALSE(plugin->HasFaulted());
    EXPECT_FALSE(CPluginModules::IsFaulted(module));
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
}

// Plug-in A's window faults while plug-in B (c03) is in a call: A is
// disabled, not B.
class OtherPluginsFaultTest : public PluginFaultTest {
public:
    void SetUp() override {
        PluginFaultTest::SetUp();
        document = NewDocument(L"typed\n");
        hostile = StartHostile(L"hostile03");
        c03 = Plugin(*handler, L"c03");
    }
    void TearDown() override {
        StopClosingBoxes();
        PluginFaultTest::TearDown();
    }
    void ExpectOnlyHostileDisabled() {
        ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
        EXPECT_EQ(std::vector<CPluginInstance*>{hostile}, access.pluginErrors);
        EXPECT_TRUE(c03->IsEnabled());
        EXPECT_FALSE(c03->HasFaulted());
        EXPECT_EQ(nullptr, CPluginCall::Innermost());
        ExpectDisabledForGood(hostile);
        ExpectHostCarriesOn(document, L"typed\n");
    }
    // Opens A's modeless window and has B send it a message from B's call
    // for `event`; `returned` tells whether B's call went on past the send.
    HWND SendToHostilesWindowFrom(uint32_t event, bool* returned) {
        HWND window = nullptr;
        [&] {
            ASSERT_EQ(PLUGIN_DONE, hostile->MenuCommand(document));
            window = HostileWindow();
            ASSERT_NE(nullptr, window);
        }();
        *returned = false;
        hookScript = [window, event, returned](const SQbTestCall& call) {
            if (std::string(call.plugin) == "c03" && IsEvent(call, event)) {
                SendMessageW(window, WM_APP + 1, 0, 0);
                *returned = true;
            }
            return 0;
        };
        return window;
    }
    CDocument* document;
    CPluginInstance* hostile;
    CPluginInstance* c03;
};

// A's window gets its timer inside the message box of B's call (the
// system's modal loop): only that dispatch ends, and B's call goes on.
TEST_F(OtherPluginsFaultTest, InTheLoopOfAnothersBoxOnlyTheDispatchEnds) {
    CHostile fault("modeless");
    ASSERT_EQ(PLUGIN_DONE, hostile->MenuCommand(document));
    HWND window = HostileWindow();
    ASSERT_NE(nullptr, window);
    bool boxReturned = false;
    ScriptBoxInC03Command(&boxReturned);
    access.duringBox = [&] {
        ShowBoxUntil(form->Handle(), [window] { return !IsWindow(window); });
    };
    EXPECT_EQ(PLUGIN_DONE, c03->MenuCommand(document));
    access.duringBox = nullptr;
    EXPECT_TRUE(boxReturned) << "B's call went on after A's fault";
    EXPECT_FALSE(IsWindow(window));
    ExpectOnlyHostileDisabled();
}

// B sends A's window a message: the fault ends B's call (its frames lie
// between), but the fault is A's.
TEST_F(OtherPluginsFaultTest, SentFromAnothersCallItEndsThatCallWithoutBlame) {
    CHostile fault("modeless:sent");
    bool returned = false;
    HWND window = SendToHostilesWindowFrom(deMenuCommand, &returned);
    ASSERT_NE(nullptr, window);
    EXPECT_EQ(PLUGIN_DONE, c03->MenuCommand(document)) << "not held against B";
    EXPECT_FALSE(returned);
    EXPECT_FALSE(IsWindow(window));
    ExpectOnlyHostileDisabled();
}

// The same from a call other than a click (here B's reload event): the
// failed call is not held against B either.
TEST_F(OtherPluginsFaultTest, SentFromAnothersEventItIsNotHeldAgainstIt) {
    CHostile fault("modeless:sent");
    bool returned = false;
    HWND window = SendToHostilesWindowFrom(deReload, &returned);
    ASSERT_NE(nullptr, window);
    handler->DocumentReload(document);
    EXPECT_FALSE(returned);
    EXPECT_FALSE(IsWindow(window));
    // A is disabled (by the report, or by the reload's own pass, which finds
    // its library faulted), B is not.
    ASSERT_TRUE(PumpUntil([&] { return hostile->IsInvalid(); }));
    EXPECT_TRUE(c03->IsEnabled());
    EXPECT_FALSE(c03->IsInvalid());
    EXPECT_FALSE(c03->HasFaulted());
    ExpectDisabledForGood(hostile);
    ExpectHostCarriesOn(document, L"typed\n");
}

// Spared once, not for good: when the plug-in whose call another's fault cut
// short faults itself later (here on a thread of its own, reported as such a
// fault is), it is disabled like any other.
TEST_F(OtherPluginsFaultTest, SparedOnceItIsStillDisabledForItsOwnFault) {
    CHostile fault("modeless:sent");
    bool returned = false;
    ASSERT_NE(nullptr, SendToHostilesWindowFrom(deReload, &returned));
    handler->DocumentReload(document);
    ASSERT_TRUE(PumpUntil([&] { return hostile->IsInvalid(); }));
    ASSERT_TRUE(c03->WasInterrupted());
    ASSERT_FALSE(c03->IsInvalid());
    CPluginFaultGuard::Report(c03->GetModule());
    EXPECT_TRUE(PumpUntil([&] { return c03->IsInvalid(); }));
    EXPECT_FALSE(c03->IsEnabled());
    EXPECT_EQ(REASON_RUNTIME_ERROR, c03->GetInvalidReason());
}

namespace {

// A window of the host's own whose procedure faults at WM_APP.
LRESULT CALLBACK FaultingHostWindow(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP)
        *static_cast<volatile int*>(nullptr) = 1;
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeFaultingHostWindow() {
    return MakeTestWindow(&FaultingHostWindow, L"QbFaultingHostWindow", L"", WS_POPUP, 0, 0, 10,
                          10);
}

const int kAccessViolation = static_cast<int>(0xC0000005);

} // namespace

// The host's own code faults while it handles a message, with a plug-in
// loaded: that is no plug-in's fault, and no trap swallows it. The program
// ends as it did before there were traps (here: the test's child process).
TEST_F(PluginFaultTest, AFaultInTheHostsOwnCodeIsNotSwallowed) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    HWND window = MakeFaultingHostWindow();
    // Outside any plug-in call.
    EXPECT_EXIT(
        {
            PostMessageW(window, WM_APP, 0, 0);
            PumpFor(1000);
            std::exit(0);
        },
        ::testing::ExitedWithCode(kAccessViolation), "");
    // In a nested loop of a plug-in's call (the box of c03's command),
    // which the plug-in did not ask for.
    EXPECT_EXIT(
        {
            ScriptBoxInC03Command(nullptr);
            access.duringBox = [&] {
                PostMessageW(window, WM_APP, 0, 0);
                ShowBoxUntil(form->Handle(), [] { return false; });
            };
            Plugin(*handler, L"c03")->MenuCommand(document);
            std::exit(0);
        },
        ::testing::ExitedWithCode(kAccessViolation), "");
    DestroyWindow(window);
}

namespace {

// Calls a plug-in's export from a frame far below the caller's, so that what
// the call leaves on the stack lies well below the caller's stack pointer
// (out of reach of the exception dispatch that comes later).
__attribute__((noinline)) void CallFarBelow(void* pluginExport) {
    volatile char below[16384];
    below[0] = 0;
    reinterpret_cast<void(__stdcall*)()>(pluginExport)();
    below[1] = below[0];
}

DWORD WINAPI HostThreadThatFaults(void* pluginExport) {
    if (pluginExport)
        CallFarBelow(pluginExport);
    *static_cast<volatile int*>(nullptr) = 1;
    return 0;
}

} // namespace

// A thread of the host's own faults in the host's code, with a plug-in
// loaded: no plug-in code is on its stack, so it is no plug-in's fault, and
// the program ends as it would without the guard. That holds too for a
// thread that was handed a plug-in's function (its address is on the stack,
// but no return address into the plug-in) and called it earlier: what that
// call left below the stack pointer is not taken for the plug-in's frames.
TEST_F(PluginFaultTest, AFaultOnAThreadWithNoPluginCodeOnItsStackIsNotSwallowed) {
    ::testing::FLAGS_gtest_death_test_style = "threadsafe";
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    void* pluginExport =
        reinterpret_cast<void*>(GetProcAddress(plugin->GetModule(), "PluginClose"));
    ASSERT_NE(nullptr, pluginExport);
    for (void* earlier : {static_cast<void*>(nullptr), pluginExport})
        EXPECT_EXIT(
            {
                CloseHandle(CreateThread(nullptr, 0, &HostThreadThatFaults, earlier, 0, nullptr));
                PumpFor(2000);
                std::exit(0);
            },
            ::testing::ExitedWithCode(kAccessViolation), "")
            << (earlier ? "after a call into the plug-in" : "plug-in code never ran there");
}

// A library the host has freed is no plug-in's any more, even while another
// holder keeps it loaded: the next library mapped at its addresses must not
// be taken for it (a fault there would be put on the wrong plug-in).
TEST_F(PluginFaultTest, AFreedLibraryIsNoLongerTakenForItsPlugin) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    HMODULE module = plugin->GetModule();
    const char* code = reinterpret_cast<const char*>(module) + 0x1000;
    ASSERT_EQ(module, CPluginModules::Find(code));
    std::wstring path = PluginsFolder() + name + L".dll";
    HMODULE held = LoadLibraryW(path.c_str());
    ASSERT_EQ(module, held);
    SetEnabled(plugin, false);
    EXPECT_FALSE(plugin->HasModule());
    EXPECT_EQ(nullptr, CPluginModules::Find(code));
    FreeLibrary(held);
}
