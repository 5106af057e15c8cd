// Interface 0.3 with real test plug-ins (plugins/), a real handler and
// hidden JInkwell documents: binding, the call protocol, every host function
// with good and hostile arguments, strings, temporary files, saves, and
// background operations with Invoke.
#include "InterfaceFixture.h"

#include "plugin-host/interfaces/CPluginCall.h"
#include "plugin-host/interfaces/CPluginCallGuard.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include "base/TArray.h"
#include "framework/Application.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>

namespace {

// Collects any number of narrow string arguments into a vector, so an expected export log can be
// written inline, for example L("PluginInitialise", "PluginClose") gives a two-entry vector to
// compare with Log() or Exports().
template <class... T> std::vector<std::string> L(T... entries) {
    return std::vector<std::string>{entries...};
}

// A text that ends right at an inaccessible page: reading one unit past its
// length faults.
class CGuardedText {
public:
    // Commits two pages and makes the second one inaccessible, then copies the text so its last
    // unit sits just before that page. With 4096-byte pages and the text L"Q", the copy starts at
    // base + 4094. No terminating zero is written, so a reader that goes by the length succeeds
    // and one that reads a single unit further faults.
    explicit CGuardedText(const std::wstring& text) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        base = static_cast<char*>(
            VirtualAlloc(nullptr, page * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        // Only the second page loses access; the first stays readable and writable for the copy
        // below.
        VirtualProtect(base + page, page, PAGE_NOACCESS, &old);
        // The subtraction is in wchar_t units, so the text ends exactly at the page boundary
        // whatever its length, as long as it fits in one page.
        wchar_t* at = reinterpret_cast<wchar_t*>(base + page) - text.size();
        std::memcpy(at, text.data(), text.size() * sizeof(wchar_t));
        // The string carries only a length and a pointer and has no terminator.
        value = SPluginString{static_cast<uint32_t>(text.size()), at};
    }
    // A size of zero with MEM_RELEASE frees the whole two-page reservation, including the
    // protected page.
    ~CGuardedText() { VirtualFree(base, 0, MEM_RELEASE); }
    // The string handed to host functions; it points into this object's pages and is valid only
    // while the object lives.
    SPluginString value;

private:
    // Start of the two-page region: the address VirtualAlloc returned, kept for the release.
    char* base;
};

// A source holding fixed bytes.
class CBytesSource : public Flow::ISource {
public:
    // A source that delivers its whole text in one read, as raw UTF-16 bytes.
    explicit CBytesSource(std::wstring text) : text(std::move(text)) {}
    // Reports data until the first read has happened.
    bool HasData() override { return !done; }
    // The first call hands out the text as bytes, two per unit, so L"text" gives 8 bytes. Later
    // calls give the same pointer with zero bytes. Every call returns true. The size is computed
    // before done is set, which is what makes the first call the one that carries data.
    bool ReadData(const void** data, uint32_t* bytes) override {
        *data = text.data();
        *bytes = done ? 0 : static_cast<uint32_t>(text.size() * 2);
        done = true;
        return true;
    }
    // Reports success without writing to its out argument.
    bool ReadDataSize(uint32_t, const void**) override { return true; }
    // The bytes served; read through data() by ReadData.
    std::wstring text;
    // Set by the first ReadData; HasData turns false from then on.
    bool done = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Binding

struct SBindingCase {
    // Name of a test plug-in under plugins/, passed to Start().
    const wchar_t* fixture;
    // Whether the host should find the fixture's exports and call them.
    bool binds;
};

// Runs one binding check for each fixture listed in the instantiation below.
class BindingTest : public InterfaceTest, public ::testing::WithParamInterface<SBindingCase> {};

// A binding fixture takes its first menu command through initialise, document create and event 0,
// and stays enabled. A non-binding fixture fails the command before any export runs, and ends
// invalid with the reason code 5 that the test expects.
TEST_P(BindingTest, ExportsBindByPlainOrContractDecoratedNameOnly) {
    CDocument* document = NewDocument(L"text\n");
    CPluginInstance* plugin = Start(GetParam().fixture);
    ASSERT_NE(nullptr, plugin);
    // Narrows the wide fixture name unit by unit for the log lookups; the fixture names used here
    // are plain ASCII.
    std::string name(GetParam().fixture, GetParam().fixture + wcslen(GetParam().fixture));
    if (GetParam().binds) {
        EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        // Exports() gives the log entries for this fixture, with each event suffixed by its
        // number.
        EXPECT_EQ(L("PluginInitialise", "PluginDocumentCreate", "PluginDocumentEvent:0"),
                  Exports(name));
        EXPECT_TRUE(plugin->IsEnabled());
    } else {
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
        // An empty log shows that not even PluginInitialise was called.
        EXPECT_TRUE(Log(name).empty()) << "no export may be called";
        EXPECT_TRUE(plugin->IsInvalid());
        EXPECT_EQ(5u, plugin->GetInvalidReason());
    }
}

// Four fixtures bind and two do not; each case below runs as its own test.
INSTANTIATE_TEST_SUITE_P(Variants, BindingTest,
                         ::testing::Values(SBindingCase{L"c03", true}, SBindingCase{L"cpp03", true},
                                           SBindingCase{L"c03decorated", true},
                                           SBindingCase{L"c03nounwind", true},
                                           SBindingCase{L"c03mingw", false},
                                           SBindingCase{L"c03noevent", false}));

// ---------------------------------------------------------------------------
// Call protocol

TEST_F(InterfaceTest, IdentifiersAndLazyCreationOncePerDocument) {
    // Two documents, so the test can check that each gets its own object identifier and its own
    // create call.
    CDocument* first = NewDocument(L"a\n");
    CDocument* second = NewDocument(L"b\n");
    std::vector<SObjectHandle> handles;
    // Records the handle of every non-event export. Those are PluginInitialise and the two
    // PluginDocumentCreate calls, which makes three handles.
    hookScript = [&](const SQbTestCall& call) {
        if (std::string(call.name) != "PluginDocumentEvent")
            handles.push_back(call.handle);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    // The first command on a document initialises the plug-in and creates the document object
    // before sending event 0.
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(first));
    // A second call on the same document sends only its event (1); the document is not created
    // again.
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuItemClick(first, tlib::TString(3, L"Cmd")));
    // The second document gets its own create, then event 0.
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(second));
    EXPECT_EQ(L("PluginInitialise", "PluginDocumentCreate", "PluginDocumentEvent:0",
                "PluginDocumentEvent:1", "PluginDocumentCreate", "PluginDocumentEvent:0"),
              Log("c03"));
    ASSERT_EQ(3u, handles.size());
    // The PluginInitialise handle names the plug-in object itself: plug-in 0, object 0.
    EXPECT_EQ(0u, handles[0].pluginId);
    EXPECT_EQ(0u, handles[0].objectId);
    // Document objects are numbered after the plug-in object, in order of first use: 1 for the
    // first document, 2 for the second.
    EXPECT_EQ(1u, handles[1].objectId);
    EXPECT_EQ(2u, handles[2].objectId);
}

// Each click kind passes its own data block; the hook turns each one into a short text so the
// whole sequence can be compared at once.
TEST_F(InterfaceTest, EventDataCarriesNamesAndStates) {
    CDocument* document = NewDocument(L"a\n");
    std::vector<std::wstring> seen;
    hookScript = [&](const SQbTestCall& call) {
        // A menu item click carries a pointer to the item's name as a plug-in string.
        if (IsEvent(call, deMenuItemClick))
            seen.push_back(W(*static_cast<SPluginString*>(call.data)));
        if (IsEvent(call, deCheckItemClick)) {
            auto* data = static_cast<SCheckItemData*>(call.data);
            // std::to_wstring prints the checked flag as 1 or 0, so a click that checks the item
            // gives L"Chk=1".
            seen.push_back(W(data->name) + L"=" + std::to_wstring(data->checked));
        }
        if (IsEvent(call, deRadioItemClick)) {
            auto* data = static_cast<SRadioItemData*>(call.data);
            // A radio click carries the clicked item and the previously selected one, written here
            // as clicked<previous.
            seen.push_back(W(data->clicked) + L"<" + W(data->previous));
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    // tlib::TString takes the length first, then the text.
    plugin->MenuItemClick(document, tlib::TString(3, L"Cmd"));
    plugin->CheckItemClick(document, tlib::TString(3, L"Chk"), true);
    plugin->CheckItemClick(document, tlib::TString(3, L"Chk"), false);
    plugin->RadioItemClick(document, tlib::TString(2, L"R2"), tlib::TString(2, L"R1"));
    // Four clicks in order give four entries; a check item clicked twice shows both states.
    EXPECT_EQ((std::vector<std::wstring>{L"Cmd", L"Chk=1", L"Chk=0", L"R2<R1"}), seen);
}

TEST_F(InterfaceTest, FailingCreateSendsNoEventAndDisables) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        // Only the create fails. qbPluginError makes the plug-in report an error whose text the
        // test then expects.
        return std::string(call.name) == "PluginDocumentCreate" ? qbPluginError : qbNothing;
    };
    CPluginInstance* plugin = Start(L"c03");
    // The failed create fails the whole command and disables the plug-in; no event is sent.
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_FALSE(plugin->IsEnabled());
    EXPECT_EQ("Plug-in says no", Handler03().lastCallError);
    // The document counts as announced before the create: the unload still
    // deletes it, then closes.
    EXPECT_EQ(L("PluginInitialise", "PluginDocumentCreate", "PluginDocumentDelete", "PluginClose"),
              Log("c03"));
}

// One case: the export, with its event number if it is an event, at which the plug-in opens a
// modify block and returns without closing it.
struct SBlockCase {
    // Export name as the hook builds it, for example "PluginDocumentEvent:0".
    const char* call;
    // Fixture name, narrow, widened before it is passed to Start().
    const char* plugin;
};

// Runs the block check at each export and fixture listed in the instantiation below.
class BlockLeftOpenTest : public InterfaceTest, public ::testing::WithParamInterface<SBlockCase> {};

// The plug-in returns from the chosen export with a modify block still open. The host must close
// the block, fail the command and disable the plug-in. Event 0 appears in the log only when the
// block was opened in the event itself, because a failed create sends no event.
TEST_P(BlockLeftOpenTest, HostClosesTheBlockAndDisables) {
    CDocument* document = NewDocument(L"a\n");
    std::string where = GetParam().call;
    hookScript = [&](const SQbTestCall& call) {
        std::string entry = call.name;
        // Events get their number appended, so the case string can name one event precisely.
        if (entry == "PluginDocumentEvent")
            entry += ":" + std::to_string(call.event);
        // qbBeginModify makes the fixture open a block at that entry and return without ending it.
        return entry == where ? qbBeginModify : qbNothing;
    };
    // Widens the narrow fixture name unit by unit; the names are ASCII.
    std::wstring fixture(GetParam().plugin, GetParam().plugin + strlen(GetParam().plugin));
    CPluginInstance* plugin = Start(fixture);
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    EXPECT_FALSE(plugin->IsEnabled());
    std::vector<std::string> log = Exports(GetParam().plugin);
    bool evented = std::find(log.begin(), log.end(), "PluginDocumentEvent:0") != log.end();
    // True only for the event case: after a bad create no event may be sent.
    EXPECT_EQ(where == "PluginDocumentEvent:0", evented) << "an event follows only a good create";
}

// The create case is run with the C fixture; the event case with both the C and the C++ fixture.
INSTANTIATE_TEST_SUITE_P(Calls, BlockLeftOpenTest,
                         ::testing::Values(SBlockCase{"PluginDocumentCreate", "c03"},
                                           SBlockCase{"PluginDocumentEvent:0", "c03"},
                                           SBlockCase{"PluginDocumentEvent:0", "cpp03"}));

// A block left open by PluginDocumentDelete is closed as well, and the delete still reports
// success.
TEST_F(InterfaceTest, BlockLeftOpenByDeleteIsClosed) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        return std::string(call.name) == "PluginDocumentDelete" ? qbBeginModify : qbNothing;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    EXPECT_TRUE(plugin->DocumentDelete(document));
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
}

