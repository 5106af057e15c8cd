// Plug-ins that fault (plugins/Hostile.c, told where by QB_HOSTILE): the
// call fails as if the plug-in had thrown, the plug-in is invalid with
// reason 22 for the rest of the run and none of its code runs again (no
// document call, no PluginClose, no FreeLibrary), and the host, the
// document and the other plug-ins carry on.
#include "FloatingPointState.h"
#include "PluginFaultFixture.h"

#include "plugin-host/guard/CPluginCall.h"

struct SClickFault {
    const char* hostile;
    // What the plug-in saw of the click before it faulted.
    std::vector<std::string> log;
};

class ClickFaultTest : public PluginFaultTest, public ::testing::WithParamInterface<SClickFault> {};

// A menu click that loads the plug-in and runs into the fault.
TEST_P(ClickFaultTest, TheClickFailsAndThePluginIsDisabledForGood) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_NE(nullptr, plugin);
    ASSERT_TRUE(plugin->IsEnabled());
    {
        CHostile hostile(GetParam().hostile);
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    }
    EXPECT_EQ(GetParam().log, Log("hostile")) << "and nothing after the fault";
    ExpectDisabledForGood(plugin);
    EXPECT_THROW(plugin->MenuCommand(document), fw::Exception);
    ExpectHostCarriesOn(document, L"typed\n");
}

const std::vector<std::string> toMenu = {"PluginInitialise", "PluginDocumentCreate",
                                         "PluginDocumentEvent:0"};

INSTANTIATE_TEST_SUITE_P(
    Places, ClickFaultTest,
    ::testing::Values(SClickFault{"initialise", {"PluginInitialise"}},
                      SClickFault{"initialise:unbalanced", {"PluginInitialise"}},
                      SClickFault{"create", {"PluginInitialise", "PluginDocumentCreate"}},
                      SClickFault{"menu", toMenu}, SClickFault{"menu:divide", toMenu},
                      SClickFault{"menu:illegal", toMenu}, SClickFault{"menu:stack", toMenu},
                      SClickFault{"menu:stackdeclined", toMenu}, SClickFault{"menu:cxx", toMenu},
                      SClickFault{"menu:raise", toMenu}, SClickFault{"hostcall", toMenu}));

// A plug-in that changes the floating-point control state and returns
// normally: the host computes in double precision afterwards, as before.
TEST_F(PluginFaultTest, AChangedFloatingPointStateIsPutBackAfterACall) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    const unsigned short control = ControlWord();
    const unsigned int mxcsr = Mxcsr();
    {
        CHostile hostile("menu:fpu");
        EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    }
    EXPECT_EQ(control, ControlWord());
    EXPECT_EQ(mxcsr, Mxcsr());
    EXPECT_EQ(0.33333333333333331, OneThird());
    EXPECT_TRUE(plugin->IsEnabled());
    EXPECT_FALSE(plugin->HasFaulted());
}

// A plug-in shows a box; in the box's message loop another plug-in faults.
// Only the inner call ends: the outer plug-in's call goes on and succeeds.
TEST_F(PluginFaultTest, AFaultInANestedLoopEndsOnlyTheInnerCall) {
    CDocument* document = NewDocument(L"typed\n");
    CDocument* other = NewDocument(L"other\n");
    CPluginInstance* hostile = StartHostile(L"hostile03");
    CPluginInstance* c03 = Plugin(*handler, L"c03");
    ASSERT_NE(nullptr, c03);
    bool boxReturned = false;
    ScriptBoxInC03Command(&boxReturned);
    uint8_t inner = PLUGIN_DONE;
    access.duringBox = [&] {
        CHostile fault("menu");
        inner = hostile->MenuCommand(other);
    };
    EXPECT_EQ(PLUGIN_DONE, c03->MenuCommand(document));
    access.duringBox = nullptr;
    EXPECT_TRUE(boxReturned);
    EXPECT_EQ(PLUGIN_FAILED, inner);
    EXPECT_TRUE(c03->IsEnabled());
    EXPECT_FALSE(c03->HasFaulted());
    EXPECT_EQ(nullptr, CPluginCall::Innermost());
    ExpectDisabledForGood(hostile);
    ExpectHostCarriesOn(document, L"typed\n");
}

// Loading the library runs its DllMain. Where the system's loader handles
// the fault itself (Wine's does), the library simply cannot be loaded;
// otherwise the wrapper catches it and gives the loader lock back. Either
// way the click fails, the plug-in is invalid and the host carries on.
TEST_F(PluginFaultTest, AFaultInDllMainFailsTheLoad) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    {
        CHostile hostile("dllmain");
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    }
    EXPECT_TRUE(Log("hostile").empty());
    EXPECT_TRUE(plugin->IsInvalid());
    EXPECT_FALSE(plugin->IsEnabled());
    ExpectHostCarriesOn(document, L"typed\n");
}

