// Interface 0.3: every host function of the table, with good and hostile
// arguments, called from a C and from a C++ plug-in, directly and through
// Invoke on the user-interface thread.
#include "InterfaceFixture.h"

#include "plugin-host/guard/CPluginCall.h"
#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include <cstring>

namespace {

// A text that ends right at an inaccessible page: reading one unit past its
// length faults.
class CGuardedText {
public:
    // Two pages are committed, the second is made inaccessible, and the text is copied to end
    // exactly at the boundary; with 4096-byte pages and text "Q", the single unit sits at byte
    // offset 4094.
    explicit CGuardedText(const std::wstring& text) {
        SYSTEM_INFO info;
        GetSystemInfo(&info);
        size_t page = info.dwPageSize;
        base = static_cast<char*>(
            VirtualAlloc(nullptr, page * 2, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
        DWORD old;
        VirtualProtect(base + page, page, PAGE_NOACCESS, &old);
        // The pointer is stepped back by text.size() wchar_t units from the start of the guarded
        // page.
        wchar_t* at = reinterpret_cast<wchar_t*>(base + page) - text.size();
        std::memcpy(at, text.data(), text.size() * sizeof(wchar_t));
        value = SPluginString{static_cast<uint32_t>(text.size()), at};
    }
    // Releases both pages as one reservation.
    ~CGuardedText() { VirtualFree(base, 0, MEM_RELEASE); }
    SPluginString value;

private:
    char* base;
};

} // namespace

// ---------------------------------------------------------------------------
// Host functions, good and hostile, from C and from C++

struct SFunctionCase {
    // Used as the second part of the test name.
    const char* name;
    // Runs on the document before Start; null means no preparation.
    std::function<void(InterfaceTest&, CDocument*)> prepare;
    std::function<void(const SQbTestCall&)> call;
    // Any non-null value, even "" as in PluginErrorEmpty, means the call must fail with exactly
    // this lastCallError.
    const char* error;   // null: the call succeeds
    // Null means the text is not compared.
    const wchar_t* text; // the document afterwards
};

// These live at namespace scope because S only borrows the buffer and the lambdas read it later,
// on the plug-in's call.
const std::wstring lineA = L"a", lineB = L"b", lineZ = L"z", insertX = L"X";

// The table is rebuilt on every call, so parameters hold only an index into it.
std::vector<SFunctionCase> FunctionCases() {
    auto f = [](const SQbTestCall& c) { return c.functions; };
    return {
        {"Insert", nullptr,
         [=](const SQbTestCall& c) {
             // Every case starts from "one\ntwo\n"; inserting X at index 0 gives "Xone\ntwo\n".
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
             // By the expected text, this takes out "one\n", four units.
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
             // The three units from index 4 ("two") become X; the final newline stays.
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
             // The same insert as the Insert case, passed by function index and run on the
             // user-interface thread.
             f(c)->Invoke(pfInsert, &b);
         },
         nullptr, L"Xone\ntwo\n"},
        {"GuardedStringsReadExactly", nullptr,
         [=](const SQbTestCall& c) {
             // Insert and Write must read exactly the given length: reading one unit more faults
             // on the guarded page.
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
             // A non-zero length with null data is refused before anything is read.
             SBlockIndexText b{c.handle, 0, {3, nullptr}};
             f(c)->Insert(&b);
         },
         "CPluginInterface_0_3::Insert() - Invalid string", L"one\ntwo\n"},
        {"HugeLength", nullptr,
         [=](const SQbTestCall& c) {
             // A length of 0x80000000 over a one-unit buffer is refused as an invalid string.
             SBlockLineText b{c.handle, 0, {0x80000000u, L"x"}};
             f(c)->ReplaceLine(&b);
         },
         "CPluginInterface_0_3::ReplaceLine() - Invalid string", L"one\ntwo\n"},
        {"NegativeCount", nullptr,
         [=](const SQbTestCall& c) {
             // A negative count is refused as invalid arguments.
             SBlockInsertLines b{c.handle, 0, nullptr, -1};
             f(c)->InsertLines(&b);
         },
         "CPluginInterface_0_3::InsertLines() - Invalid arguments", L"one\ntwo\n"},
        {"NullLinesWithCount", nullptr,
         [=](const SQbTestCall& c) {
             SBlockReplaceLines b{c.handle, 0, 1, nullptr, 2};
             f(c)->ReplaceLines(&b);
         },
         "CPluginInterface_0_3::ReplaceLines() - Invalid arguments", L"one\ntwo\n"},
        {"PluginHandleAsDocument", nullptr,
         [=](const SQbTestCall& c) {
             // Object id 0 under the plug-in's own id is expected to be refused as the wrong
             // object type for a document.
             f(c)->GetNumLines(SObjectHandle{c.handle.pluginId, 0});
         },
         "CPluginInterface_0_3::GetDocument() - Invalid object type", nullptr},
        {"UnknownObject", nullptr,
         [=](const SQbTestCall& c) {
             // Object id 77 was never issued to this plug-in.
             f(c)->GetNumLines(SObjectHandle{c.handle.pluginId, 77});
         },
         "THashTable::operator []() - Key does not exist", nullptr},
        {"UnknownPlugin", nullptr,
         [=](const SQbTestCall& c) {
             // Plug-in id 55 is not known to the host.
             f(c)->GetNumLines(SObjectHandle{55, c.handle.objectId});
         },
         "THashTable::operator []() - Key does not exist", nullptr},
        {"ReleaseDocument", nullptr, [=](const SQbTestCall& c) { f(c)->ReleaseObject(c.handle); },
         "CPluginInterface_0_3::DestroyObject() - Unable to delete object", nullptr},
        {"ReleaseTextSourceTwice", nullptr,
         [=](const SQbTestCall& c) {
             SObjectHandle source;
             f(c)->GetTextSource(c.handle, &source);
             // The first release removes the source, so the second finds no key.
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
             // A string the host did not hand out cannot be freed.
             f(c)->FreeString(SPluginString{1, L"x"});
         },
         "CPluginInterface_0_3::FreeString() - Invalid string", nullptr},
        {"StringFreedTwice", nullptr,
         [=](const SQbTestCall& c) {
             SPluginString line;
             f(c)->GetLine(c.handle, 0, &line);
             f(c)->FreeString(line);
             // The second free of the same line is refused.
             f(c)->FreeString(line);
         },
         "CPluginInterface_0_3::FreeString() - Invalid string", nullptr},
        {"PluginErrorEmpty", nullptr,
         [=](const SQbTestCall& c) {
             SPluginString empty{0, nullptr};
             // An empty message still fails the call, with an empty error.
             f(c)->PluginError(&empty);
         },
         "", nullptr},
        {"PluginError1252", nullptr,
         [=](const SQbTestCall& c) {
             std::wstring text = L"caf\u00e9 \u20ac";
             SPluginString message = S(text);
             // The expected error holds the message as code page 1252 bytes, where é and the euro
             // sign each take one byte.
             f(c)->PluginError(&message);
         },
         "caf\xe9 \x80", nullptr},
        {"InvokeUnlistedIndex", nullptr,
         [=](const SQbTestCall& c) {
             SBlockDocument b{c.handle};
             // GetNumLines may not be called through Invoke.
             f(c)->Invoke(pfGetNumLines, &b);
         },
         "CPluginInterfaceHandler_0_3::Invoke() - Invalid function index", nullptr},
        {"InvokeIndexPastTable", nullptr,
         [=](const SQbTestCall& c) {
             SBlockDocument b{c.handle};
             // An index far past the end of the table gets the same refusal as an unlisted index.
             f(c)->Invoke(4000000000u, &b);
         },
         "CPluginInterfaceHandler_0_3::Invoke() - Invalid function index", nullptr},
        {"InvokeNullBlock", nullptr, [=](const SQbTestCall& c) { f(c)->Invoke(pfInsert, nullptr); },
         "CPluginInterfaceHandler_0_3::Invoke() - Invalid arguments", nullptr},
        {"InvokeErrorOnUiThread", nullptr,
         [=](const SQbTestCall& c) {
             std::wstring text = L"bad";
             SPluginString message = S(text);
             // Through Invoke, the reported error is "Invoke error" rather than the plug-in's own
             // text.
             f(c)->Invoke(pfPluginError, &message);
         },
         "Invoke error", nullptr},
        {"EditWhileSaving",
         [](InterfaceTest& t, CDocument* d) { t.access.documents[d].saving = true; },
         [=](const SQbTestCall& c) {
             SBlockIndexText b{c.handle, 0, S(insertX)};
             // The fake's saving flag, set by prepare, makes the edit fail and leaves the text
             // unchanged.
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
             SPluginString directory;
             // Start installs the fixture without folderForm, so the plug-in has no directory.
             f(c)->GetPluginDirectory(c.handle, &directory);
         },
         "CPluginInstance::GetPluginDirectory() - Plug-in is not a directory plug-in", nullptr},
    };
}

struct SFunctionParam {
    const wchar_t* plugin;
    size_t index;
};

class HostFunctionTest : public InterfaceTest,
                         public ::testing::WithParamInterface<SFunctionParam> {};

TEST_P(HostFunctionTest, ResultTextAndFailure) {
    // A copy, since FunctionCases returns a temporary.
    SFunctionCase test = FunctionCases()[GetParam().index];
    CDocument* document = NewDocument(L"one\ntwo\n");
    if (test.prepare)
        test.prepare(*this, document);
    // Captures test by reference; the script only acts on the menu command, which runs during
    // MenuCommand below.
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            test.call(call);
        return 0;
    };
    // Start comes after prepare and the script, so both are in place for the first call.
    CPluginInstance* plugin = Start(GetParam().plugin);
    uint8_t result = plugin->MenuCommand(document);
    // A failing host call must also disable the plug-in, through PluginError on the fake.
    if (test.error) {
        EXPECT_EQ(PLUGIN_FAILED, result);
        EXPECT_EQ(test.error, Handler03().lastCallError);
        EXPECT_FALSE(plugin->IsEnabled());
    } else {
        EXPECT_EQ(PLUGIN_DONE, result) << Handler03().lastCallError;
        EXPECT_TRUE(plugin->IsEnabled());
    }
    if (test.text) {
        EXPECT_EQ(test.text, Text(document));
    }
    // Neither success nor failure may leave the editor in a modify block.
    EXPECT_FALSE(Editor(document)->IsModifyBlock());
}

std::vector<SFunctionParam> FunctionParams() {
    std::vector<SFunctionParam> params;
    size_t count = FunctionCases().size();
    // Every case runs once per plug-in: three times the number of cases.
    for (const wchar_t* plugin : {L"c03", L"cpp03", L"c03nounwind"})
        for (size_t i = 0; i < count; i++)
            params.push_back(SFunctionParam{plugin, i});
    return params;
}

INSTANTIATE_TEST_SUITE_P(Table, HostFunctionTest, ::testing::ValuesIn(FunctionParams()),
                         [](const ::testing::TestParamInfo<SFunctionParam>& info) {
                             // The names are ASCII, so copying each unit narrows them, e.g.
                             // "c03_Insert".
                             std::wstring plugin(info.param.plugin);
                             return std::string(plugin.begin(), plugin.end()) + "_" +
                                    FunctionCases()[info.param.index].name;
                         });