TEST_F(InterfaceTest, UnloadDeletesOnlyKnownDocumentsThenCloses) {
    CDocument* known = NewDocument(L"a\n");
    // Announced to the plug-in: the second document never gets a menu command, so the plug-in
    // never hears of it.
    NewDocument(L"b\n");
    CPluginInstance* plugin = Start(L"cpp03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(known));
    // Clears the log so that only the unload's calls are compared below.
    hookLog.clear();
    SetEnabled(plugin, false);
    // In the cpp03 fixture's log, "~probe" follows each export, as the expected lists in this file
    // show. The unload deletes the one known document, then closes.
    EXPECT_EQ(L("PluginDocumentDelete", "~probe", "PluginClose", "~probe"), Log("cpp03"));
    // After the unload, neither interfaces nor strings handed out remain counted.
    EXPECT_EQ(0, Handler03().GetInterfaceCount());
    EXPECT_EQ(0, Handler03().GetStringsOut());
}

// While the plug-in lets go of documents (PluginDocumentDelete on unload,
// then PluginClose), it may not start an operation on a document it kept a
// handle of: the operation would outlive the document or the plug-in.
class StartWhileReleasingTest : public InterfaceTest,
                                public ::testing::WithParamInterface<const char*> {};

// The plug-in keeps the document handle from its menu event. During the chosen unload export it
// tries to start an operation on that handle. The start is refused as busy, no operation runs, the
// document is never marked busy, and the unload still finishes.
TEST_P(StartWhileReleasingTest, IsRefusedAsBusy) {
    CDocument* document = NewDocument(L"a\n");
    // Both identifiers are invalid until the menu event fills them in.
    SObjectHandle kept{QB_INVALID_OBJECT_ID, QB_INVALID_OBJECT_ID};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            kept = call.handle;
        if (std::string(call.name) == GetParam())
            call.functions->StartBackgroundOperation(kept, 0);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    // Cleared so that the error compared below can only come from the unload.
    Handler03().lastCallError.clear();
    SetEnabled(plugin, false);
    EXPECT_EQ("CPluginInterface_0_3::StartBackgroundOperation() - Document is busy",
              Handler03().lastCallError);
    EXPECT_EQ(0, Handler03().GetRunningOperations());
    EXPECT_FALSE(access.documents[document].busy);
    EXPECT_EQ(0, Handler03().GetInterfaceCount()) << "the unload went through";
}

// The refusal is checked during PluginDocumentDelete and during PluginClose.
INSTANTIATE_TEST_SUITE_P(Exports, StartWhileReleasingTest,
                         ::testing::Values("PluginDocumentDelete", "PluginClose"));

// ---------------------------------------------------------------------------
// Exceptions across the boundary

TEST_F(InterfaceTest, HostErrorUnwindsThroughCppFrames) {
    // A host error raised inside a C++ plug-in's export passes through the plug-in's own frames.
    // The fixture logs "rethrow" and then its probe's destruction as the exception passes, and
    // only then does the host catch it.
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        return IsEvent(call, deMenuCommand) ? qbPluginError : qbNothing;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    // Snapshot of the process-wide count of errors recorded instead of thrown, so this test
    // compares a difference only.
    int contained = CPluginCall::ContainedErrors();
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    std::vector<std::string> log = Log("cpp03");
    std::vector<std::string> expected = L("PluginInitialise", "~probe", "PluginDocumentCreate",
                                          "~probe", "PluginDocumentEvent:0", "rethrow", "~probe");
    // Only the first seven entries are compared; the entries of the unload that follows the
    // failure come after them.
    EXPECT_EQ(expected, std::vector<std::string>(log.begin(), log.begin() + 7));
    // An unchanged count shows the error was thrown and not recorded as contained.
    EXPECT_EQ(contained, CPluginCall::ContainedErrors()) << "the error was thrown, not recorded";
    EXPECT_EQ("Plug-in says no", Handler03().lastCallError);
}

TEST_F(InterfaceTest, PluginsOwnExceptionFailsTheCall) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        // qbThrow makes the plug-in throw its own exception out of the export; the host turns it
        // into a failed call and disables the plug-in.
        return IsEvent(call, deMenuCommand) ? qbThrow : qbNothing;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_FALSE(plugin->IsEnabled());
}

// With the fixture whose frames lack unwind information, host errors are recorded instead of
// thrown. Each bad call returns a zero result and the plug-in goes on. The first recorded error is
// the one reported, and the document stays unchanged.
TEST_F(InterfaceTest, FramesWithoutUnwindInformationAreContained) {
    CDocument* document = NewDocument(L"one\n");
    std::vector<int> results;
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand)) {
            // Hostile calls from beneath a C frame without unwind tables:
            // each returns a zero result instead of throwing.
            SObjectHandle bogus{call.handle.pluginId, 999};
            // Unknown object: recorded, and 0 comes back instead of a line count.
            results.push_back(call.functions->GetNumLines(bogus));
            results.push_back(call.functions->GetLineLength(call.handle, 0));
            call.functions->Insert(nullptr);
            // The plug-in's own error is then the third contained error, after the two bad calls.
            return qbPluginError;
        }
        return qbNothing;
    };
    CPluginInstance* plugin = Start(L"c03nounwind");
    int contained = CPluginCall::ContainedErrors();
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ((std::vector<int>{0, 3}), results);
    // Three contained errors: the unknown object, the null block, and the plug-in's own error.
    EXPECT_EQ(contained + 3, CPluginCall::ContainedErrors());
    // The first error is the one reported.
    EXPECT_EQ("THashTable::operator []() - Key does not exist", Handler03().lastCallError);
    EXPECT_FALSE(plugin->IsEnabled());
    EXPECT_EQ(L"one\n", Text(document));

    // A C++ plug-in's exception path still works afterwards.
    hookScript = [&](const SQbTestCall& call) {
        return IsEvent(call, deMenuCommand) ? qbPluginError : qbNothing;
    };
    CPluginInstance* cpp = Start(L"cpp03");
    EXPECT_EQ(PLUGIN_FAILED, cpp->MenuCommand(document));
    EXPECT_EQ("Plug-in says no", Handler03().lastCallError);
}

// ---------------------------------------------------------------------------
// Host functions, good and hostile, from C and from C++

struct SFunctionCase {
    // Case name, used in the generated test name.
    const char* name;
    // Optional setup on the document before the plug-in runs, such as marking it as being saved;
    // null for none.
    std::function<void(InterfaceTest&, CDocument*)> prepare;
    // Calls made from inside the plug-in's menu event.
    std::function<void(const SQbTestCall&)> call;
    const char* error;   // null: the call succeeds
    const wchar_t* text; // the document afterwards
};

// Fixed texts that the cases pass to S(), at namespace scope so they outlive every case.
const std::wstring lineA = L"a", lineB = L"b", lineZ = L"z", insertX = L"X";

