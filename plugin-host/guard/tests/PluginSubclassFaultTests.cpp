// A plug-in's procedure over a window of the editor's (plugins/Hostile.c's
// subclass places, over the document's editor control): what the editor's
// own work sends there runs in a trap of the procedure's own however the
// plug-in put it on (first, again after taking it off, over its first one),
// it runs once per message however often the plug-in puts it on top again,
// it runs no more once taken off, and nothing of its library runs once it
// faulted.
#include "PluginFaultFixture.h"

#include "plugin-host/guard/CPluginModules.h"

#include "framework/Application.h"

#include <algorithm>

class SubclassTest : public PluginFaultTest {
public:
    void SetUp() override {
        PluginFaultTest::SetUp();
        document = NewDocument(L"typed\n");
        plugin = StartHostile(L"hostile03");
        editor = Editor(document)->Handle();
        // The plug-in subclasses the window with the focus.
        SetForegroundWindow(form->Handle());
        SetActiveWindow(form->Handle());
        SetFocus(editor);
    }
    // The plug-in's command, with QB_HOSTILE set to `place` while it runs.
    void Command(const char* place) {
        CHostile hostile(place);
        EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << place;
        EXPECT_EQ(editor, GetFocus());
    }
    // A message for the editor through the program's loop, as any key or
    // timer of the editor's brings.
    void ThroughTheLoop() {
        PostMessageW(editor, WM_NULL, 0, 0);
        MSG message;
        while (PeekMessageW(&message, editor, 0, 0, PM_REMOVE))
            fw::Application().Dispatch(message);
    }
    // A key for the editor through the program's loop: its key handling asks
    // the editor which keys it wants (WM_GETDLGCODE) before the key goes to
    // it.
    void TypeTab() {
        PostMessageW(editor, WM_KEYDOWN, VK_TAB, 0x000F0001);
        fw::Application().ProcessMessages();
    }
    // How often the plug-in's procedure reported WM_APP + 2.
    int Runs(const char* report = "WindowMessage") {
        std::vector<std::string> log = Log("hostile");
        return static_cast<int>(std::count(log.begin(), log.end(), report));
    }
    CDocument* document = nullptr;
    CPluginInstance* plugin = nullptr;
    HWND editor = nullptr;
};

// After the plug-in's procedure over the editor faulted, what is sent to the
// editor before the report is handled goes straight on to the editor:
// nothing of the faulted library runs again.
TEST_F(SubclassTest, AfterItsProcedureFaultedNothingOfItsLibraryRunsAgain) {
    Command("subclass");
    ThroughTheLoop();
    CHostile fault("subclass");
    SendMessageW(editor, WM_GETDLGCODE, 0, 0);
    ASSERT_TRUE(CPluginModules::IsFaulted(plugin->GetModule()));
    ASSERT_TRUE(access.pluginErrors.empty()) << "the report is still on its way";
    SendMessageW(editor, WM_APP + 2, 0, 0);
    EXPECT_EQ(0, Runs()) << "the faulted library ran again";
    EXPECT_NE(0, SendMessageW(editor, WM_GETDLGCODE, 0, 0)) << "the editor's own answer";
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    EXPECT_EQ(std::vector<CPluginInstance*>{plugin}, access.pluginErrors);
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

struct SPutOn {
    const char* name;
    // Commands after the first subclass (each followed by a message through
    // the loop).
    std::vector<const char*> commands;
    // Where the procedure on top faults at WM_GETDLGCODE.
    const char* fault;
};

void PrintTo(const SPutOn& putOn, std::ostream* out) {
    *out << putOn.name;
}

class SubclassPutOnTest : public SubclassTest, public ::testing::WithParamInterface<SPutOn> {};

// The procedure on top faults at the WM_GETDLGCODE of a Tab's handling: that
// message's handling by it ends, the Tab goes on to the editor, and the
// plug-in is disabled once.
TEST_P(SubclassPutOnTest, AFaultThereEndsOnlyThatMessage) {
    Command("subclass");
    ThroughTheLoop();
    for (const char* command : GetParam().commands) {
        Command(command);
        ThroughTheLoop();
    }
    {
        CHostile fault(GetParam().fault);
        TypeTab();
    }
    ASSERT_TRUE(PumpUntil([&] { return !access.pluginErrors.empty(); }));
    EXPECT_EQ(std::vector<CPluginInstance*>{plugin}, access.pluginErrors);
    EXPECT_EQ(L"\ttyped\n", Text(document)) << "the Tab reached the editor";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"\ttyped\n");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, SubclassPutOnTest,
    ::testing::Values(SPutOn{"first", {}, "subclass"},
                      SPutOn{"again_after_taking_it_off", {"unsubclass", "subclass"}, "subclass"},
                      SPutOn{"taken_off_and_on_again_at_once", {"resubclass"}, "resubclass"},
                      SPutOn{"over_its_first", {"subclassover"}, "subclassover"}));

