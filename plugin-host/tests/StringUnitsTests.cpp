// Strings between the host and an interface-0.3 plug-in carry their length
// in UTF-16 units: a character outside the BMP is two units, and no string
// may lose its last units on the way (a line read and written back by a
// plug-in would otherwise lose text).
#include "InterfaceFixture.h"

namespace {

const std::wstring Smile = L"\U0001F642";

} // namespace

TEST_F(InterfaceTest, StringsOutsideTheBmpReachPluginsWhole) {
    CDocument* document = NewDocument(L"a" + Smile + L"b" + Smile + L"\n");
    // Temporary files in a folder whose name holds a pair.
    const std::wstring pairFolder = temp.PathOf(L"t" + Smile) + L"\\";
    ASSERT_TRUE(CreateDirectoryW(pairFolder.c_str(), nullptr));
    access.tempFolder = pairFolder;
    std::wstring line, temporary;
    bool written = false;
    std::vector<std::wstring> seen;
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuItemClick))
            seen.push_back(W(*static_cast<SPluginString*>(call.data)));
        if (IsEvent(call, deCheckItemClick))
            seen.push_back(W(static_cast<SCheckItemData*>(call.data)->name));
        if (IsEvent(call, deRadioItemClick)) {
            auto* data = static_cast<SRadioItemData*>(call.data);
            seen.push_back(W(data->clicked) + L"<" + W(data->previous));
        }
        if (!IsEvent(call, deMenuCommand))
            return 0;
        SPluginString text{};
        call.functions->GetLine(call.handle, 0, &text);
        line = W(text);
        call.functions->FreeString(text);
        const std::wstring extension = L"txt";
        SFileSinkInfo info = call.functions->CreateTemporaryFileSink(call.handle, S(extension));
        temporary = W(info.path);
        call.functions->FileSinkWriteData(info.sink, "abc", 3);
        call.functions->FileSinkClose(info.sink);
        written = ReadBytes(temporary) == std::vector<uint8_t>{'a', 'b', 'c'};
        call.functions->ReleaseObject(info.sink);
        call.functions->FreeString(info.path);
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(document)) << Handler03().lastCallError;
    EXPECT_EQ(L"a" + Smile + L"b" + Smile, line);
    EXPECT_EQ(pairFolder, temporary.substr(0, pairFolder.size()));
    EXPECT_TRUE(written);

    plugin->MenuItemClick(document, T(L"It" + Smile + Smile));
    plugin->CheckItemClick(document, T(L"C" + Smile), true);
    plugin->RadioItemClick(document, T(Smile + L"2"), T(L"R" + Smile));
    EXPECT_EQ(
        (std::vector<std::wstring>{L"It" + Smile + Smile, L"C" + Smile, Smile + L"2<R" + Smile}),
        seen);
}

TEST_F(InterfaceTest, APluginErrorOutsideTheBmpIsShownWhole) {
    CDocument* document = NewDocument(L"a\n");
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deMenuCommand)) {
            const std::wstring text = L"no " + Smile + L" way";
            SPluginString message = S(text);
            call.functions->PluginError(&message);
        }
        return 0;
    };
    CPluginInstance* plugin = Start(L"c03");
    EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document));
    // Each unit of the pair becomes "?" in the 8-bit text; nothing is cut.
    EXPECT_EQ("no ?? way", Handler03().lastCallError);
}

// An extension with a pair or a lone surrogate is refused as an extension,
// like any other unit outside the allowed ones, not as malformed text.
TEST_F(InterfaceTest, TemporaryFileExtensionsOutsideAsciiAreRefused) {
    CDocument* document = NewDocument(L"a\n");
    const std::wstring bad[] = {Smile, L"t" + Smile, L"t\xD800", L"\xDC00t"};
    int index = 0;
    for (const std::wstring& text : bad) {
        hookScript = [&](const SQbTestCall& call) {
            if (IsEvent(call, deMenuCommand))
                call.functions->CreateTemporaryFileSink(call.handle, S(text));
            return 0;
        };
        // A fresh copy for each case: a failure disables the plug-in.
        CPluginInstance* plugin = Start(L"c03", L"Ext" + std::to_wstring(index++));
        ASSERT_NE(nullptr, plugin);
        EXPECT_EQ(PLUGIN_FAILED, plugin->MenuCommand(document)) << "extension " << index;
        EXPECT_EQ("CPluginInterface_0_3::CreateTemporaryFileSink() - Invalid file extension",
                  Handler03().lastCallError)
            << "extension " << index;
    }
    EXPECT_EQ(0, access.temporaryCounter) << "no file was made";
}