// The table of host-function cases. It is built afresh at each call in the same order, so an index
// stays tied to the same case in the test, in the parameter list and in the name generator. Every
// case starts from the document L"one\ntwo\n". A null error means the command must succeed; a null
// text means the document is not compared.
std::vector<SFunctionCase> FunctionCases() {
    // Shorthand for the table of host functions passed with each call.
    auto f = [](const SQbTestCall& c) { return c.functions; };
    return {
        {"Insert", nullptr,
         [=](const SQbTestCall& c) {
             // Index 0 is the start of the document: L"X" goes before L"one".
             SBlockIndexText b{c.handle, 0, S(insertX)};
             f(c)->Insert(&b);
         },
         nullptr, L"Xone\ntwo\n"},
        {"InsertLoc", nullptr,
         [=](const SQbTestCall& c) {
             SBlockLocationText b{c.handle, {1, 1}, S(insertX)};
             f(c)->InsertLoc(&b);
         },
         nullptr, L"one\ntXwo\n"},
        {"Remove", nullptr,
         [=](const SQbTestCall& c) {
             // On L"one\ntwo\n" this range takes L"one\n" and leaves L"two\n".
             SBlockRange b{c.handle, 0, 3};
             f(c)->Remove(&b);
         },
         nullptr, L"two\n"},
        {"RemoveLengthLoc", nullptr,
         [=](const SQbTestCall& c) {
             SBlockLocationLength b{c.handle, {0, 1}, 2};
             f(c)->RemoveLengthLoc(&b);
         },
         nullptr, L"one\no\n"},
        {"ReplaceLength", nullptr,
         [=](const SQbTestCall& c) {
             // Units 4 to 6 are L"two"; replacing those three with L"X" gives L"one\nX\n".
             SBlockIndexLengthText b{c.handle, 4, 3, S(insertX)};
             f(c)->ReplaceLength(&b);
         },
         nullptr, L"one\nX\n"},
        {"ReplaceLine", nullptr,
         [=](const SQbTestCall& c) {
             SBlockLineText b{c.handle, 1, S(lineZ)};
             f(c)->ReplaceLine(&b);
         },
         nullptr, L"one\nz\n"},
        {"InsertLines", nullptr,
         [=](const SQbTestCall& c) {
             SPluginString lines[] = {S(lineA), S(lineB)};
             SBlockInsertLines b{c.handle, 0, lines, 2};
             f(c)->InsertLines(&b);
         },
         nullptr, L"a\nb\none\ntwo\n"},
        {"ReplaceLines", nullptr,
         [=](const SQbTestCall& c) {
             SPluginString lines[] = {S(lineZ)};
             SBlockReplaceLines b{c.handle, 0, 2, lines, 1};
             f(c)->ReplaceLines(&b);
         },
         nullptr, L"z\n"},
        {"RemoveLines", nullptr,
         [=](const SQbTestCall& c) {
             SBlockFirstCount b{c.handle, 0, 1};
             f(c)->RemoveLines(&b);
         },
         nullptr, L"two\n"},
        {"InvokeOnUiThread", nullptr,
         [=](const SQbTestCall& c) {
             SBlockIndexText b{c.handle, 0, S(insertX)};
             // On the user-interface thread, Invoke with pfInsert gives the same text as a direct
             // Insert, and the call succeeds.
             f(c)->Invoke(pfInsert, &b);
         },
         nullptr, L"Xone\ntwo\n"},
        {"GuardedStringsReadExactly", nullptr,
         [=](const SQbTestCall& c) {
             // Both Insert and Write receive a one-unit string that ends at an inaccessible page.
             // The case passes only if neither function reads past the given length.
             CGuardedText text(L"Q");
             SBlockIndexText b{c.handle, 0, text.value};
             f(c)->Insert(&b);
             f(c)->Write(c.handle, text.value, false);
         },
         nullptr, nullptr},
        {"NullBlock", nullptr, [=](const SQbTestCall& c) { f(c)->Insert(nullptr); },
         "CPluginInterface_0_3::Insert() - Invalid arguments", L"one\ntwo\n"},
        {"NullTextWithLength", nullptr,
         [=](const SQbTestCall& c) {
             // A nonzero length with null data is refused as an invalid string.
             SBlockIndexText b{c.handle, 0, {3, nullptr}};
             f(c)->Insert(&b);
         },
         "CPluginInterface_0_3::Insert() - Invalid string", L"one\ntwo\n"},
        {"HugeLength", nullptr,
         [=](const SQbTestCall& c) {
             // A length with the top bit set, 0x80000000, is refused although the data holds one
             // unit.
             SBlockLineText b{c.handle, 0, {0x80000000u, L"x"}};
             f(c)->ReplaceLine(&b);
         },
         "CPluginInterface_0_3::ReplaceLine() - Invalid string", L"one\ntwo\n"},
        {"NegativeCount", nullptr,
         [=](const SQbTestCall& c) {
             // A negative line count is refused even though the array is null.
             SBlockInsertLines b{c.handle, 0, nullptr, -1};
             f(c)->InsertLines(&b);
         },
         "CPluginInterface_0_3::InsertLines() - Invalid arguments", L"one\ntwo\n"},
        {"NullLinesWithCount", nullptr,
         [=](const SQbTestCall& c) {
             // Null lines with a count of 2 is refused.
             SBlockReplaceLines b{c.handle, 0, 1, nullptr, 2};
             f(c)->ReplaceLines(&b);
         },
         "CPluginInterface_0_3::ReplaceLines() - Invalid arguments", L"one\ntwo\n"},
        {"PluginHandleAsDocument", nullptr,
         [=](const SQbTestCall& c) {
             // Object 0 of a plug-in is the plug-in object itself, as the identifier test shows,
             // so it has the wrong type for a document function.
             f(c)->GetNumLines(SObjectHandle{c.handle.pluginId, 0});
         },
         "CPluginInterface_0_3::GetDocument() - Invalid object type", nullptr},
        {"UnknownObject", nullptr,
         [=](const SQbTestCall& c) {
             // Object 77 of this plug-in was never handed out, so the lookup fails.
             f(c)->GetNumLines(SObjectHandle{c.handle.pluginId, 77});
         },
         "THashTable::operator []() - Key does not exist", nullptr},
        {"UnknownPlugin", nullptr,
         [=](const SQbTestCall& c) {
             // Plug-in 55 is unknown, so the lookup fails on the plug-in before the object is
             // considered.
             f(c)->GetNumLines(SObjectHandle{55, c.handle.objectId});
         },
         "THashTable::operator []() - Key does not exist", nullptr},
        {"ReleaseDocument", nullptr, [=](const SQbTestCall& c) { f(c)->ReleaseObject(c.handle); },
         "CPluginInterface_0_3::DestroyObject() - Unable to delete object", nullptr},
        {"ReleaseTextSourceTwice", nullptr,
         [=](const SQbTestCall& c) {
             // The first release succeeds; the second finds no such object.
             SObjectHandle source;
             f(c)->GetTextSource(c.handle, &source);
             f(c)->ReleaseObject(source);
             f(c)->ReleaseObject(source);
         },
         "THashTable::operator []() - Key does not exist", nullptr},
        {"DocumentAsSource", nullptr, [=](const SQbTestCall& c) { f(c)->SourceHasData(c.handle); },
         "CPluginInterface_0_3::GetSource() - Invalid object", nullptr},
        {"DocumentAsSink", nullptr,
         [=](const SQbTestCall& c) { f(c)->SinkWriteData(c.handle, "ab", 2); },
         "CPluginInterface_0_3::GetSink() - Invalid object", nullptr},
        {"DocumentAsFileSink", nullptr,
         [=](const SQbTestCall& c) { f(c)->FileSinkClose(c.handle); },
         "CPluginInterface_0_3::GetFileSink() - Invalid object", nullptr},
        {"NullOutPointer", nullptr,
         [=](const SQbTestCall& c) { f(c)->GetLine(c.handle, 0, nullptr); },
         "CPluginInterface_0_3::GetLine() - Invalid arguments", nullptr},
        {"ForeignStringFreed", nullptr,
         [=](const SQbTestCall& c) {
             // A string the host never handed out cannot be freed.
             f(c)->FreeString(SPluginString{1, L"x"});
         },
         "CPluginInterface_0_3::FreeString() - Invalid string", nullptr},
        {"StringFreedTwice", nullptr,
         [=](const SQbTestCall& c) {
             // The line string is freed once correctly; the second free of the same string is
             // refused.
             SPluginString line;
             f(c)->GetLine(c.handle, 0, &line);
             f(c)->FreeString(line);
             f(c)->FreeString(line);
         },
         "CPluginInterface_0_3::FreeString() - Invalid string", nullptr},
        {"PluginErrorEmpty", nullptr,
         [=](const SQbTestCall& c) {
             // An empty message still fails the call; the recorded error is then the empty string.
             SPluginString empty{0, nullptr};
             f(c)->PluginError(&empty);
         },
         "", nullptr},
        {"PluginError1252", nullptr,
         [=](const SQbTestCall& c) {
             // A message with non-ASCII characters is recorded as the narrow bytes the case
             // expects.
             std::wstring text = L"caf\u00e9 \u20ac";
             SPluginString message = S(text);
             f(c)->PluginError(&message);
         },
         "caf\xe9 \x80", nullptr},
        {"InvokeUnlistedIndex", nullptr,
         [=](const SQbTestCall& c) {
             // pfGetNumLines is a real function index, but it is not one Invoke accepts.
             SBlockDocument b{c.handle};
             f(c)->Invoke(pfGetNumLines, &b);
         },
         "CPluginInterfaceHandler_0_3::Invoke() - Invalid function index", nullptr},
        {"InvokeIndexPastTable", nullptr,
         [=](const SQbTestCall& c) {
             SBlockDocument b{c.handle};
             // An index far beyond the end of the function table is refused with the same error as
             // an unlisted one.
             f(c)->Invoke(4000000000u, &b);
         },
         "CPluginInterfaceHandler_0_3::Invoke() - Invalid function index", nullptr},
        {"InvokeNullBlock", nullptr, [=](const SQbTestCall& c) { f(c)->Invoke(pfInsert, nullptr); },
         "CPluginInterfaceHandler_0_3::Invoke() - Invalid arguments", nullptr},
        {"InvokeErrorOnUiThread", nullptr,
         [=](const SQbTestCall& c) {
             // An error reported through Invoke is recorded as "Invoke error", not as the
             // plug-in's text.
             std::wstring text = L"bad";
             SPluginString message = S(text);
             f(c)->Invoke(pfPluginError, &message);
         },
         "Invoke error", nullptr},
        {"EditWhileSaving",
         [](InterfaceTest& t, CDocument* d) { t.access.documents[d].saving = true; },
         [=](const SQbTestCall& c) {
             SBlockIndexText b{c.handle, 0, S(insertX)};
             f(c)->Insert(&b);
         },
         "CPluginInterface_0_3::Insert() - Document is being saved", L"one\ntwo\n"},
        {"TextSourceWhileSaving",
         [](InterfaceTest& t, CDocument* d) { t.access.documents[d].saving = true; },
         [=](const SQbTestCall& c) {
             SObjectHandle source;
             f(c)->GetTextSource(c.handle, &source);
         },
         "CPluginInterface_0_3::GetTextSource() - Document is being saved", nullptr},
        {"StartOnBusyDocument",
         [](InterfaceTest& t, CDocument* d) { t.access.documents[d].busy = true; },
         [=](const SQbTestCall& c) { f(c)->StartBackgroundOperation(c.handle, 1); },
         "CPluginInterface_0_3::StartBackgroundOperation() - Document is busy", nullptr},
        {"DirectoryOfFilePlugin", nullptr,
         [=](const SQbTestCall& c) {
             // A plug-in started from a single file, not a folder, has no directory to report.
             SPluginString directory;
             f(c)->GetPluginDirectory(c.handle, &directory);
         },
         "CPluginInstance::GetPluginDirectory() - Plug-in is not a directory plug-in", nullptr},
    };
}

