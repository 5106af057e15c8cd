// Interface 0.3 with real test plug-ins (plugins/), a real handler and
// hidden JInkwell documents: binding of the exports, the call protocol
// (identifiers, lazy document creation, event data, blocks left open,
// unload), and exceptions across the plug-in boundary.
#include "InterfaceFixture.h"

#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include <algorithm>
#include <cstring>

namespace {

// Builds a vector<string> from its arguments, so expected call logs can be written inline and
// compared with Log and Exports.
template <class... T> std::vector<std::string> L(T... entries) {
    return std::vector<std::string>{entries...};
}

} // namespace

// ---------------------------------------------------------------------------
// Binding

struct SBindingCase {
    // Test plug-in fixture name, and whether its exports are expected to bind.
    const wchar_t* fixture;
    bool binds;
};

class BindingTest : public InterfaceTest, public ::testing::WithParamInterface<SBindingCase> {};

// A fixture that binds gets the three entries of a first command, in order. One that does not is
// marked invalid with reason 5 before any export is called, and its command fails.
TEST_P(BindingTest, ExportsBindByPlainOrContractDecoratedNameOnly) {
    CDocument* document = NewDocument(L"text\n");
    CPluginInstance* plugin = Start(GetParam().fixture);
    ASSERT_NE(nullptr, plugin);
    // Narrows each wide character to one char, which works for the ASCII fixture names used here.
    std::string name(GetParam().fixture, GetParam().fixture + wcslen(GetParam().fixture));
    if (GetParam().binds) {
        EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        EXPECT_EQ(L("PluginInitialise", "PluginDocumentCreate", "PluginDocumentEvent:0"),
                  Exports(name));
        EXPECT_TRUE(plugin->IsEnabled());
    } else {
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
        EXPECT_TRUE(Log(name).empty()) << "no export may be called";
        EXPECT_TRUE(plugin->IsInvalid());
        EXPECT_EQ(5u, plugin->GetInvalidReason());
    }
}

// Four fixtures must bind and two must not.
INSTANTIATE_TEST_SUITE_P(Variants, BindingTest,
                         ::testing::Values(SBindingCase{L"c03", true}, SBindingCase{L"cpp03", true},
                                           SBindingCase{L"c03decorated", true},
                                           SBindingCase{L"c03nounwind", true},
                                           SBindingCase{L"c03mingw", false},
                                           SBindingCase{L"c03noevent", false}));

// ---------------------------------------------------------------------------
// Call protocol

TEST_F(InterfaceTest, IdentifiersAndLazyCreationOncePerDocument) {
    CDocument* first = NewDocument(L"a\n");
    CDocument* second = NewDocument(L"b\n");
    std::vector<SObjectHandle> handles;
    // Records the handle of every entry except document events: PluginInitialise, plus one
    // PluginDocumentCreate per document, three in all.
    hookScript = [&](const SQbTestCall& call) {
        if (std::string(call.name) != "PluginDocumentEvent")
            handles.push_back(call.handle);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(first));
    // A second command on the first document sends only an event, so creation happens once per
    // document, at its first use.
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuItemClick(first, tlib::TString(3, L"Cmd")));
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(second));
    EXPECT_EQ(L("PluginInitialise", "PluginDocumentCreate", "PluginDocumentEvent:0",
                "PluginDocumentEvent:1", "PluginDocumentCreate", "PluginDocumentEvent:0"),
              Log("c03"));
    ASSERT_EQ(3u, handles.size());
    // Initialise gets plug-in 0, object 0; the two documents get objects 1 and 2 in order of first
    // use.
    EXPECT_EQ(0u, handles[0].pluginId);
    EXPECT_EQ(0u, handles[0].objectId);
    EXPECT_EQ(1u, handles[1].objectId);
    EXPECT_EQ(2u, handles[2].objectId);
}

TEST_F(InterfaceTest, EventDataCarriesNamesAndStates) {
    CDocument* document = NewDocument(L"a\n");
    std::vector<std::wstring> seen;
    // Turns each event's data into a string: the menu item name, the check item with its checked
    // flag as 1 or 0, and the radio item clicked with the one it replaces.
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuItemClick))
            seen.push_back(W(*static_cast<SPluginString*>(call.data)));
        if (IsEvent(call, deCheckItemClick)) {
            auto* data = static_cast<SCheckItemData*>(call.data);
            seen.push_back(W(data->name) + L"=" + std::to_wstring(data->checked));
        }
        if (IsEvent(call, deRadioItemClick)) {
            auto* data = static_cast<SRadioItemData*>(call.data);
            seen.push_back(W(data->clicked) + L"<" + W(data->previous));
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    plugin->MenuItemClick(document, tlib::TString(3, L"Cmd"));
    plugin->CheckItemClick(document, tlib::TString(3, L"Chk"), true);
    plugin->CheckItemClick(document, tlib::TString(3, L"Chk"), false);
    plugin->RadioItemClick(document, tlib::TString(2, L"R2"), tlib::TString(2, L"R1"));
    EXPECT_EQ((std::vector<std::wstring>{L"Cmd", L"Chk=1", L"Chk=0", L"R2<R1"}), seen);
}

