// The fault guard and the system's own modal loops (a menu's, a message
// box's): every message such a loop meets is handled once, whether the
// guard or the loop dispatches it, and a plug-in's code that the loop
// reaches is still guarded, input to its windows included.
#include "PluginFaultFixture.h"

#include "framework/Application.h"

namespace {

// A window of the host's: it counts WM_APP, and the first one runs a nested
// loop of the framework's (as a handler that shows a box or waits does).
// WM_APP + 2 tracks a popup menu for `menuFor` milliseconds.
int handled = 0;
DWORD menuFor = 0;

void CALLBACK EndTheMenu(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    EndMenu();
}

void TrackMenu(HWND owner, DWORD milliseconds) {
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Item");
    SetTimer(nullptr, 0, milliseconds, &EndTheMenu);
    TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
    DestroyMenu(menu);
}

LRESULT CALLBACK Counting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_APP) {
        if (++handled == 1)
            fw::Application().ProcessMessages();
        return 0;
    }
    if (message == WM_APP + 2) {
        TrackMenu(window, menuFor);
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeCountingWindow() {
    return MakeTestWindow(&Counting, L"QbCountingWindow", L"Counting", WS_POPUP | WS_VISIBLE, -3000,
                          -2000, 100, 100);
}

// A message box of the system's (MessageBoxW, no handler of the
// framework's) that closes itself once `done` holds, or after five seconds.
std::function<bool()> boxDone;
DWORD boxShown = 0;

void CALLBACK CloseBoxWhenDone(HWND, UINT, UINT_PTR, DWORD) {
    HWND box = FindWindowW(L"#32770", L"Loop box");
    if (box && (!boxDone || boxDone() || GetTickCount() - boxShown > 5000))
        PostMessageW(box, WM_COMMAND, IDOK, 0);
}

int BoxUntil(HWND owner, std::function<bool()> done) {
    boxDone = std::move(done);
    boxShown = GetTickCount();
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &CloseBoxWhenDone);
    int answer = MessageBoxW(owner, L"Working...", L"Loop box", MB_OK);
    KillTimer(nullptr, timer);
    boxDone = nullptr;
    return answer;
}

struct SLoop {
    const char* name;
    // Runs the loop over `owner` for a moment.
    void (*run)(HWND owner);
};

void PrintTo(const SLoop& loop, std::ostream* out) {
    *out << loop.name;
}

} // namespace

class LoopTest : public PluginFaultTest {
public:
    void SetUp() override {
        PluginFaultTest::SetUp();
        handled = 0;
        window = MakeCountingWindow();
    }
    void TearDown() override {
        DestroyWindow(window);
        PluginFaultTest::TearDown();
    }
    // A document, the hostile plug-in and the window its command leaves,
    // if any (QB_HOSTILE says where it faults).
    HWND OpenHostileWindow() {
        document = NewDocument(L"typed\n");
        plugin = StartHostile(L"hostile03");
        EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        return FindWindowW(L"QbHostileWindow", nullptr);
    }
    void ExpectOnlyHostileDisabled() {
        ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(std::vector<CPluginInstance*>{plugin}, access.pluginErrors) << "told once";
        ExpectDisabledForGood(plugin);
        ExpectHostCarriesOn(document, L"typed\n");
    }
    HWND window = nullptr;
    CDocument* document = nullptr;
    CPluginInstance* plugin = nullptr;
};

class LoopOnceTest : public LoopTest, public ::testing::WithParamInterface<SLoop> {};

// A message posted before the loop runs: the loop meets it first, and its
// handler's nested loop must not meet it again.
TEST_P(LoopOnceTest, APostedMessageIsHandledOnce) {
    OpenHostileWindow(); // a plug-in loaded: the guard traps
    PostMessageW(window, WM_APP, 0, 0);
    GetParam().run(window);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ(1, handled);
}

INSTANTIATE_TEST_SUITE_P(Loops, LoopOnceTest,
                         ::testing::Values(SLoop{"menu", [](HWND owner) { TrackMenu(owner, 300); }},
                                           SLoop{"box", [](HWND owner) {
                                                     BoxUntil(owner, [] { return handled > 0; });
                                                 }}));

// A key for a plug-in's window met by a message box's loop: that dispatch
// ends, the box goes on until it is answered, the plug-in is disabled once.
TEST_F(LoopTest, AKeyToAPluginsWindowInABoxIsGuarded) {
    CHostile fault("modeless:sent");
    HWND hostile = OpenHostileWindow();
    ASSERT_NE(nullptr, hostile);
    PostMessageW(hostile, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(IDOK, BoxUntil(window, [hostile] { return !IsWindow(hostile); }));
    EXPECT_FALSE(IsWindow(hostile));
    ExpectOnlyHostileDisabled();
}

// A menu of the host's, opened by the program's loop: the timer of a
// plug-in's window that faults in the menu's loop is guarded (the menu ends
// with the fault), and the plug-in is disabled once.
TEST_F(LoopTest, APluginsTimerInAMenuOfTheHostsIsGuarded) {
    CHostile fault("modeless");
    HWND hostile = OpenHostileWindow();
    ASSERT_NE(nullptr, hostile);
    menuFor = 5000;
    DWORD start = GetTickCount();
    PostMessageW(window, WM_APP + 2, 0, 0);
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    EXPECT_LT(GetTickCount() - start, 3000u) << "the menu ended with the fault";
    EXPECT_FALSE(IsWindow(hostile));
    ExpectOnlyHostileDisabled();
}