// One test run: the fixture, and the index of its case in FunctionCases().
struct SFunctionParam {
    const wchar_t* plugin;
    size_t index;
};

// Runs every function case with each of the three fixtures listed in FunctionParams().
class HostFunctionTest : public InterfaceTest,
                         public ::testing::WithParamInterface<SFunctionParam> {};

// Copies the case out of a freshly built table and applies its setup before the plug-in starts. It
// then runs the case's calls inside the plug-in's menu event. An error case must fail with exactly
// the case's text and disable the plug-in; a good case must succeed and leave it enabled. In every
// case no modify block may be left open.
TEST_P(HostFunctionTest, ResultTextAndFailure) {
    SFunctionCase test = FunctionCases()[GetParam().index];
    CDocument* document = NewDocument(L"one\ntwo\n");
    if (test.prepare)
        test.prepare(*this, document);
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            test.call(call);
        return 0;
    };
    CPluginInstance* plugin = Start(GetParam().plugin);
    // The result of the command, compared with PLUGIN_FAILED or PLUGIN_DONE below.
    uint8_t result = plugin->MenuCommand(document);
    if (test.error) {
        EXPECT_EQ(PLUGIN_FAILED, result);
        EXPECT_EQ(test.error, Handler03().lastCallError);
        EXPECT_FALSE(plugin->IsEnabled());
    } else {
        // On an unexpected failure, the recorded error is printed with the failure message.
        EXPECT_EQ(PLUGIN_DONE, result) << Handler03().lastCallError;
        EXPECT_TRUE(plugin->IsEnabled());
    }
    if (test.text) {
        EXPECT_EQ(test.text, Text(document));
    }
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
}

// Builds the parameter list: the product of three fixtures and all cases. With N cases this gives
// 3N tests, ordered fixture by fixture.
std::vector<SFunctionParam> FunctionParams() {
    std::vector<SFunctionParam> params;
    size_t count = FunctionCases().size();
    for (const wchar_t* plugin : {L"c03", L"cpp03", L"c03nounwind"})
        for (size_t i = 0; i < count; i++)
            params.push_back(SFunctionParam{plugin, i});
    return params;
}

// Names each test as fixture_case, for example c03_Insert; the wide fixture name is narrowed unit
// by unit.
INSTANTIATE_TEST_SUITE_P(Table, HostFunctionTest, ::testing::ValuesIn(FunctionParams()),
                         [](const ::testing::TestParamInfo<SFunctionParam>& info) {
                             std::wstring plugin(info.param.plugin);
                             return std::string(plugin.begin(), plugin.end()) + "_" +
                                    FunctionCases()[info.param.index].name;
                         });

// ---------------------------------------------------------------------------
// Strings, temporary files, directory, message box, menu services

TEST_F(InterfaceTest, ReturnedStringsAreFreshExactAndCounted) {
    CDocument* document = NewDocument(L"one\n\nthree\n");
    std::vector<SPluginString> strings;
    int outDuring = -1;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        for (int line : {0, 0, 1}) {
            SPluginString text{};
            call.functions->GetLine(call.handle, line, &text);
            strings.push_back(text);
        }
        // Taken while all three strings are still held by the plug-in.
        outDuring = Handler03().GetStringsOut();
        // Only the first string is freed; the other two are left for the unload to free.
        call.functions->FreeString(strings[0]);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_EQ(3u, strings.size());
    EXPECT_EQ(3, outDuring);
    // Two reads of the same line give separate allocations, so freeing one leaves the other valid.
    EXPECT_NE(strings[0].data, strings[1].data) << "each call gives a new allocation";
    EXPECT_EQ(L"one", W(strings[1]));
    // The empty line comes back with length 0 but with a non-null pointer.
    EXPECT_EQ(0u, strings[2].length);
    EXPECT_NE(nullptr, strings[2].data) << "an empty result is never null";
    // Three handed out, one freed: two remain counted until the plug-in closes.
    EXPECT_EQ(2, Handler03().GetStringsOut());
    SetEnabled(plugin, false);
    EXPECT_EQ(0, Handler03().GetStringsOut()) << "Close frees what the plug-in kept";
}

// A temporary file sink made during a call can be written, closed and read back within the call.
// The file is gone once the call has returned.
TEST_F(InterfaceTest, TemporaryFilesLiveForTheCall) {
    CDocument* document = NewDocument(L"a\n");
    std::wstring path;
    bool existed = false;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        std::wstring extension = L"txt";
        // The extension is passed without its dot; the resulting path ends in ".txt".
        SFileSinkInfo info = call.functions->CreateTemporaryFileSink(call.handle, S(extension));
        path = W(info.path);
        call.functions->FileSinkWriteData(info.sink, "abc", 3);
        call.functions->FileSinkClose(info.sink);
        // Reads the file from inside the call, after the sink was closed, to show it exists with
        // the three bytes written.
        existed = ReadBytes(path) == std::vector<uint8_t>{'a', 'b', 'c'};
        // The sink object and the path string are both handed back before the call returns.
        call.functions->ReleaseObject(info.sink);
        call.functions->FreeString(info.path);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    EXPECT_TRUE(existed);
    EXPECT_EQ(L".txt", path.substr(path.size() - 4));
    // Checked after the command: the file did not outlive the call.
    EXPECT_FALSE(FileExists(path));
}

// Two temporary files are made and only the second is closed. The open one fails the call. The
// host still tries every file, deleting the closed one at once, and the open one goes when the
// failure unloads the plug-in.
TEST_F(InterfaceTest, FileLeftOpenFailsAfterEveryFileWasTried) {
    CDocument* document = NewDocument(L"a\n");
    std::vector<std::wstring> paths;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        std::wstring extension = L"tmp";
        for (int i = 0; i < 2; i++) {
            // Each path is copied and freed at once, so only the first sink is left open at the
            // end of the call.
            SFileSinkInfo info = call.functions->CreateTemporaryFileSink(call.handle, S(extension));
            paths.push_back(W(info.path));
            call.functions->FreeString(info.path);
            if (i == 1) { // the first stays open
                call.functions->FileSinkClose(info.sink);
                call.functions->ReleaseObject(info.sink);
            }
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    ASSERT_EQ(2u, paths.size());
    // The open first file did not stop the host from deleting the second.
    EXPECT_FALSE(FileExists(paths[1])) << "the second file was deleted all the same";
    // The failure unloaded the plug-in, which closed the open sink; the file
    // went with the interface.
    EXPECT_FALSE(FileExists(paths[0]));
}

TEST_F(InterfaceTest, TemporaryFileExtensionsAreChecked) {
    CDocument* document = NewDocument(L"a\n");
    // Refused forms: empty, leading dot, trailing dot, double dot, path parts, colon, slash,
    // seventeen characters, and an embedded zero.
    const wchar_t* bad[] = {
        L"", L".txt", L"txt.", L"a..b", L"..\\x", L"a:b", L"a/b", L"abcdefghijklmnopq", L"t\0x"};
    std::vector<std::string> errors;
    for (const wchar_t* extension : bad) {
        // The last entry holds a zero, so wcslen would stop after L"t". Its three units are given
        // explicitly, and the pointer comparison picks out that entry.
        std::wstring text(extension, extension == bad[8] ? 3 : wcslen(extension));
        hookScript = [&](const SQbTestCall& call) {
            if (IsEvent(call, deMenuCommand))
                call.functions->CreateTemporaryFileSink(call.handle, S(text));
            return 0;
        };
        // A fresh copy for each case: a failure disables the plug-in.
        CPluginInstance* plugin = Start(L"cpp03", L"Ext" + std::to_wstring(errors.size()));
        ASSERT_NE(nullptr, plugin);
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document)) << "extension " << errors.size();
        // The error is collected per case and checked after the loop, so one mismatch does not
        // hide the others.
        errors.push_back(Handler03().lastCallError);
    }
    for (const std::string& error : errors)
        EXPECT_EQ("CPluginInterface_0_3::CreateTemporaryFileSink() - Invalid file extension",
                  error);
    // A counter still at zero shows that no case got as far as making a file.
    EXPECT_EQ(0, access.temporaryCounter) << "no file was made";
}