TEST_F(InterfaceTest, FailingCreateSendsNoEventAndDisables) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        // A create that reports an error fails the command without sending its event, and disables
        // the plug-in.
        return std::string(call.name) == "PluginDocumentCreate" ? qbPluginError : qbNothing;
    };
    CPluginInstance* plugin = Start(L"c03");
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_FALSE(plugin->IsEnabled());
    EXPECT_EQ("Plug-in says no", Handler03().lastCallError);
    // The document counts as announced before the create: the unload still
    // deletes it, then closes.
    EXPECT_EQ(L("PluginInitialise", "PluginDocumentCreate", "PluginDocumentDelete", "PluginClose"),
              Log("c03"));
}

// Where the hook opens a block (the entry name, with :event added for document events) and which
// fixture runs.
struct SBlockCase {
    const char* call;
    const char* plugin;
};

class BlockLeftOpenTest : public InterfaceTest, public ::testing::WithParamInterface<SBlockCase> {};

TEST_P(BlockLeftOpenTest, HostClosesTheBlockAndDisables) {
    CDocument* document = NewDocument(L"a\n");
    std::string where = GetParam().call;
    hookScript = [&](const SQbTestCall& call) {
        std::string entry = call.name;
        // Builds the entry name the same way the log does, so Event:0 can be told apart from other
        // events.
        if (entry == "PluginDocumentEvent")
            entry += ":" + std::to_string(call.event);
        return entry == where ? qbBeginModify : qbNothing;
    };
    std::wstring fixture(GetParam().plugin, GetParam().plugin + strlen(GetParam().plugin));
    CPluginInstance* plugin = Start(fixture);
    // Leaving the block open in either entry fails the command, and the host still closes the
    // block.
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    EXPECT_FALSE(plugin->IsEnabled());
    std::vector<std::string> log = Exports(GetParam().plugin);
    bool evented = std::find(log.begin(), log.end(), "PluginDocumentEvent:0") != log.end();
    EXPECT_EQ(where == "PluginDocumentEvent:0", evented) << "an event follows only a good create";
}

// The create case runs only on the C fixture; the event case runs on both the C and the C++ one.
INSTANTIATE_TEST_SUITE_P(Calls, BlockLeftOpenTest,
                         ::testing::Values(SBlockCase{"PluginDocumentCreate", "c03"},
                                           SBlockCase{"PluginDocumentEvent:0", "c03"},
                                           SBlockCase{"PluginDocumentEvent:0", "cpp03"}));

TEST_F(InterfaceTest, BlockLeftOpenByDeleteIsClosed) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        // A block left open by PluginDocumentDelete is closed by the host, and the delete still
        // reports success.
        return std::string(call.name) == "PluginDocumentDelete" ? qbBeginModify : qbNothing;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    EXPECT_TRUE(plugin->DocumentDelete(document));
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
}