// A fault at unload (a plug-in disabled by the user): the unload ends there.
TEST_F(PluginFaultTest, AFaultInCloseEndsTheUnload) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    {
        CHostile hostile("close");
        SetEnabled(plugin, false);
    }
    std::vector<std::string> log = Log("hostile");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("PluginClose", log.back());
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

// Interface 0.0: ItemName runs at discovery, Activate at a click.
TEST_F(PluginFaultTest, ItemNameFaultAtDiscoveryLeavesTheLibraryInvalid) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin;
    {
        CHostile hostile("itemname");
        plugin = StartHostile(L"hostile00");
    }
    ASSERT_NE(nullptr, plugin);
    EXPECT_EQ(std::vector<std::string>{"ItemName"}, Log("hostile"));
    ExpectDisabledForGood(plugin, REASON_INVALID_DLL);
    ExpectHostCarriesOn(document, L"typed\n");
}

TEST_F(PluginFaultTest, ActivateFaultDisablesThePlugin) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile00");
    ASSERT_TRUE(plugin->IsEnabled());
    {
        CHostile hostile("activate");
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    }
    // ItemName once at discovery, once when the click loads the library.
    EXPECT_EQ((std::vector<std::string>{"ItemName", "ItemName", "Activate"}), Log("hostile"));
    EXPECT_TRUE(access.errors.empty()) << "a fault is not shown as the plug-in's own error";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

// A fault on the plug-in's own worker ends that thread and its operation:
// the document is no longer busy and the plug-in is disabled once.
TEST_F(PluginFaultTest, AWorkerFaultEndsItsOperation) {
    CDocument* document = NewDocument(L"typed\n");
    CPluginInstance* plugin = StartHostile(L"hostile03");
    {
        CHostile hostile("worker");
        ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        EXPECT_TRUE(access.documents[document].busy);
        ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    }
    EXPECT_EQ(std::vector<CPluginInstance*>{plugin}, access.pluginErrors);
    std::vector<std::string> log = Log("hostile");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("PluginDocumentEvent:7", log.back()) << "no PluginDocumentDelete or PluginClose";
    ExpectDisabledForGood(plugin);
    ExpectHostCarriesOn(document, L"typed\n");
}

struct SSaveFault {
    const char* hostile;
    bool saved; // the first save wrote the file
    std::vector<std::string> boxes;
};

class SaveFaultTest : public PluginFaultTest, public ::testing::WithParamInterface<SSaveFault> {};

// A save whose plug-in faults: a fault in the handler's work fails the save
// and leaves the file as it was (as an exception there does); a fault before
// the handler exists (loading the plug-in) lets the save go on without it;
// a fault in the end of a save that is already written keeps the file. The
// text stays in the editor, and the next save works without the plug-in.
TEST_P(SaveFaultTest, TheTextIsKeptAndTheNextSaveWorks) {
    CDocument* document = NewDocument(L"new text\n");
    ASSERT_TRUE(basetest::WriteBytes(target, "old\r\n"));
    CPluginInstance* plugin = StartHostile(L"hostile03");
    {
        CHostile hostile(GetParam().hostile);
        EXPECT_EQ(GetParam().saved, Save(document));
    }
    EXPECT_EQ(GetParam().boxes, boxes.shown);
    EXPECT_EQ(GetParam().saved ? "new text\r\n" : "old\r\n", basetest::ReadBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"file.txt"}, folder.Files()) << "no temporary file left";
    EXPECT_EQ(0, lastSite.blocks);
    ExpectDisabledForGood(plugin);

    ASSERT_TRUE(basetest::WriteBytes(target, "old\r\n"));
    boxes.shown.clear();
    EXPECT_TRUE(Save(document));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ("new text\r\n", basetest::ReadBytes(target));
    ExpectHostCarriesOn(document, L"new text\n");
}

const char kChanged[] =
    "A plug-in has changed or is invalid. The document may not have saved correctly.";
const char kDisabled[] = "A plug-in has caused an error and will be disabled.";

INSTANTIATE_TEST_SUITE_P(
    Places, SaveFaultTest,
    ::testing::Values(SSaveFault{"process", false, {"Failed to save document."}},
                      SSaveFault{"process:stack", false, {"Failed to save document."}},
                      SSaveFault{"initialise", true, {kChanged}},
                      SSaveFault{"initialise:unbalanced", true, {kChanged}},
                      SSaveFault{"finished", true, {kDisabled}}));