// A plug-in started as a folder, with true as the third argument to Start, gets its own folder's
// path ending in a backslash.
TEST_F(InterfaceTest, FolderPluginGetsItsDirectory) {
    CDocument* document = NewDocument(L"a\n");
    std::wstring directory;
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand)) {
            SPluginString text{};
            call.functions->GetPluginDirectory(call.handle, &text);
            directory = W(text);
            call.functions->FreeString(text);
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03", L"Folded", true);
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    // The folder under the plug-ins folder that Start used for this copy.
    EXPECT_EQ(PluginsFolder() + L"Folded\\", directory);
}

TEST_F(InterfaceTest, MessageBoxAndMenuServicesReachTheHandlesWindow) {
    CDocument* document = NewDocument(L"a\n");
    // The answer that the box gives back to the plug-in.
    access.boxAnswer = IDNO;
    int answer = 0;
    bool checkedBefore = true, checkedAfter = false;
    std::wstring selected;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        std::wstring text = L"Question?", check = L"Chk", radio = L"R1";
        // The result is whatever access.boxAnswer holds.
        answer = CallMessageBox(call.functions, call.handle, S(text), MB_YESNO | MB_ICONQUESTION);
        checkedBefore = call.functions->IsMenuItemChecked(call.handle, S(check));
        call.functions->SetMenuItemChecked(call.handle, S(check), true);
        checkedAfter = call.functions->IsMenuItemChecked(call.handle, S(check));
        call.functions->SetSelectedRadioItem(call.handle, S(radio));
        SPluginString out{};
        // The radio group is named by one of its items; the selected item comes back as a fresh
        // string, freed below.
        call.functions->GetSelectedRadioItem(call.handle, S(radio), &out);
        selected = W(out);
        call.functions->FreeString(out);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << Handler03().lastCallError;
    EXPECT_EQ(IDNO, answer);
    ASSERT_EQ(1u, access.boxes.size());
    // The box is recorded as its text, a bar, and its style flags in decimal.
    EXPECT_EQ("Question?|" + std::to_string(MB_YESNO | MB_ICONQUESTION), access.boxes[0]);
    // The item starts unchecked, and the set call is seen by the next read.
    EXPECT_FALSE(checkedBefore);
    EXPECT_TRUE(checkedAfter);
    EXPECT_EQ(L"R1", selected);
}

// Function 34's box belongs to the document of the handle it is given, not
// to whichever document was used last or is active.
TEST_F(InterfaceTest, MessageBoxGoesToTheHandlesDocument) {
    CDocument* first = NewDocument(L"a\n");
    CDocument* second = NewDocument(L"b\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            CallMessageBox(call.functions, call.handle, S(L"Whose?"), MB_OK);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    // The order second, first, second means the document of each box differs from the one used
    // just before it.
    for (CDocument* document : {second, first, second})
        ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << Handler03().lastCallError;
    EXPECT_EQ((std::vector<CDocument*>{second, first, second}), access.boxDocuments);
}

// ---------------------------------------------------------------------------
// Saves

TEST_F(InterfaceTest, ThreeSaveHandlersGetTheirIndexesAndOneEnd) {
    // Three save handlers serve two saves in a row. Each handler gets its own index, and its own
    // fresh source object, in every save. The save-finished event (3) is sent once per save.
    CDocument* document = NewDocument(L"a\n");
    std::vector<uint32_t> indexes;
    std::vector<uint32_t> sources;
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            return int(qbAnswerThree);
        if (IsEvent(call, deSaveProcess)) {
            auto* data = static_cast<SSaveProcessData*>(call.data);
            indexes.push_back(data->index);
            sources.push_back(data->source.objectId);
            // Copy the source into the sink, as a filter does.
            const void* bytes;
            uint32_t size;
            while (call.functions->SourceHasData(data->source)) {
                call.functions->SourceReadData(data->source, &bytes, &size);
                if (size)
                    call.functions->SinkWriteData(data->sink, bytes, size);
            }
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    // Two saves with the same plug-in, to show that indexes and objects do not carry over from one
    // save to the next.
    for (int save = 0; save < 2; save++) {
        tlib::TArray<ISaveHandler*> handlers;
        ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
        ASSERT_EQ(3, handlers._GetCount());
        CBytesSink sink;
        for (int i = 0; i < 3; i++) {
            CBytesSource source(L"text");
            // Each handler gets its own source with L"text", so after three handlers the sink
            // holds the text three times.
            EXPECT_FALSE(handlers[i]->Process(&source, &sink));
        }
        EXPECT_EQ(L"texttexttext", sink.text);
        for (int i = 0; i < 3; i++) {
            // Every handler is ended and deleted, though only one save-finished event is expected
            // per save.
            EXPECT_FALSE(handlers[i]->End(false));
            delete handlers[i];
        }
    }
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 2, 0, 1, 2}), indexes);
    int ends = 0;
    for (const std::string& entry : Log("cpp03"))
        ends += entry == "PluginDocumentEvent:3";
    EXPECT_EQ(2, ends) << "one end per save, from handler 0";
    // Two saves registered two objects per handler: all distinct.
    std::set<uint32_t> distinct(sources.begin(), sources.end());
    // Three handlers times two saves gives six different source objects.
    EXPECT_EQ(6u, distinct.size());
    EXPECT_TRUE(plugin->IsEnabled());
}

// The plug-in's answer for the number of handlers is checked. 0, 1 and 64 are taken as given; 65
// fails the call and yields no handlers.
TEST_F(InterfaceTest, SaveHandlerAnswersAreChecked) {
    CDocument* document = NewDocument(L"a\n");
    struct SCase {
        uint32_t answer;
        uint8_t result;
        int handlers;
    } cases[] = {
        {0, PLUGIN_DONE, 0}, {1, PLUGIN_DONE, 1}, {64, PLUGIN_DONE, 64}, {65, PLUGIN_FAILED, 0}};
    CPluginInstance* plugin = Start(L"c03");
    for (const SCase& test : cases) {
        hookScript = [&](const SQbTestCall& call) {
            if (IsEvent(call, deGetSaveHandlers))
                *static_cast<uint32_t*>(call.data) = test.answer;
            return 0;
        };
        // Re-enabled before each answer, so the failure from 65 cannot affect the other cases.
        SetEnabled(plugin, true);
        tlib::TArray<ISaveHandler*> handlers;
        EXPECT_EQ(test.result, plugin->GetSaveHandlers(document, handlers)) << test.answer;
        EXPECT_EQ(test.handlers, handlers._GetCount());
        for (int i = 0; i < handlers._GetCount(); i++)
            delete handlers[i];
    }
}

// A source kept from a save's Process is detached when the save ends. Using it in a later call
// fails as no longer valid, not as unknown.
TEST_F(InterfaceTest, SaveObjectsAreDetachedWhenTheSaveEnds) {
    CDocument* document = NewDocument(L"a\n");
    SObjectHandle kept{};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        if (IsEvent(call, deSaveProcess))
            kept = static_cast<SSaveProcessData*>(call.data)->source;
        if (IsEvent(call, deMenuCommand))
            call.functions->SourceHasData(kept);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    {
        tlib::TArray<ISaveHandler*> handlers;
        ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
        CBytesSource source(L"x");
        CBytesSink sink;
        handlers[0]->Process(&source, &sink);
        handlers[0]->End(false);
        delete handlers[0];
    }
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ("CPluginInterface_0_3::GetSource() - Object no longer valid",
              Handler03().lastCallError);
}

// A reload replaces the document's text: a text source the plug-in kept
// from before reaches nothing, while one of another document still reads.
TEST_F(InterfaceTest, AReloadDetachesTheDocumentsTextSources) {
    // Each document's text source is kept by document key, then read after one document is
    // reloaded.
    CDocument* document = NewDocument(L"a\n");
    CDocument* other = NewDocument(L"b\n");
    std::map<uint32_t, SObjectHandle> kept;
    bool read = false;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        // The first pass takes a source from each document; the second pass reads the kept one.
        if (read) {
            call.functions->SourceHasData(kept[call.key]);
        } else {
            SObjectHandle source;
            call.functions->GetTextSource(call.handle, &source);
            kept[call.key] = source;
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(other));
    // The reload is of the first document only.
    handler->DocumentReload(document);
    read = true;
    // The other document's source is untouched by the reload and still reads.
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(other)) << "another document's source still reads";
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ("CPluginInterface_0_3::GetSource() - Object no longer valid",
              Handler03().lastCallError);
}

// A save handler's calls are a use of the plug-in and of the document: a
// nested loop inside them (a box the plug-in shows) can neither call the
// plug-in again nor let another call work on the document.
class SaveHandlerUseTest : public InterfaceTest,
                           public ::testing::WithParamInterface<const wchar_t*> {};

