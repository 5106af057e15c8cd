// Faults that leave windows behind, and faults of plug-in code that runs
// outside the host's calls into it (plugins/Hostile.c, told where by
// QB_HOSTILE): after the fault the program's windows take input again, the
// active window has the keyboard, nothing of the faulted code can be reached
// through a window, and only the plug-in at fault is disabled.
#include "PluginFaultFixture.h"

#include "plugin-host/interfaces/CPluginCall.h"
#include "plugin-host/interfaces/CPluginFaultGuard.h"
#include "plugin-host/interfaces/CPluginModules.h"

#include "framework/Application.h"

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
    // nothing to run.
    PumpFor(500);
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

INSTANTIATE_TEST_SUITE_P(Places, OutsideFaultTest,
                         ::testing::Values(SOutsideFault{"modeless", true},
                                           SOutsideFault{"modeless:divide", true},
                                           SOutsideFault{"thread", false},
                                           SOutsideFault{"thread:stack", false},
                                           SOutsideFault{"thread:illegal", false},
                                           SOutsideFault{"runtimethread", false}));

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
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &FaultingHostWindow;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"QbFaultingHostWindow";
    RegisterClassW(&windowClass);
    return CreateWindowW(L"QbFaultingHostWindow", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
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
