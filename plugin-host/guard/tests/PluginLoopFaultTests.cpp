// The fault guard and the system's own modal loops (a menu's, a message
// box's): every message such a loop meets is handled once, whether the
// guard or the loop dispatches it, and a plug-in's code that the loop
// reaches is still guarded, input to its windows included.
#include "PluginFaultFixture.h"

#include "framework/Application.h"

#include <algorithm>
#include <map>

namespace {

// A window of the host's: it counts WM_APP, and the first one runs a nested
// loop of the framework's (as a handler that shows a box or waits does).
// WM_APP + 2 tracks a popup menu for `menuFor` milliseconds.
// kOrdered + i is message i + 1 of three: the window notes the order it
// handles them in; the first posts the third and then runs `atFirst`.
int handled = 0;
DWORD menuFor = 0;
constexpr UINT kOrdered = WM_APP + 10;
std::vector<int> order;
std::function<void(HWND)> atFirst;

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
    if (message >= kOrdered && message < kOrdered + 3) {
        order.push_back(static_cast<int>(message - kOrdered) + 1);
        if (message == kOrdered) {
            PostMessageW(window, kOrdered + 2, 0, 0);
            if (atFirst)
                atFirst(window);
        }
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

namespace {

// A popup menu of `owner` that a timer of its own ends once `done` holds;
// `inside` runs once inside the menu's loop, at the timer's first tick.
// After five seconds a thread of its own posts the menu's loop an Escape
// (which the loop keeps for itself: it comes through whatever the loop
// defers).
struct SMenuRun {
    std::function<bool()> done;
    std::function<void()> inside;
};
std::map<UINT_PTR, SMenuRun*> menuRuns;

void CALLBACK MenuTick(HWND, UINT, UINT_PTR timer, DWORD) {
    auto found = menuRuns.find(timer);
    if (found == menuRuns.end())
        return;
    SMenuRun& run = *found->second;
    if (run.inside) {
        auto inside = std::move(run.inside);
        run.inside = nullptr;
        inside();
    } else if (run.done()) {
        EndMenu();
    }
}

void TrackMenuUntil(HWND owner, std::function<bool()> done, std::function<void()> inside) {
    SMenuRun run{std::move(done), std::move(inside)};
    HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, 1, L"Item");
    UINT_PTR timer = SetTimer(nullptr, 0, 50, &MenuTick);
    menuRuns[timer] = &run;
    HANDLE ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::thread watchdog([ended, owner] {
        if (WaitForSingleObject(ended, 5000) == WAIT_TIMEOUT)
            PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    TrackPopupMenu(menu, 0, 0, 0, 0, owner, nullptr);
    SetEvent(ended);
    watchdog.join();
    CloseHandle(ended);
    KillTimer(nullptr, timer);
    menuRuns.erase(timer);
    DestroyMenu(menu);
}

bool ThirdHandled() {
    return std::find(order.begin(), order.end(), 3) != order.end();
}

// Runs until the third message was handled, or for five seconds.
template <class Step> void LoopUntilThird(Step step) {
    DWORD start = GetTickCount();
    while (!ThirdHandled() && GetTickCount() - start < 5000) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        step();
    }
}

struct SOrderRun {
    const char* name;
    // What the first message's handler runs after posting the third.
    void (*atFirst)(HWND owner);
    // The menu ends just after its loop met the first message.
    bool menuEnds;
};

void PrintTo(const SOrderRun& run, std::ostream* out) {
    *out << run.name;
}

} // namespace

class OrderTest : public LoopTest, public ::testing::WithParamInterface<SOrderRun> {
public:
    void TearDown() override {
        atFirst = nullptr;
        LoopTest::TearDown();
    }
};

// Inside a menu's loop messages 1 and 2 are posted; 1's handler posts 3 and
// runs a loop of its own until 3 was handled. Each is handled once, in the
// order it was posted (1, 2, 3), as the system's loops do without the
// guard: the loop that starts inside 1 handles 2 first.
TEST_P(OrderTest, PostedMessagesAreHandledInTheOrderTheyCame) {
    OpenHostileWindow(); // a plug-in loaded: the guard traps
    order.clear();
    atFirst = GetParam().atFirst;
    HWND owner = window;
    bool ends = GetParam().menuEnds;
    TrackMenuUntil(
        window, [] { return order.size() >= 3; },
        [owner, ends] {
            PostMessageW(owner, kOrdered, 0, 0);
            if (ends) // the menu's loop keeps keys: this one ends the menu
                PostMessageW(owner, WM_KEYDOWN, VK_ESCAPE, 0);
            PostMessageW(owner, kOrdered + 1, 0, 0);
        });
    PumpUntil([] { return order.size() >= 3; }, 5000);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, OrderTest,
    ::testing::Values(
        SOrderRun{"box", [](HWND owner) { BoxUntil(owner, &ThirdHandled); }, false},
        SOrderRun{"framework_loop",
                  [](HWND) { LoopUntilThird([] { fw::Application().ProcessMessages(); }); }, false},
        // A plug-in's own loop, which knows nothing of the guard.
        SOrderRun{"plain_loop",
                  [](HWND) {
                      LoopUntilThird([] {
                          MSG message;
                          while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                              TranslateMessage(&message);
                              DispatchMessageW(&message);
                          }
                      });
                  },
                  false},
        SOrderRun{"menu_ends_before_the_second", nullptr, true}));

// The host ends (and the guard with it) inside the handling of a message a
// menu's loop met, while the next one is still deferred: that one is still
// handled, once, in its turn.
TEST_F(LoopTest, MessagesStillDeferredWhenTheGuardStopsAreHandled) {
    OpenHostileWindow();
    order.clear();
    atFirst = [this](HWND) { EndHost(); };
    HWND owner = window;
    TrackMenuUntil(
        window, [] { return order.size() >= 3; },
        [owner] {
            PostMessageW(owner, kOrdered, 0, 0);
            PostMessageW(owner, kOrdered + 1, 0, 0);
        });
    atFirst = nullptr;
    PumpUntil([] { return order.size() >= 3; }, 1000);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

namespace {

// A message filter of the test's own, ahead of the guard's: when a menu's
// loop meets the first ordered message, it lets the guard defer it, then
// takes every posted message from the queue without dispatching it (the
// guard's nudge among them) and posts the second.
HHOOK drainingFilter = nullptr;
std::vector<bool> handledInMenu;

LRESULT CALLBACK Draining(int code, WPARAM wParam, LPARAM lParam) {
    LRESULT result = CallNextHookEx(drainingFilter, code, wParam, lParam);
    const MSG& msg = *reinterpret_cast<const MSG*>(lParam);
    if (code == MSGF_MENU && msg.message == kOrdered) {
        MSG taken;
        while (PeekMessageW(&taken, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE)) {
        }
        PostMessageW(msg.hwnd, kOrdered + 1, 0, 0);
    }
    return result;
}

bool InMenuMode() {
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
}

} // namespace

// Code that runs in a menu's loop between the guard's deferral of a message
// and its dispatch, and takes the posted messages from the queue without
// dispatching them (here a filter of the test's own; a plug-in's hook, or a
// handler of a message another thread sends, could): what the loop meets
// afterwards is still handled just after, with the menu still open, and so
// is what was deferred before.
TEST_F(LoopTest, AMenusMessagesAreHandledAfterALoopTookTheNudge) {
    OpenHostileWindow();
    order.clear();
    handledInMenu.clear();
    atFirst = [](HWND) { handledInMenu.push_back(InMenuMode()); };
    drainingFilter = SetWindowsHookExW(WH_MSGFILTER, &Draining, nullptr, GetCurrentThreadId());
    ASSERT_NE(nullptr, drainingFilter);
    HWND owner = window;
    TrackMenuUntil(
        window, [] { return order.size() >= 2; }, [owner] { PostMessageW(owner, kOrdered, 0, 0); });
    UnhookWindowsHookEx(drainingFilter);
    drainingFilter = nullptr;
    atFirst = nullptr;
    EXPECT_LE(2u, order.size()) << "the first two are handled with the menu open";
    EXPECT_EQ(std::vector<bool>{true}, handledInMenu);
    PumpUntil([] { return false; }, 200);
    EXPECT_EQ((std::vector<int>{1, 2, 3}), order);
}

namespace {

struct SKey {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

const SKey kTab{WM_KEYDOWN, VK_TAB, 0x000F0001};
const SKey kEnter{WM_KEYDOWN, VK_RETURN, 0x001C0001};
const SKey kEscape{WM_KEYDOWN, VK_ESCAPE, 0x00010001};
// Alt+A as the keyboard's translation hands it over (the context bit set).
const SKey kAltA{WM_SYSCHAR, 'a', 0x201E0001};

struct SDialogKeys {
    const char* name;
    std::vector<SKey> keys;
    // What the plug-in's dialog and fields saw of them.
    std::vector<std::string> seen;
};

void PrintTo(const SDialogKeys& keys, std::ostream* out) {
    *out << keys.name;
}

void CALLBACK EndKeysDialog(HWND, UINT, UINT_PTR timer, DWORD) {
    KillTimer(nullptr, timer);
    if (HWND dialog = FindWindowW(L"#32770", L"Hostile keys"))
        PostMessageW(dialog, WM_COMMAND, 999, 0);
}

} // namespace

class DialogKeysTest : public PluginFaultTest, public ::testing::WithParamInterface<SDialogKeys> {};

// Keys typed into a plug-in's own modal dialog, whose controls are the
// plug-in's windows (the guard takes a box's keys for a plug-in's window
// that is no dialog's): the dialog's loop keeps them, so Tab moves the
// focus, Enter presses the default button, Escape cancels and Alt with a
// button's letter presses that button.
TEST_P(DialogKeysTest, APluginsDialogGetsItsNavigationKeys) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    std::vector<SKey> keys = GetParam().keys;
    UINT_PTR ending = 0;
    hookScript = [keys, &ending](const SQbTestCall& call) {
        if (std::string(call.plugin) == "hostile" && std::string(call.name) == "DialogShown") {
            HWND focus = GetFocus();
            for (const SKey& key : keys)
                PostMessageW(focus, key.message, key.wParam, key.lParam);
            // Ended after three seconds whatever the keys did.
            ending = SetTimer(nullptr, 0, 3000, &EndKeysDialog);
        }
        return 0;
    };
    {
        CHostile hostile("dialogkeys");
        EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    }
    hookScript = nullptr;
    KillTimer(nullptr, ending);
    std::vector<std::string> log = Log("hostile");
    auto shown = std::find(log.begin(), log.end(), "DialogShown");
    ASSERT_NE(log.end(), shown);
    EXPECT_EQ(GetParam().seen, std::vector<std::string>(shown + 1, log.end()));
    EXPECT_TRUE(plugin->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, DialogKeysTest,
    ::testing::Values(
        SDialogKeys{"tab", {kTab, kEscape}, {"FieldFocus:102", "DialogCommand:2"}},
        SDialogKeys{"enter", {kEnter}, {"DialogCommand:1"}},
        SDialogKeys{"escape", {kEscape}, {"DialogCommand:2"}},
        SDialogKeys{"alt_mnemonic", {kAltA, kEscape}, {"DialogCommand:103", "DialogCommand:2"}}));