// While a save handler's Process and the save-finished event run, the guard refuses both the
// plug-in, even for another document, and the document, even without a plug-in. After the save
// both are free again.
TEST_P(SaveHandlerUseTest, TheSaveCallsHoldThePluginAndTheDocument) {
    CDocument* document = NewDocument(L"a\n");
    CDocument* other = NewDocument(L"b\n");
    CPluginInstance* plugin = nullptr;
    std::vector<std::string> seen;
    // Turns a refusal into its text, or "free" when there is none.
    auto text = [](const char* refusal) { return std::string(refusal ? refusal : "free"); };
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        if (IsEvent(call, deSaveProcess) || IsEvent(call, deSaveFinished))
            seen.push_back(text(CPluginCallGuard::Refusal(CPluginCallGuard::KeyOf(plugin), other)) +
                           " | " + text(CPluginCallGuard::Refusal(nullptr, document)));
        return 0;
    };
    plugin = Start(GetParam());
    tlib::TArray<ISaveHandler*> handlers;
    ASSERT_EQ(PLUGIN_DONE, plugin->GetSaveHandlers(document, handlers));
    ASSERT_EQ(1, handlers._GetCount());
    CBytesSource source(L"a\n");
    CBytesSink sink;
    EXPECT_FALSE(handlers[0]->Process(&source, &sink));
    EXPECT_FALSE(handlers[0]->End(false));
    delete handlers[0];
    const std::string during = "CPluginCallGuard::Enter() - Plug-in call in progress | "
                               "CPluginCallGuard::Enter() - Document in use by a plug-in";
    EXPECT_EQ((std::vector<std::string>{during, during}), seen);
    // After the save, the same plug-in may use the same document again.
    EXPECT_EQ(nullptr, CPluginCallGuard::Refusal(CPluginCallGuard::KeyOf(plugin), document))
        << "free again after the save";
    EXPECT_TRUE(plugin->IsEnabled());
}

// The same check with the c03 and c02 fixtures.
INSTANTIATE_TEST_SUITE_P(Interfaces, SaveHandlerUseTest, ::testing::Values(L"c03", L"c02"));

// ---------------------------------------------------------------------------
// Background operations and Invoke

namespace {

// Insert `text` at `index` from a worker, through Invoke.
void InvokeInsert(const SQbTestCall& call, int index, const std::wstring& text) {
    // The block lives on the worker's stack and is handed to Invoke, which must be done with it
    // before it returns.
    SBlockIndexText block{call.handle, index, S(text)};
    call.functions->Invoke(pfInsert, &block);
    // The host is done with the block once Invoke returned.
    std::memset(&block, 0xCC, sizeof(block));
}

} // namespace

// An operation started from the menu event keeps the document busy, under the plug-in's name,
// until it returns. Its inserts go through Invoke. Stopping it signals its interrupt event and
// leaves the rest to the operation. The two inserts end up as L"21a\n" because each goes to index
// 0.
TEST_F(InterfaceTest, BackgroundOperationKeepsTheWindowBusyUntilItEnds) {
    CDocument* document = NewDocument(L"a\n");
    // Manual reset, not signalled at first: the operation waits on it after the interrupt.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> sawValue{false};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 42);
        if (IsEvent(call, deBackgroundOperation)) {
            auto* data = static_cast<SBackgroundOperationData*>(call.data);
            sawValue = data->value == 42;
            InvokeInsert(call, 0, L"1");
            // Stop sets the interrupt event; the operation ends on its own.
            WaitForSingleObject(data->interruptEvent, 10000);
            // Holds the operation after the interrupt, so the test can check that it is still
            // running.
            WaitForSingleObject(release, 10000);
            InvokeInsert(call, 0, L"2");
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    EXPECT_TRUE(access.documents[document].busy);
    EXPECT_EQ("Test Plug-in", access.documents[document].busyName);
    EXPECT_EQ(1, Handler03().GetRunningOperations());
    // The worker's Invoke completes only while this thread pumps messages.
    ASSERT_TRUE(PumpUntil([&] { return Text(document) == L"1a\n"; }));
    // Stop twice: the event stays signalled.
    SetEvent(access.documents[document].interrupt);
    SetEvent(access.documents[document].interrupt);
    // Lets the operation make its second insert and return.
    SetEvent(release);
    // The operation has ended once no operation is counted running.
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_TRUE(sawValue);
    EXPECT_FALSE(access.documents[document].busy);
    EXPECT_EQ(L"21a\n", Text(document));
    EXPECT_TRUE(plugin->IsEnabled());
    EXPECT_TRUE(access.pluginErrors.empty());
    CloseHandle(release);
}

// One way for a background operation to fail, with the error text expected or null.
struct SWorkerFailure {
    // Test name suffix.
    const char* name;
    // What the operation does on its worker thread.
    std::function<void(const SQbTestCall&)> work;
    // Expected recorded error; null when the case does not check it.
    const char* error;
};

class WorkerFailureTest : public InterfaceTest,
                          public ::testing::WithParamInterface<SWorkerFailure> {};

// Whatever the failure, the operation ends, one plug-in error is reported and the plug-in is
// disabled. Any open block is closed and the busy state is cleared.
TEST_P(WorkerFailureTest, FailedOperationDisablesOnce) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation))
            GetParam().work(call);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    // The command itself succeeds; the failure comes later on the worker.
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_EQ(1u, access.pluginErrors.size());
    EXPECT_FALSE(plugin->IsEnabled());
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    EXPECT_FALSE(access.documents[document].busy);
    if (GetParam().error) {
        EXPECT_EQ(GetParam().error, Handler03().lastCallError);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Workers, WorkerFailureTest,
    ::testing::Values(SWorkerFailure{"InvokePluginError",
                                     [](const SQbTestCall& call) {
                                         // A static text, shared by every run of this case, that
                                         // the message points into.
                                         static const std::wstring text = L"worker says no";
                                         SPluginString message = S(text);
                                         // An error reported through Invoke is recorded as "Invoke
                                         // error".
                                         call.functions->Invoke(pfPluginError, &message);
                                     },
                                     "Invoke error"},
                      SWorkerFailure{"BlockLeftOpen",
                                     [](const SQbTestCall& call) {
                                         SBlockDocument block{call.handle};
                                         // The worker opens a block and returns without closing
                                         // it; the host closes it when the operation ends.
                                         call.functions->Invoke(pfBeginModify, &block);
                                     },
                                     nullptr},
                      SWorkerFailure{
                          "DirectCallFromWorker",
                          [](const SQbTestCall& call) { call.functions->GetNumLines(call.handle); },
                          "Incorrect thread"},
                      SWorkerFailure{"TemporaryFileFromWorker",
                                     [](const SQbTestCall& call) {
                                         static const std::wstring extension = L"txt";
                                         // A temporary file may not be made from the worker
                                         // either.
                                         call.functions->CreateTemporaryFileSink(call.handle,
                                                                                 S(extension));
                                     },
                                     "Incorrect thread"}),
    [](const ::testing::TestParamInfo<SWorkerFailure>& info) { return info.param.name; });

// When the thread for an operation cannot be created, the start fails the call and the document is
// neither left busy nor changed.
TEST_F(InterfaceTest, ThreadCreationFailureEndsTheBusyState) {
    CDocument* document = NewDocument(L"a\n");
    // Makes the handler's thread creation fail on every attempt.
    Handler03().failThreadCreation = [] { return true; };
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    EXPECT_EQ("CForegroundThread::CForegroundThread() - CreateThread() failed",
              Handler03().lastCallError);
    EXPECT_FALSE(access.documents[document].busy);
    EXPECT_FALSE(Editor(document)->GetTextChanged());
    EXPECT_EQ(0, Handler03().GetRunningOperations());
}

// Unloading a plug-in with a running operation waits for it. The plug-in is disabled at once, but
// the document delete and close come only after the worker has returned.
TEST_F(InterfaceTest, UnloadWaitsForTheWorker) {
    CDocument* document = NewDocument(L"a\n");
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation))
            WaitForSingleObject(release, 10000);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    // Returns while the worker is still blocked.
    SetEnabled(plugin, false);
    EXPECT_FALSE(plugin->IsEnabled());
    std::vector<std::string> log = Log("c03");
    EXPECT_EQ(log.end(), std::find(log.begin(), log.end(), "PluginClose"))
        << "no unload under a running operation";
    SetEvent(release);
    // Pumping after the release lets the worker end and the deferred unload finish.
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    log = Log("c03");
    ASSERT_GE(log.size(), 2u);
    // The deferred unload still deletes the document before closing.
    EXPECT_EQ("PluginDocumentDelete", log[log.size() - 2]);
    EXPECT_EQ("PluginClose", log.back());
    EXPECT_EQ(0, Handler03().GetInterfaceCount());
    CloseHandle(release);
}

