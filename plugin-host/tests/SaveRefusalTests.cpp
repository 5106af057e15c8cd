// A save runs its plug-ins' save handlers; a handler's calls cannot be
// refused half-way through a save. So while a plug-in whose handler a save
// would call is still in a call (a box it shows from a menu command), the
// save is refused before it begins: no save state, no block, no temporary
// file, no call into any plug-in, the file untouched. These tests run the
// real save (CSavePipeline, SaveDocumentFile, a real file) over the real
// host with real test plug-ins.
#include "SaveFixture.h"

class SaveRefusalTest : public SaveTest, public ::testing::WithParamInterface<const wchar_t*> {};

// The plug-in shows a box from a menu command on one document; inside the
// box's loop the user saves another document, whose save would call that
// plug-in's save handler. Refused before anything began; after the call
// has returned the same save works through the plug-in's handler.
TEST_P(SaveRefusalTest, ASaveNeedingAPluginInACallIsRefusedBeforeItBegins) {
    const std::string name(GetParam(), GetParam() + wcslen(GetParam()));
    CDocument* clicked = NewDocument(L"clicked\n");
    CDocument* saved = NewDocument(L"new text\n");
    ASSERT_TRUE(basetest::WriteBytes(target, "old\r\n"));
    hookScript = [&](const SQbTestCall& call) {
        if (IsEvent(call, deGetSaveHandlers))
            *static_cast<uint32_t*>(call.data) = 1;
        if (IsEvent(call, deSaveProcess)) {
            auto* data = static_cast<SSaveProcessData*>(call.data);
            // Copies what this pass holds; later passes bring the rest.
            const void* bytes;
            uint32_t size;
            while (!call.functions->SourceReadData(data->source, &bytes, &size))
                call.functions->SinkWriteData(data->sink, bytes, size);
        }
        if (IsEvent(call, deMenuCommand))
            CallMessageBox(call.functions, call.handle, S(L"Working..."), MB_OK);
        return 0;
    };
    CPluginInstance* plugin = Start(GetParam());
    bool savedDuringBox = true;
    std::vector<std::string> logBefore, logDuring;
    access.duringBox = [&] {
        logBefore = Log(name);
        savedDuringBox = Save(saved);
        logDuring = Log(name);
    };
    {
        // As the window's click holds its call.
        CPluginCallGuard call(CPluginCallGuard::KeyOf(plugin), clicked);
        ASSERT_EQ(PLUGIN_DONE, plugin->MenuCommand(clicked)) << Handler03().lastCallError;
    }
    access.duringBox = nullptr;
    EXPECT_FALSE(savedDuringBox);
    EXPECT_EQ(std::vector<std::string>{kBusy}, boxes.shown);
    EXPECT_EQ(logBefore, logDuring) << "no plug-in call during the refused save";
    EXPECT_EQ(0, lastSite.begun) << "the watch was never suspended";
    EXPECT_EQ(0, lastSite.blocks);
    EXPECT_EQ("old\r\n", basetest::ReadBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"file.txt"}, folder.Files()) << "no temporary file";
    EXPECT_TRUE(plugin->IsEnabled());

    // The call has returned: the save runs through the plug-in's handler.
    boxes.shown.clear();
    EXPECT_TRUE(Save(saved));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ("new text\r\n", basetest::ReadBytes(target));
    EXPECT_EQ(std::vector<std::wstring>{L"file.txt"}, folder.Files());
    std::vector<std::string> log = Log(name);
    EXPECT_EQ(1, Count(log, "PluginDocumentEvent:2"));
    EXPECT_EQ(1, Count(log, "PluginDocumentEvent:3"));
    EXPECT_EQ(1, lastSite.begun);
    EXPECT_EQ(1, lastSite.ended);
    EXPECT_EQ(0, lastSite.blocks);
    EXPECT_TRUE(plugin->IsEnabled());
}

INSTANTIATE_TEST_SUITE_P(Interfaces, SaveRefusalTest, ::testing::Values(L"c03", L"cpp03"));

// Which plug-ins a save asks: only the enabled ones with save events. A
// plug-in that is disabled, or in a call while the save would not call it,
// lets the save begin; the document itself in use refuses it.
TEST_F(InterfaceTest, TheSaveAsksOnlyAboutThePluginsItWouldCall) {
    CDocument* document = NewDocument(L"a\n");
    CDocument* other = NewDocument(L"b\n");
    Install(L"cpp03", L"cpp03");
    CPluginInstance* c03 = Start(L"c03");
    CPluginInstance* cpp03 = Plugin(*handler, L"cpp03");
    ASSERT_NE(nullptr, cpp03);
    tlib::TFastArray<CPluginInstance*> asked = handler->GetSavePlugins();
    EXPECT_EQ(2, asked._GetCount());

    EXPECT_FALSE(CPluginCallGuard::RefusesSave(*handler, document));
    {
        CPluginCallGuard call(CPluginCallGuard::KeyOf(cpp03), other);
        EXPECT_TRUE(CPluginCallGuard::RefusesSave(*handler, document)) << "cpp03 is in a call";
        SetEnabled(cpp03, false);
        EXPECT_EQ(1, handler->GetSavePlugins()._GetCount());
        EXPECT_FALSE(CPluginCallGuard::RefusesSave(*handler, document))
            << "a disabled plug-in is not asked";
        EXPECT_TRUE(CPluginCallGuard::RefusesSave(*handler, other)) << "the document is in use";
    }
    {
        // A host call that concerns no plug-in still holds its document.
        CPluginCallGuard use(nullptr, document);
        EXPECT_TRUE(CPluginCallGuard::RefusesSave(*handler, document));
        EXPECT_FALSE(CPluginCallGuard::RefusesSave(*handler, other));
    }
    EXPECT_TRUE(c03->IsEnabled());
}