TEST_F(InterfaceTest, UnloadDeletesOnlyKnownDocumentsThenCloses) {
    // Only this document receives a command, so unloading sends one PluginDocumentDelete, for it,
    // before PluginClose. Afterwards the handler holds no interfaces and no strings handed out.
    CDocument* known = NewDocument(L"a\n");
    NewDocument(L"b\n");
    CPluginInstance* plugin = Start(L"cpp03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(known));
    hookLog.clear();
    // Disabling the instance is what unloads it here.
    SetEnabled(plugin, false);
    EXPECT_EQ(L("PluginDocumentDelete", "~probe", "PluginClose", "~probe"), Log("cpp03"));
    EXPECT_EQ(0, Handler03().GetInterfaceCount());
    EXPECT_EQ(0, Handler03().GetStringsOut());
}

// While the plug-in lets go of documents (PluginDocumentDelete on unload,
// then PluginClose), it may not start an operation on a document it kept a
// handle of: the operation would outlive the document or the plug-in.
class StartWhileReleasingTest : public InterfaceTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(StartWhileReleasingTest, IsRefusedAsBusy) {
    CDocument* document = NewDocument(L"a\n");
    // Both ids start invalid; the menu-command event stores the real handle for later use.
    SObjectHandle kept{QB_INVALID_OBJECT_ID, QB_INVALID_OBJECT_ID};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            kept = call.handle;
        // In the parameterised entry, an operation is started on the kept handle during unload.
        // The host must refuse it, run none, leave the document not busy and still finish the
        // unload.
        if (std::string(call.name) == GetParam())
            call.functions->StartBackgroundOperation(kept, 0);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    // Clears the error so that only one raised during the unload is compared.
    Handler03().lastCallError.clear();
    SetEnabled(plugin, false);
    EXPECT_EQ("CPluginInterface_0_3::StartBackgroundOperation() - Document is busy",
              Handler03().lastCallError);
    EXPECT_EQ(0, Handler03().GetRunningOperations());
    EXPECT_FALSE(access.documents[document].busy);
    EXPECT_EQ(0, Handler03().GetInterfaceCount()) << "the unload went through";
}

INSTANTIATE_TEST_SUITE_P(Exports, StartWhileReleasingTest,
                         ::testing::Values("PluginDocumentDelete", "PluginClose"));

// ---------------------------------------------------------------------------
// Exceptions across the boundary

TEST_F(InterfaceTest, HostErrorUnwindsThroughCppFrames) {
    CDocument* document = NewDocument(L"a\n");
    // The hook error is thrown as an exception through the C++ plug-in's frames. The log shows
    // rethrow, then ~probe, after the first event, and the contained-error counter does not move.
    hookScript = [&](const SQbTestCall& call) {
        return IsEvent(call, deMenuCommand) ? qbPluginError : qbNothing;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    int contained = CPluginCall::ContainedErrors();
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    std::vector<std::string> log = Log("cpp03");
    std::vector<std::string> expected = L("PluginInitialise", "~probe", "PluginDocumentCreate",
                                          "~probe", "PluginDocumentEvent:0", "rethrow", "~probe");
    // Entries after the seventh are not compared.
    EXPECT_EQ(expected, std::vector<std::string>(log.begin(), log.begin() + 7));
    EXPECT_EQ(contained, CPluginCall::ContainedErrors()) << "the error was thrown, not recorded";
    EXPECT_EQ("Plug-in says no", Handler03().lastCallError);
}

TEST_F(InterfaceTest, PluginsOwnExceptionFailsTheCall) {
    CDocument* document = NewDocument(L"a\n");
    // An exception the C++ plug-in throws itself fails the command and disables the plug-in.
    hookScript = [&](const SQbTestCall& call) {
        return IsEvent(call, deMenuCommand) ? qbThrow : qbNothing;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_FALSE(plugin->IsEnabled());
}

TEST_F(InterfaceTest, FramesWithoutUnwindInformationAreContained) {
    CDocument* document = NewDocument(L"one\n");
    std::vector<int> results;
    // With c03nounwind, GetNumLines on unknown object 999 yields 0 and the length of line "one"
    // yields 3. The contained-error counter rises by three across the three calls, and the command
    // still fails.
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand)) {
            // Hostile calls from beneath a C frame without unwind tables:
            // each returns a zero result instead of throwing.
            SObjectHandle bogus{call.handle.pluginId, 999};
            results.push_back(call.functions->GetNumLines(bogus));
            results.push_back(call.functions->GetLineLength(call.handle, 0));
            // Insert with a null text leaves the document unchanged, as the later text check
            // shows.
            call.functions->Insert(nullptr);
            return qbPluginError;
        }
        return qbNothing;
    };
    CPluginInstance* plugin = Start(L"c03nounwind");
    int contained = CPluginCall::ContainedErrors();
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ((std::vector<int>{0, 3}), results);
    EXPECT_EQ(contained + 3, CPluginCall::ContainedErrors());
    // The first error is the one reported.
    EXPECT_EQ("THashTable::operator []() - Key does not exist", Handler03().lastCallError);
    EXPECT_FALSE(plugin->IsEnabled());
    EXPECT_EQ(L"one\n", Text(document));

    // A C++ plug-in's exception path still works afterwards.
    hookScript = [&](const SQbTestCall& call) {
        return IsEvent(call, deMenuCommand) ? qbPluginError : qbNothing;
    };
    // A C++ instance started after the contained errors still reports the hook error, and the same
    // message reaches lastCallError.
    CPluginInstance* cpp = Start(L"cpp03");
    EXPECT_EQ(PLUGIN_FAILED, cpp->MenuCommand(document));
    EXPECT_EQ("Plug-in says no", Handler03().lastCallError);
}
