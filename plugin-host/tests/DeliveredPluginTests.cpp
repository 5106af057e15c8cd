// The delivered plug-ins loaded by the real host in-process, on real
// editor controls: Reflow and Charback through interface 0.3 (built with the
// kit), Linesift through interface 0.0.
#include "InterfaceFixture.h"

#include "TestSupport.h"

#include <algorithm>

class DeliveredPluginTest : public InterfaceTest {
public:
    // Installs bin\Plug-ins\<name>.dll and starts the handler.
    CPluginInstance* StartDelivered(const std::wstring& name) {
        wchar_t buffer[MAX_PATH];
        GetModuleFileNameW(nullptr, buffer, MAX_PATH);
        std::wstring bin(buffer);
        bin = bin.substr(0, bin.rfind(L'\\') + 1);
        std::wstring source = bin + L"Plug-ins\\" + name + L".dll";
        EXPECT_TRUE(CopyFileW(source.c_str(), (PluginsFolder() + name + L".dll").c_str(), FALSE))
            << "no delivered plug-in " << std::string(name.begin(), name.end());
        environment.options["PluginRefreshOnStartup"] = true;
        environment.options["PluginsEnableNew"] = true;
        handler.reset(new CPluginHandler(environment, *factory03, nullptr));
        access.handler = handler.get();
        handler->Initialise();
        return Plugin(*handler, name.c_str());
    }
};

TEST_F(DeliveredPluginTest, ReflowWrapsLongLinesAndOneUndoRestores) {
    std::wstring text;
    for (int i = 0; i < 600; i++)
        text += std::wstring(200, L'a') + L"\n";
    CDocument* document = NewDocument(text);
    CPluginInstance* reflow = StartDelivered(L"Reflow");
    ASSERT_NE(nullptr, reflow);
    ASSERT_EQ(PLUGIN_DONE, reflow->MenuCommand(document)) << Handler03().lastCallError;
    JInkwell* editor = Editor(document);
    EXPECT_EQ(1800, editor->GetNumLines());
    for (int line = 0; line < editor->GetNumLines(); line++)
        ASSERT_LE(editor->GetLineLength(line), 90) << "line " << line;
    EXPECT_FALSE(editor->IsModifyBlock());
    editor->Undo();
    EXPECT_EQ(text, Text(document)) << "one Undo restores the document";
    EXPECT_TRUE(reflow->IsEnabled());
    EXPECT_EQ(0, Handler03().GetStringsOut());
}

// Reflow reads each line from the host and writes the wrapped parts back:
// a line with characters outside the BMP keeps every one of them.
TEST_F(DeliveredPluginTest, ReflowKeepsEveryCharacterOutsideTheBmp) {
    std::wstring line;
    for (int i = 0; i < 40; i++)
        line += L"w\U0001F642rd" + std::to_wstring(i) + L" ";
    line += L"\U0001F642";
    CDocument* document = NewDocument(line + L"\n");
    CPluginInstance* reflow = StartDelivered(L"Reflow");
    ASSERT_NE(nullptr, reflow);
    ASSERT_EQ(PLUGIN_DONE, reflow->MenuCommand(document)) << Handler03().lastCallError;
    EXPECT_GT(Editor(document)->GetNumLines(), 2);
    // The words are all there, in order, whatever the wrapping did with the
    // blanks between them.
    auto words = [](std::wstring text) {
        text.erase(std::remove_if(text.begin(), text.end(),
                                  [](wchar_t c) { return c == L' ' || c == L'\n'; }),
                   text.end());
        return text;
    };
    EXPECT_EQ(words(line), words(Text(document)));
    EXPECT_EQ(0, Handler03().GetStringsOut());
}

TEST_F(DeliveredPluginTest, CharbackDecodesHexLines) {
    CDocument* document = NewDocument(L"0x48656C6C6F\nL0x0041\n");
    CPluginInstance* charback = StartDelivered(L"Charback");
    ASSERT_NE(nullptr, charback);
    ASSERT_EQ(PLUGIN_DONE, charback->MenuItemClick(document, tlib::TString(11, L"Charbackify")))
        << Handler03().lastCallError;
    EXPECT_EQ(L"0x48656C6C6F\nHello\nL0x0041\nA\n", Text(document));
    EXPECT_TRUE(charback->IsEnabled());
}

TEST_F(DeliveredPluginTest, LinesiftThroughInterface00) {
    std::wstring output = temp.PathOf(L"sorted.txt");
    struct SCase {
        std::wstring text;
        std::wstring expected;
        bool refused;
    } cases[] = {
        {L"c\nb\na\n", L"a\nb\nc\n", false},
        {L"b\nB\nab\na\n", L"B\na\nab\nb\n", false},
        // The command line goes, and what is read afterwards is the rest.
        {L"*-f " + output + L"\nz\ny\n", L"y\nz\n", false},
        {L"\u00e9\nz\n", L"z\n\u00e9\n", false},
        {L"b\n\u03a9\na\n", L"b\n\u03a9\na\n", true},
    };
    CPluginInstance* linesift = StartDelivered(L"Linesift");
    ASSERT_NE(nullptr, linesift);
    for (const SCase& test : cases) {
        CDocument* document = NewDocument(test.text);
        access.warnings.clear();
        EXPECT_EQ(PLUGIN_DONE, linesift->MenuCommand(document));
        EXPECT_EQ(test.expected, Text(document));
        EXPECT_EQ(test.refused ? 1u : 0u, access.warnings.size());
        EXPECT_TRUE(access.errors.empty());
        EXPECT_TRUE(linesift->IsEnabled());
    }
    // The plug-in writes its file in text mode (CR LF); the lines are what
    // this test is about.
    std::vector<uint8_t> bytes = ReadBytes(output);
    std::string written;
    for (uint8_t byte : bytes)
        if (byte != '\r')
            written += static_cast<char>(byte);
    EXPECT_EQ("y\nz", written) << "the file holds the sorted lines";
}