// A plug-in that puts its procedure on top again whenever the editor's
// procedure is not its own (the cover's, here): its procedure runs once per
// message, right after it went on top again and afterwards, and nothing
// faults.
TEST_F(SubclassTest, APluginPuttingItsProcedureOnTopAgainRunsItOncePerMessage) {
    Command("keepontop");
    ThroughTheLoop();
    int sent = 0;
    for (int round = 0; round < 3; round++) {
        Command("keepontop");
        SendMessageW(editor, WM_APP + 2, 0, 0);
        ThroughTheLoop();
        SendMessageW(editor, WM_APP + 2, 0, 0);
        sent += 2;
        EXPECT_EQ(sent, Runs()) << "round " << round;
    }
    TypeTab();
    EXPECT_EQ(L"\ttyped\n", Text(document));
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(access.pluginErrors.empty());
    EXPECT_TRUE(plugin->IsEnabled());
    EXPECT_FALSE(plugin->HasFaulted());
}

// Two procedures of the plug-in's put on top again in turn, before any
// message went through the loop: the second (at once over the first) and the
// first, which the cover under them still has in a layer. The message comes
// back round to that layer from the first: it goes on, and no message goes
// round for ever. The first message may reach the first procedure twice
// (where it lies now, and in the layer it left, which then learns it left);
// from then on each runs once per message.
TEST_F(SubclassTest, TwoProceduresPutOnTopAgainInTurnRunOncePerMessage) {
    Command("keepontop");
    ThroughTheLoop();
    Command("subclassover");
    ThroughTheLoop();
    Command("keepontop");
    Command("subclassover");
    SendMessageW(editor, WM_APP + 2, 0, 0);
    EXPECT_EQ(1, Runs("OverMessage"));
    const int first = Runs();
    EXPECT_LE(1, first);
    EXPECT_GE(2, first);
    SendMessageW(editor, WM_APP + 2, 0, 0);
    EXPECT_EQ(2, Runs("OverMessage"));
    EXPECT_EQ(first + 1, Runs());
    ThroughTheLoop();
    SendMessageW(editor, WM_APP + 2, 0, 0);
    EXPECT_EQ(3, Runs("OverMessage"));
    EXPECT_EQ(first + 2, Runs());
    TypeTab();
    EXPECT_EQ(L"\ttyped\n", Text(document));
    PumpUntil([] { return false; }, 200);
    EXPECT_TRUE(access.pluginErrors.empty());
    EXPECT_FALSE(plugin->HasFaulted());
}

// A procedure the plug-in took off runs no more, whether or not a message
// went through the loop since.
TEST_F(SubclassTest, AProcedureTakenOffRunsNoMore) {
    Command("subclass");
    ThroughTheLoop();
    SendMessageW(editor, WM_APP + 2, 0, 0);
    ASSERT_EQ(1, Runs());
    Command("subclassover");
    ThroughTheLoop();
    SendMessageW(editor, WM_APP + 2, 0, 0);
    ASSERT_EQ(2, Runs());
    ASSERT_EQ(1, Runs("OverMessage"));
    // Taken off carelessly: the first procedure puts back what it replaced,
    // the editor's own, and the second goes with it.
    Command("unsubclass");
    SendMessageW(editor, WM_APP + 2, 0, 0);
    ThroughTheLoop();
    SendMessageW(editor, WM_APP + 2, 0, 0);
    EXPECT_EQ(2, Runs());
    EXPECT_EQ(1, Runs("OverMessage"));
    TypeTab();
    EXPECT_EQ(L"\ttyped\n", Text(document));
}
