// Interface 0.3: the strings the host hands out, temporary files, the
// plug-in's directory, the message box and the menu services.
#include "InterfaceFixture.h"

#include "plugin-host/interfaces/CPluginInterface_0_3.h"

#include <cstring>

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
        // Three strings are out before one is freed, so two remain after the call.
        outDuring = Handler03().GetStringsOut();
        call.functions->FreeString(strings[0]);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    ASSERT_EQ(3u, strings.size());
    EXPECT_EQ(3, outDuring);
    EXPECT_NE(strings[0].data, strings[1].data) << "each call gives a new allocation";
    EXPECT_EQ(L"one", W(strings[1]));
    EXPECT_EQ(0u, strings[2].length);
    EXPECT_NE(nullptr, strings[2].data) << "an empty result is never null";
    EXPECT_EQ(2, Handler03().GetStringsOut());
    // Disabling the plug-in closes it, which frees the two strings it never freed.
    SetEnabled(plugin, false);
    EXPECT_EQ(0, Handler03().GetStringsOut()) << "Close frees what the plug-in kept";
}

TEST_F(InterfaceTest, TemporaryFilesLiveForTheCall) {
    CDocument* document = NewDocument(L"a\n");
    std::wstring path;
    bool existed = false;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        std::wstring extension = L"txt";
        SFileSinkInfo info = call.functions->CreateTemporaryFileSink(call.handle, S(extension));
        path = W(info.path);
        call.functions->FileSinkWriteData(info.sink, "abc", 3);
        call.functions->FileSinkClose(info.sink);
        // The file is read inside the call because it is gone once the call returns.
        existed = ReadBytes(path) == std::vector<uint8_t>{'a', 'b', 'c'};
        call.functions->ReleaseObject(info.sink);
        call.functions->FreeString(info.path);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    EXPECT_EQ(PLUGIN_DONE, plugin->MenuCommand(document));
    EXPECT_TRUE(existed);
    // The host adds the dot: the extension "txt" gives a path ending ".txt".
    EXPECT_EQ(L".txt", path.substr(path.size() - 4));
    EXPECT_FALSE(FileExists(path));
}

// Two temporary files are made. The first is left open and unreleased, so the call fails, yet the
// second file is still deleted before the failure is reported.
TEST_F(InterfaceTest, FileLeftOpenFailsAfterEveryFileWasTried) {
    CDocument* document = NewDocument(L"a\n");
    std::vector<std::wstring> paths;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        std::wstring extension = L"tmp";
        for (int i = 0; i < 2; i++) {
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
    EXPECT_FALSE(FileExists(paths[1])) << "the second file was deleted all the same";
    // The failure unloaded the plug-in, which closed the open sink; the file
    // went with the interface.
    EXPECT_FALSE(FileExists(paths[0]));
}

TEST_F(InterfaceTest, TemporaryFileExtensionsAreChecked) {
    CDocument* document = NewDocument(L"a\n");
    const wchar_t* bad[] = {
        L"", L".txt", L"txt.", L"a..b", L"..\\x", L"a:b", L"a/b", L"abcdefghijklmnopq", L"t\0x"};
    std::vector<std::string> errors;
    for (const wchar_t* extension : bad) {
        // For the last entry, wcslen would stop at the null after 't', so its length of 3 is given
        // explicitly to keep the null inside the string.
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
        // The error count also serves as the case number in the failure message and in the copy's
        // name.
        errors.push_back(Handler03().lastCallError);
    }
    for (const std::string& error : errors)
        EXPECT_EQ("CPluginInterface_0_3::CreateTemporaryFileSink() - Invalid file extension",
                  error);
    // No case reached file creation, so the counter stays 0.
    EXPECT_EQ(0, access.temporaryCounter) << "no file was made";
}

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
    // A plug-in installed as a folder gets that folder's path with a trailing backslash.
    EXPECT_EQ(PluginsFolder() + L"Folded\\", directory);
}

TEST_F(InterfaceTest, MessageBoxAndMenuServicesReachTheHandlesWindow) {
    CDocument* document = NewDocument(L"a\n");
    // The fixture answers boxes with IDNO without showing them and records each one as
    // "text|flags".
    access.boxAnswer = IDNO;
    int answer = 0;
    bool checkedBefore = true, checkedAfter = false;
    std::wstring selected;
    hookScript = [&](const SQbTestCall& call) {
        if (!IsEvent(call, deMenuCommand))
            return 0;
        std::wstring text = L"Question?", check = L"Chk", radio = L"R1";
        answer = CallMessageBox(call.functions, call.handle, S(text), MB_YESNO | MB_ICONQUESTION);
        // The check item starts unchecked and reads as checked after SetMenuItemChecked. The radio
        // group named R1 then reports R1 as selected.
        checkedBefore = call.functions->IsMenuItemChecked(call.handle, S(check));
        call.functions->SetMenuItemChecked(call.handle, S(check), true);
        checkedAfter = call.functions->IsMenuItemChecked(call.handle, S(check));
        call.functions->SetSelectedRadioItem(call.handle, S(radio));
        SPluginString out{};
        call.functions->GetSelectedRadioItem(call.handle, S(radio), &out);
        selected = W(out);
        call.functions->FreeString(out);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << Handler03().lastCallError;
    EXPECT_EQ(IDNO, answer);
    ASSERT_EQ(1u, access.boxes.size());
    EXPECT_EQ("Question?|" + std::to_string(MB_YESNO | MB_ICONQUESTION), access.boxes[0]);
    EXPECT_FALSE(checkedBefore);
    EXPECT_TRUE(checkedAfter);
    EXPECT_EQ(L"R1", selected);
}

// Function 34's box belongs to the document of the handle it is given, not
// to whichever document was used last or is active.
TEST_F(InterfaceTest, MessageBoxGoesToTheHandlesDocument) {
    // The order second, first, second gives an expected list that differs both from creation order
    // and from a list lagging one call behind, which would be none, second, first.
    CDocument* first = NewDocument(L"a\n");
    CDocument* second = NewDocument(L"b\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand))
            CallMessageBox(call.functions, call.handle, S(L"Whose?"), MB_OK);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    for (CDocument* document : {second, first, second})
        ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << Handler03().lastCallError;
    EXPECT_EQ((std::vector<CDocument*>{second, first, second}), access.boxDocuments);
}