namespace {

// The framework's message boxes answered by a script that pumps messages for
// a while before it answers: a nested modal loop, as a real box runs one.
class CScriptedBoxes {
public:
    // Installs the script as the framework's message-box handler for this object's life. The box's
    // text, title and style are ignored; the script's result is the answer.
    explicit CScriptedBoxes(std::function<int()> script) {
        fw::Application().SetMessageBoxHandler(
            [script](const std::wstring&, const std::wstring&, UINT) { return script(); });
    }
    // Clears the handler, so later boxes no longer run the script.
    ~CScriptedBoxes() { fw::Application().SetMessageBoxHandler(nullptr); }
    // Not copyable: a copy's destructor would clear the handler while the original is still in
    // use.
    CScriptedBoxes(const CScriptedBoxes&) = delete;
    CScriptedBoxes& operator=(const CScriptedBoxes&) = delete;
};

// Dispatches every message that arrives within `milliseconds`.
void PumpFor(DWORD milliseconds) {
    // Pumps at least once even for zero milliseconds, because the loop test comes after the body.
    // The unsigned difference of tick counts stays right across a wraparound of the counter.
    DWORD start = GetTickCount();
    do {
        // Waits at most 5 ms for input, so the loop does not spin while the queue is empty.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    } while (GetTickCount() - start < milliseconds);
}

} // namespace

// Many operations invoke at once, with random counts, pauses and hostile
// indexes, while the user-interface thread pumps and now and then shows a
// box whose nested loop pumps too: sometimes a box inside a box, sometimes a
// box shown as a plug-in call on one of the documents would show it (that
// document's requests wait until the box is gone). No two requests may ever
// be processed at once, each completion is signalled once, and each
// document ends as a model built from the seed says.
TEST_F(InterfaceTest, ConcurrentInvokesAreSerialised) {
    // The seed comes from the clock and is shown with any failure, so a failing run can be
    // repeated with the same choices.
    const unsigned seed = static_cast<unsigned>(GetTickCount());
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Eight documents, each with its own operation in every round.
    const int documents = 8;
    std::vector<CDocument*> docs;
    // By document key: how many inserts the operation makes this round, and the seed for its own
    // generator. The worker reads both once its operation has started.
    std::map<uint32_t, int> countByKey;
    std::map<uint32_t, unsigned> seedByKey;
    std::mt19937 random(seed);
    for (int i = 0; i < documents; i++)
        docs.push_back(NewDocument(L"\n"));
    // Shared with the workers: inserts requested, and refused hostile calls.
    std::atomic<int> refused{0}, posted{0};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            // A generator per operation, so the worker does not share the user-interface thread's
            // generator.
            std::mt19937 local(seedByKey[call.key]);
            for (int i = 0; i < countByKey[call.key]; i++) {
                // About one insert in five is preceded by a refused Invoke.
                if (local() % 5 == 0) {
                    // A hostile index, refused on the calling thread.
                    SBlockDocument block{call.handle};
                    try {
                        // pfGetTextLength is not accepted by Invoke; the refusal comes back to the
                        // worker as an exception.
                        call.functions->Invoke(pfGetTextLength, &block);
                    } catch (...) {
                        refused++;
                    }
                }
                posted++;
                // Letters run a, b, c and so on from the first insert, wrapping after z.
                InvokeInsert(call, 0, std::wstring(1, wchar_t(L'a' + i % 26)));
                if (local() % 3 == 0)
                    Sleep(local() % 3);
            }
        }
        return 0;
    };

    // The boxes: each pumps 2 to 20 ms (the first at least 20), one in three
    // holds a document as a plug-in call on it would, one in four shows
    // another box from inside (two deep at most).
    int boxes = 0, depth = 0, heldDocuments = 0;
    int completedInBoxes = 0;
    CScriptedBoxes scripted([&] {
        boxes++;
        depth++;
        // Completed requests before this box's loops, to count the ones processed inside them.
        int completedBefore = Handler03().invokesCompleted.load();
        std::unique_ptr<CPluginCallGuard> use;
        CDocument* held = docs[random() % documents];
        // An outer box may already hold that document: its guard would refuse.
        if (random() % 3 == 0 && !CPluginCallGuard::IsDocumentInUse(held)) {
            use.reset(new CPluginCallGuard(nullptr, held));
            heldDocuments++;
        }
        // The first box of the test pumps 20 to 39 ms; later boxes pump 2 to 19 ms.
        PumpFor(boxes == 1 ? 20 + random() % 20 : 2 + random() % 18);
        // At depth 1 a quarter of boxes open an inner box, so boxes are at most two deep.
        if (depth < 2 && random() % 4 == 0)
            fw::Application().MessageBox(L"Inner", L"Quillbox", MB_OK);
        PumpFor(random() % 10);
        if (depth == 1) // an inner box's requests count once, in the outer one
            completedInBoxes += Handler03().invokesCompleted.load() - completedBefore;
        depth--;
        // Every box answers OK.
        return IDOK;
    });

    CPluginInstance* plugin = Start(L"cpp03");
    // Requests completed before this test's operations start.
    int completedBefore = Handler03().invokesCompleted.load();
    // Three rounds of operations on the same documents; each round's letters
    // go in front of the last round's.
    std::map<uint32_t, std::wstring> model;
    for (int round = 0; round < 3; round++) {
        for (CDocument* document : docs) {
            uint32_t key = access.GetDocumentKey(document);
            // Each operation makes 5 to 24 inserts this round.
            countByKey[key] = 5 + static_cast<int>(random() % 20);
            seedByKey[key] = random();
            // Every insert goes to index 0, so a round's letters end up reversed in front of the
            // older text. A round of 3 inserts on an empty model gives L"cba"; a later round of 2
            // then gives L"bacba".
            for (int i = 0; i < countByKey[key]; i++)
                model[key].insert(model[key].begin(), wchar_t(L'a' + i % 26));
        }
        // All eight operations are started before this thread pumps.
        for (CDocument* document : docs)
            ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        DWORD start = GetTickCount();
        bool first = true;
        // The first pass of the wait always shows a box, so some requests are processed inside a
        // box's loop; later passes show one about half the time.
        while (Handler03().GetRunningOperations() > 0) {
            // Sixty seconds for one round's operations to end.
            ASSERT_LT(GetTickCount() - start, 60000u) << "the operations did not end";
            if (first || random() % 2 == 0)
                fw::Application().MessageBox(L"Outer", L"Quillbox", MB_OK);
            first = false;
            PumpFor(random() % 5);
        }
    }
    // The handler's own count of requests processed while another was still in progress.
    EXPECT_EQ(0, Handler03().invokeOverlaps.load());
    // Each insert posted by a worker completed exactly once; the refused hostile calls are not
    // counted.
    EXPECT_EQ(posted.load(), Handler03().invokesCompleted.load() - completedBefore)
        << "one completion per request";
    // No request is still held for a document in use.
    EXPECT_EQ(0, Handler03().GetHeldInvokes());
    EXPECT_GT(refused.load(), 0);
    EXPECT_GT(boxes, 0);
    EXPECT_GT(completedInBoxes, 0) << "requests were processed inside the boxes' loops";
    for (CDocument* document : docs) {
        uint32_t key = access.GetDocumentKey(document);
        // Each document began as L"\n", so its final text is the model followed by that line end.
        EXPECT_EQ(model[key] + L"\n", Text(document)) << "document " << key;
    }
    EXPECT_TRUE(plugin->IsEnabled());
    EXPECT_TRUE(access.pluginErrors.empty());
    std::printf("stress: %d boxes, %d holding a document, %d of %d requests completed in boxes\n",
                boxes, heldDocuments, completedInBoxes, posted.load());
}

// With the fixture whose frames lack unwind information, a direct call from the worker is refused
// and recorded instead of thrown. It returns zero and counts as one contained error. The plug-in
// is disabled with one reported error, though the command that started the operation succeeded.
TEST_F(InterfaceTest, HostErrorOnAWorkerBeneathAFrameWithoutUnwindInformation) {
    CDocument* document = NewDocument(L"a\n");
    // Starts at -1 so that a zero shows the call returned.
    std::atomic<int> lines{-1};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            // A direct call from the worker: refused, recorded, zero result.
            lines = call.functions->GetNumLines(call.handle);
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03nounwind");
    int contained = CPluginCall::ContainedErrors();
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_EQ(0, lines.load());
    EXPECT_EQ(contained + 1, CPluginCall::ContainedErrors());
    EXPECT_EQ("Incorrect thread", Handler03().lastCallError);
    EXPECT_FALSE(plugin->IsEnabled());
    EXPECT_EQ(1u, access.pluginErrors.size());
}

// A block opened by a background operation belongs to it: another plug-in's
// save events leave it alone, and when the operation ends only the
// operation's plug-in is blamed.
TEST_F(InterfaceTest, ABlockOfAnOperationBlamesOnlyItsPlugin) {
    // cpp03's operation opens a block through Invoke and waits. c03 then saves the document with
    // one handler. The save neither closes the block nor disables c03. When the operation ends,
    // the block is closed and only cpp03 is disabled.
    CDocument* document = NewDocument(L"a\n");
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> opened{false};
    hookScript = [&](const SQbTestCall& call) {
        // Each fixture's hook calls carry the fixture's name, so one script can serve both
        // plug-ins.
        std::string plugin = call.plugin;
        if (plugin == "cpp03" && IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (plugin == "cpp03" && IsEvent(call, deBackgroundOperation)) {
            SBlockDocument block{call.handle};
            call.functions->Invoke(pfBeginModify, &block);
            opened = true;
            // Holds the worker, and with it the open block, until the save below is done.
            WaitForSingleObject(release, 10000);
        }
        if (plugin == "c03" && IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        return 0;
    };
    // Installs a second plug-in, from the c03 fixture under the name c03, next to the one Start
    // loads.
    Install(L"c03", L"c03");
    CPluginInstance* worker = Start(L"cpp03");
    // Finds the installed c03 plug-in in the handler by name.
    CPluginInstance* saver = Plugin(*handler, L"c03");
    ASSERT_NE(nullptr, saver);
    ASSERT_EQ(PLUGIN_DONE, worker->MenuCommand(document));
    // Waits until the block is open before starting the save.
    ASSERT_TRUE(PumpUntil([&] { return opened.load(); }));
    tlib::TArray<ISaveHandler*> handlers;
    ASSERT_EQ(PLUGIN_DONE, saver->GetSaveHandlers(document, handlers));
    CBytesSource source(L"a\n");
    CBytesSink sink;
    EXPECT_FALSE(handlers[0]->Process(&source, &sink));
    EXPECT_FALSE(handlers[0]->End(false));
    delete handlers[0];
    EXPECT_TRUE(saver->IsEnabled());
    EXPECT_TRUE(Editor(document)->IsModifyBlock()) << "the operation's block stays open";
    SetEvent(release);
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
    EXPECT_FALSE(worker->IsEnabled());
    EXPECT_TRUE(saver->IsEnabled());
    CloseHandle(release);
}

// A worker's Invoke for a document that a plug-in call on the stack is
// using waits until that use has ended, then runs.
TEST_F(InterfaceTest, InvokeForADocumentInUseIsHeld) {
    // A worker's insert for a document in use is held: it is neither run nor refused. Once the use
    // ends it runs, and the operation finishes normally.
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation))
            InvokeInsert(call, 0, L"w");
        return 0;
    };
    CPluginInstance* plugin = Start(L"cpp03");
    {
        // As a click's call does while a box of the plug-in is up.
        CPluginCallGuard use(nullptr, document);
        ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
        // The handler counts the worker's request as held.
        ASSERT_TRUE(PumpUntil([&] { return Handler03().GetHeldInvokes() == 1; }));
        // Pumps for 200 ms with a condition that is never met, to show the held request stays held
        // while messages are processed.
        PumpUntil([] { return false; }, 200);
        EXPECT_EQ(L"a\n", Text(document)) << "held while the document is in use";
    }
    // Ending the use releases the request; pumping lets it run and the operation end.
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    EXPECT_EQ(L"wa\n", Text(document));
    EXPECT_TRUE(plugin->IsEnabled());
}

