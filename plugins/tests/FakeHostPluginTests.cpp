// The built plug-in libraries driven through their exports by the kit's
// fake host: the commands on a document, the failures the host must see,
// Compatibility's batches and its save, Reflow's batches.
#include "FakeHost.h"
#include "PluginFiles.h"
#include "tests/support/CTempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// These are the handles the plug-in receives. Save adds {3, 50} and {3, 51}, whose second numbers
// key host.sources and host.sinks.
const SObjectHandle PluginHandle = {3, 0};
const SObjectHandle DocHandle = {3, 1};
const uint32_t Key = 77;

template <typename T> T Export(HMODULE module, const char* name) {
    // Going through void* lets the pointer from GetProcAddress convert to any function-pointer
    // type.
    return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

class PluginOnFakeHost : public ::testing::Test {
protected:
    FakeHost host;
    HMODULE module = nullptr;
    PFN_PluginDocumentEvent event = nullptr;

    // Loads the library, initialises it with the host table, then creates the document under Key;
    // TearDown undoes these steps in reverse.
    void Load(const wchar_t* name) {
        module = LoadLibraryW(PluginPath(name).c_str());
        ASSERT_NE(module, nullptr);
        event = Export<PFN_PluginDocumentEvent>(module, "PluginDocumentEvent");
        Export<PFN_PluginInitialise_0_3>(module, "PluginInitialise")(&host.table, PluginHandle);
        Export<PFN_PluginDocumentCreate_0_3>(module, "PluginDocumentCreate")(Key, DocHandle);
    }
    void TearDown() override {
        // A test skipped before Load, or whose Load failed, has nothing to unload.
        if (!module)
            return;
        Export<PFN_PluginDocumentDelete>(module, "PluginDocumentDelete")(Key);
        Export<PFN_PluginClose>(module, "PluginClose")();
        FreeLibrary(module);
        // Checked after unloading: every string the host handed out has come back, and none was
        // freed wrongly.
        EXPECT_TRUE(host.stringsOut.empty());
        EXPECT_EQ(host.badFrees, 0);
    }
    void Click(const wchar_t* item) {
        SPluginString name = {static_cast<uint32_t>(wcslen(item)), item};
        event(Key, deMenuItemClick, &name);
    }
    void Check(const wchar_t* item, bool checked) {
        SCheckItemData data = {{static_cast<uint32_t>(wcslen(item)), item}, checked, {0, 0, 0}};
        event(Key, deCheckItemClick, &data);
    }
    // A whole save of text through the plug-in's handlers; the sink holds
    // 65,536 bytes and is drained between events, as the editor's stream.
    std::wstring Save(const std::wstring& text, uint32_t* handlers) {
        *handlers = 0;
        // The plug-in writes its handler count here. With none, the text is returned as it is and
        // no save events are sent.
        event(Key, deGetSaveHandlers, handlers);
        if (*handlers == 0)
            return text;
        host.sources[50].text = text;
        host.sources[50].blockUnits = 4096;
        host.sinks[51].capacityBytes = 65536;
        SSaveProcessData data = {0, {3, 50}, {3, 51}};
        for (int i = 0; i < 10000; i++) {
            event(Key, deSaveProcess, &data);
            host.sinks[51].Drain();
            // The loop ends once the source position reaches the text length, and 10,000 passes
            // bound a handler that stops reading.
            if (host.sources[50].position == text.size())
                break;
        }
        // One more pass runs with the source at its end, then the finish event, before the sink's
        // text is returned.
        event(Key, deSaveProcess, &data);
        event(Key, deSaveFinished, nullptr);
        EXPECT_EQ(host.sinks[51].writesAfterFull, 0);
        return host.sinks[51].written;
    }
};

TEST_F(PluginOnFakeHost, CharbackDecodesAdjacentCodeLinesBottomUp) {
    Load(L"Charback");
    host.lines = {L"0x48656C6C6F", L"L0x0041", L"plain", L"L0xD83D"};
    Click(L"Charbackify");
    // Each decoded text is inserted below its code line. The plain line is left alone, and the
    // lone surrogate in L0xD83D gives the message.
    std::vector<std::wstring> expected = {L"0x48656C6C6F",
                                          L"Hello",
                                          L"L0x0041",
                                          L"A",
                                          L"plain",
                                          L"L0xD83D",
                                          L"Invalid UTF-16 sequence."};
    EXPECT_EQ(host.lines, expected);
    EXPECT_EQ(host.modifyDepth, 0);
    EXPECT_EQ(host.CountCalls(pfBeginModify), 1);
    Click(L"charbackify"); // names are compared exactly
    EXPECT_EQ(host.lines, expected);
}

TEST_F(PluginOnFakeHost, CharbackFailuresReachTheHostWithTheBlockOpen) {
    Load(L"Charback");
    // A decoded newline is refused by the host itself.
    host.lines = {L"0x41", L"0x410A", L"0x42"};
    // Working upward, 0x42 is done first and its B is inserted. Then 0x410A decodes to A and an
    // LF, which the fake host refuses.
    EXPECT_EQ(HostErrorOf([&] { Click(L"Charbackify"); }), L"Fake::InsertLine() - Invalid text");
    // The line decoded before the failure stays; the host closes the block.
    EXPECT_EQ(host.lines, (std::vector<std::wstring>{L"0x41", L"0x410A", L"0x42", L"B"}));
    // The plug-in's BeginModify stays unmatched, so the depth is reset by hand for the second part
    // to start from 0.
    EXPECT_EQ(host.modifyDepth, 1);
    host.modifyDepth = 0;

    // A pair cut short is no failure: it is told below its line.
    host.errors.clear();
    host.lines = {L"0x4", L"0x42"};
    Click(L"Charbackify");
    EXPECT_TRUE(host.errors.empty());
    // 0x4 has an odd digit count and gets Invalid data. below it, while 0x42 still decodes.
    EXPECT_EQ(host.lines, (std::vector<std::wstring>{L"0x4", L"Invalid data.", L"0x42", L"B"}));
    EXPECT_EQ(host.modifyDepth, 0);
}

std::wstring SystemCharmap() {
    wchar_t folder[MAX_PATH] = {0};
    GetSystemDirectoryW(folder, MAX_PATH);
    return std::wstring(folder) + L"\\charmap.exe";
}

TEST_F(PluginOnFakeHost, CharbackCharacterMapFailureIsABoxNotAFailure) {
    // Runs only where the system folder has no charmap.exe.
    if (GetFileAttributesW(SystemCharmap().c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system has a character map";
    Load(L"Charback");
    Click(L"CharMap");
    ASSERT_EQ(host.boxes.size(), 1u);
    const std::wstring& box = host.boxes[0];
    // Wine has no charmap.exe: the path is named. On Windows it starts.
    EXPECT_EQ(box.substr(0, 30), L"Failed to run Character Map.\n\n");
    EXPECT_EQ(box.substr(box.size() - 26), L"charmap.exe was not found.");
    EXPECT_TRUE(host.errors.empty());
    host.lines = {L"0x41"};
    Click(L"Charbackify");
    EXPECT_EQ(host.lines, (std::vector<std::wstring>{L"0x41", L"A"}));
}

TEST_F(PluginOnFakeHost, CharbackStartsTheCharacterMap) {
    std::wstring target = SystemCharmap();
    if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system has a character map of its own";
    std::wstring standIn = PluginPath(L"x");
    // The copied program is found beside the folder that holds \Plug-ins in a plug-in's path;
    // PluginPath(L"x") serves only to find that folder.
    standIn = standIn.substr(0, standIn.rfind(L"\\Plug-ins")) + L"\\charmap_standin.exe";
    // TRUE makes CopyFileW fail rather than overwrite, and a system folder that cannot be written
    // skips the test.
    if (!CopyFileW(standIn.c_str(), target.c_str(), TRUE))
        GTEST_SKIP() << "the system folder cannot take a stand-in";
    testsupport::CTempFolder folder;
    std::wstring marker = folder.PathOf(L"started");
    // The variable names the file whose appearance shows that the plug-in started the program.
    SetEnvironmentVariableW(L"QB_CHARMAP_MARKER", marker.c_str());
    Load(L"Charback");
    Click(L"CharMap");
    bool started = false;
    // Polls up to 200 times at 50 ms, which is about 10 seconds.
    for (int i = 0; i < 200 && !started; i++) {
        started = GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES;
        Sleep(50);
    }
    // The stand-in may still be ending: its file is busy until then.
    for (int i = 0; i < 100 && !DeleteFileW(target.c_str()); i++)
        Sleep(50);
    // Checked only after removing the copy has been tried.
    EXPECT_TRUE(started);
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PluginOnFakeHost, CompatibilityConvertsInBatchesAndSavesTheFileBack) {
    Load(L"Compatibility");
    std::wstring file;
    for (int i = 0; i < 600; i++) {
        std::wstring line =
            std::wstring(4 * (i % 4) + (i % 3), L' ') + L"line " + std::to_wstring(i);
        host.lines.push_back(line);
        file += line + L"\n";
    }
    Check(L"Format4Spaces", true);
    EXPECT_EQ(host.replaced,
              (std::vector<std::vector<int32_t>>{{0, 256, 256}, {256, 256, 256}, {512, 88, 88}}));
    EXPECT_EQ(host.CountCalls(pfBeginModify), 1);
    EXPECT_EQ(host.modifyDepth, 0);
    EXPECT_FALSE(host.checks[L"Format2Spaces"]);
    EXPECT_TRUE(host.checks[L"Format4Spaces"]);
    EXPECT_EQ(host.lines[5], L"\t  line 5");

    std::wstring text;
    for (const std::wstring& line : host.lines)
        text += line + L"\n";
    uint32_t handlers = 0;
    // Large enough that the sink reports full several times.
    std::wstring big, expected;
    for (int k = 0; k < 30; k++) {
        big += text;
        expected += file;
    }
    // Saving the converted text gives the original file back, thirty times over.
    EXPECT_EQ(Save(big, &handlers), expected);
    EXPECT_EQ(handlers, 1u);

    Check(L"Format4Spaces", false);
    EXPECT_FALSE(host.checks[L"Format4Spaces"]);
    Save(text, &handlers);
    // Once unchecked, the plug-in reports no save handler.
    EXPECT_EQ(handlers, 0u);
}

TEST_F(PluginOnFakeHost, CompatibilitySwitchesSizeAndConvertsAgainOnReload) {
    Load(L"Compatibility");
    host.lines = {L"    x", L"  y", L""};
    Check(L"Format2Spaces", true);
    EXPECT_EQ(host.lines, (std::vector<std::wstring>{L"\t\tx", L"\ty", L""}));
    EXPECT_TRUE(host.checks[L"Format2Spaces"]);
    // The host checks the clicked item; the plug-in unchecks the other.
    Check(L"Format4Spaces", true);
    EXPECT_FALSE(host.checks[L"Format2Spaces"]);
    EXPECT_TRUE(host.checks[L"Format4Spaces"]);
    uint32_t handlers = 0;
    // With 4 checked, each leading TAB saves as four spaces, whatever size made it.
    EXPECT_EQ(Save(L"\t\tx\n\ty\n\n", &handlers), L"        x\n    y\n\n");
    // A reload brings spaces back from the file; they are converted again.
    host.lines = {L"        z"};
    event(Key, deReload, nullptr);
    // The reload converts at size 4, so eight spaces give two TABs.
    EXPECT_EQ(host.lines, std::vector<std::wstring>{L"\t\tz"});
    EXPECT_EQ(host.modifyDepth, 0);
    Check(L"Unknown", true);
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(PluginOnFakeHost, ReflowWrapsSixHundredLongLinesInBatches) {
    Load(L"Reflow");
    for (int i = 0; i < 600; i++)
        host.lines.push_back(std::wstring(200, static_cast<wchar_t>(L'a' + i % 26)));
    event(Key, deMenuCommand, nullptr);
    ASSERT_EQ(host.lines.size(), 1800u);
    for (size_t i = 0; i < host.lines.size(); i++) {
        // A 200-character word is cut after 90 and 180 columns, so every third line holds the last
        // 20 characters, and line i came from source line i / 3.
        size_t expectedLength = i % 3 == 2 ? 20 : 90;
        ASSERT_EQ(host.lines[i],
                  std::wstring(expectedLength, static_cast<wchar_t>(L'a' + (i / 3) % 26)))
            << "line " << i;
    }
    EXPECT_EQ(host.CountCalls(pfBeginModify), 1);
    EXPECT_EQ(host.modifyDepth, 0);
    // At three pieces per line, a batch first reaches 512 at 171 lines (513 pieces). So 600 lines
    // make four calls: three of 171 lines and one of 87.
    ASSERT_GE(host.replaced.size(), 2u);
    // Each batch replaces the lines it consumed by their pieces.
    for (const std::vector<int32_t>& call : host.replaced)
        EXPECT_EQ(call[2], call[1] * 3);
}

} // namespace