// Two workers invoke at once while the user-interface thread is not pumping:
// the second's request is not even posted until the first request has been
// processed and its worker released, so the first worker reads its own
// answer before anyone can post another request.
TEST_F(InterfaceTest, ASecondInvokeIsNotPostedUntilTheFirstHasCompleted) {
    // Two workers invoke while this thread is not pumping. The check is on how many requests were
    // completed each time a request message was about to be posted.
    CDocument* first = NewDocument(L"a\n");
    CDocument* second = NewDocument(L"b\n");
    // The number of workers that have reached their Invoke.
    std::atomic<int> invoking{0};
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            invoking++;
            InvokeInsert(call, 0, L"w");
        }
        return 0;
    };
    // The number of completed requests as each request is posted.
    std::mutex postsLock;
    std::vector<int> completedAtPost;
    CPluginInstance* plugin = Start(L"cpp03");
    const int completedBefore = Handler03().invokesCompleted.load();
    // Called before each post; records the count of completed requests at that moment, for request
    // messages only.
    access.beforePost = [&](UINT message) {
        if (message != WM_PLUGIN_INVOKE_MESSAGE)
            return;
        std::lock_guard<std::mutex> lock(postsLock);
        completedAtPost.push_back(Handler03().invokesCompleted.load() - completedBefore);
    };
    // Reads the number of posts so far under the lock, since the hook may run on a worker thread.
    auto posts = [&] {
        std::lock_guard<std::mutex> lock(postsLock);
        return completedAtPost.size();
    };
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(first));
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(second));
    // Both workers are in Invoke; nothing is processed while this thread
    // only sleeps, so a second post now would be one made too early.
    DWORD start = GetTickCount();
    // Sleeps without pumping for at most 500 ms. The loop ends early only if a second post
    // happens, which the next check would catch.
    while ((invoking.load() < 2 || posts() < 2) && GetTickCount() - start < 500)
        Sleep(5);
    EXPECT_EQ(2, invoking.load());
    // Only the first request is posted while nothing is processed.
    EXPECT_EQ(1u, posts()) << "only the first request may be posted";
    // Pumping processes the first request, releases its worker, and lets the second be posted and
    // processed.
    ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    access.beforePost = nullptr;
    ASSERT_EQ(2u, completedAtPost.size());
    // The first post came before any completion; the second came after exactly one.
    EXPECT_EQ(0, completedAtPost[0]);
    EXPECT_EQ(1, completedAtPost[1]) << "the second request was posted before the first completed";
    EXPECT_EQ(L"wa\n", Text(first));
    EXPECT_EQ(L"wb\n", Text(second));
    EXPECT_TRUE(plugin->IsEnabled());
}

// A worker's request that is waiting (held for a document in use, or still
// in the queue) is answered with a refusal when the plug-in its handle names
// goes, or when the whole host goes: the worker never waits for ever.
struct SWaitingInvokeCase {
    const char* name;
    bool held;       // the document is in use by a call on the stack
    bool pluginGoes; // only the plug-in named by the handle is unloaded
};

class WaitingInvokeTest : public InterfaceTest,
                          public ::testing::WithParamInterface<SWaitingInvokeCase> {};

// A worker's Invoke writes through a handle that names either its own plug-in's document object or
// another plug-in's. The request is made to wait, held or queued. Then that plug-in or the whole
// host goes. The worker must return with a refusal, and nothing is written.
TEST_P(WaitingInvokeTest, IsRefusedWhenItsPluginOrTheHostGoes) {
    // The current case: whether the request is held, and whether only the plug-in goes.
    const SWaitingInvokeCase& c = GetParam();
    CDocument* worked = NewDocument(L"a\n");
    CDocument* named = NewDocument(L"b\n");
    // The handle the worker writes through: its own plug-in's, or (when
    // only that plug-in is to go) another plug-in's document object.
    SObjectHandle target{~0u, ~0u};
    // Keys that tell the two documents apart inside the hook.
    const uint32_t namedKey = access.GetDocumentKey(named);
    const uint32_t workedKey = access.GetDocumentKey(worked);
    std::atomic<bool> invoking{false}, refused{false}, returned{false};
    hookScript = [&](const SQbTestCall& call) {
        std::string plugin = call.plugin;
        // Whichever plug-in gets the menu command on the named document records its handle as the
        // target.
        if (IsEvent(call, deMenuCommand) && call.key == namedKey)
            target = call.handle;
        // Only cpp03 starts an operation, and only on the worked document.
        if (plugin == "cpp03" && IsEvent(call, deMenuCommand) && call.key == workedKey)
            call.functions->StartBackgroundOperation(call.handle, 0);
        if (IsEvent(call, deBackgroundOperation)) {
            // The insert goes through the recorded target, which may belong to the other plug-in.
            SBlockIndexText block{target, 0, S(L"w")};
            invoking = true;
            try {
                // A refusal reaches the worker as an exception and is caught here.
                call.functions->Invoke(pfInsert, &block);
            } catch (...) {
                refused = true;
            }
            returned = true;
        }
        return 0;
    };
    Install(L"c03", L"c03");
    CPluginInstance* worker = Start(L"cpp03");
    CPluginInstance* other = Plugin(*handler, L"c03");
    ASSERT_NE(nullptr, other);
    // When only a plug-in is to go, c03 handles the named document, so the target belongs to the
    // plug-in being unloaded and not to the worker's.
    ASSERT_EQ(PLUGIN_DONE, (c.pluginGoes ? other : worker)->MenuCommand(named));
    ASSERT_NE(~0u, target.objectId);
    // Polls a flag for up to three seconds without pumping, and returns its final value.
    auto waitFor = [](const std::atomic<bool>& flag) {
        DWORD start = GetTickCount();
        while (!flag.load() && GetTickCount() - start < 3000)
            Sleep(5);
        return flag.load();
    };
    std::unique_ptr<CPluginCallGuard> use;
    // The named document is in use before the worker starts, so its request is held.
    if (c.held)
        use.reset(new CPluginCallGuard(nullptr, named));
    ASSERT_EQ(PLUGIN_DONE, worker->MenuCommand(worked));
    if (c.held) {
        ASSERT_TRUE(PumpUntil([&] { return Handler03().GetHeldInvokes() == 1; }));
    } else {
        // Without a held document, the request is posted and waits in the queue while this thread
        // does not pump.
        ASSERT_TRUE(waitFor(invoking)); // posted; this thread does not pump
    }
    // Gives a request that was wrongly run or refused time to show up before the check below.
    Sleep(50);
    EXPECT_FALSE(returned.load()) << "the request waits";
    // Unloading c03 refuses requests that name it; EndHost refuses every waiting request.
    if (c.pluginGoes)
        SetEnabled(other, false);
    else
        EndHost();
    EXPECT_TRUE(waitFor(returned)) << "the worker still waits";
    EXPECT_TRUE(refused.load());
    // The use ends only after the refusal, so the held request cannot have run before.
    use.reset();
    // Waits for the operation only if a handler is still there after the case's teardown step.
    if (handler) {
        ASSERT_TRUE(PumpUntil([&] { return Handler03().GetRunningOperations() == 0; }));
    }
    // Pumps for 100 ms, so anything wrongly left in the queue would have run before the text is
    // checked.
    PumpUntil([] { return false; }, 100);
    EXPECT_EQ(L"b\n", Text(named)) << "nothing ran for the refused request";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WaitingInvokeTest,
    ::testing::Values(SWaitingInvokeCase{"HeldWhenThePluginGoes", true, true},
                      SWaitingInvokeCase{"HeldWhenTheHostGoes", true, false},
                      SWaitingInvokeCase{"QueuedWhenTheHostGoes", false, false}),
    [](const ::testing::TestParamInfo<SWaitingInvokeCase>& info) { return info.param.name; });

// The message window can be reached from outside: a request message whose
// record is not one a worker is waiting on (forged, or left in the queue by
// a host that went) is ignored, whatever its address.
TEST_F(InterfaceTest, ARequestMessageWithoutAWaitingWorkerIsIgnored) {
    // Request messages whose record is 0, the small value 0x10, or a buffer filled with a fixed
    // byte are each taken by the handler, which returns true. None of them completes a request,
    // holds one, or changes the document.
    CDocument* document = NewDocument(L"a\n");
    Start(L"cpp03");
    // A readable buffer that holds no request a worker is waiting on.
    std::vector<unsigned char> garbage(64, 0xCC);
    for (LPARAM record : {LPARAM(0), LPARAM(0x10), reinterpret_cast<LPARAM>(garbage.data())})
        EXPECT_TRUE(Handler03().HandleMessage(WM_PLUGIN_INVOKE_MESSAGE, pfInsert, record));
    EXPECT_EQ(0, Handler03().invokesCompleted.load());
    EXPECT_EQ(0, Handler03().GetHeldInvokes());
    EXPECT_EQ(L"a\n", Text(document));
}
