// A save runs its plug-ins' save handlers; a handler's calls cannot be
// refused half-way through a save. So while a plug-in whose handler a save
// would call is still in a call (a box it shows from a menu command), the
// save is refused before it begins: no save state, no block, no temporary
// file, no call into any plug-in, the file untouched. These tests run the
// real save (CSavePipeline, SaveDocumentFile, a real file) over the real
// host with real test plug-ins.
#include "InterfaceFixture.h"

#include "plugin-host/interfaces/CPluginCallGuard.h"

#include "app/textfile/CSaveRefusal.h"
#include "app/textfile/DocumentSave.h"
#include "base/tests/TestSupport.h"

#include <algorithm>

namespace {

const char kBusy[] = "A plug-in is still busy. Please try again when it has finished.";

// The document as the save sees it: counts what the save began.
class CSaveSite : public ISaveDocument {
public:
    explicit CSaveSite(CDocument* document) : document(document) {}
    void BeginSave() override { begun++; }
    void EndSave(bool) override { ended++; }
    void BlockEditing() override { blocks++; }
    void UnblockEditing() override { blocks--; }
    CDocument* document;
    int begun = 0, ended = 0, blocks = 0;
};

// The application's part of a save over this host: the guard is asked
// first, then the handler collects the save handlers.
class CHostSavePlugins : public ISavePlugins {
public:
    CHostSavePlugins(CPluginHandler& handler, CFakeEnvironment& environment)
        : handler(handler), environment(environment) {}
    void CheckBeforeSave(ISaveDocument* document) override {
        if (CPluginCallGuard::RefusesSave(handler, static_cast<CSaveSite*>(document)->document))
            throw CSaveRefusal(kBusy);
    }
    bool GetSaveHandlers(ISaveDocument* document, CSavePipeline& pipeline) override {
        environment.saveHandlers.clear();
        bool changed = handler.GetSaveHandlers(static_cast<CSaveSite*>(document)->document);
        for (ISaveHandler* h : environment.saveHandlers)
            pipeline.AddSaveHandler(h);
        environment.saveHandlers.clear();
        return changed;
    }
    void DisablePlugin(CPluginInstance* plugin) override { handler.DisablePlugin(plugin, true); }
    void NotifyPluginsChanged() override {}

private:
    CPluginHandler& handler;
    CFakeEnvironment& environment;
};

class CBoxes : public ISaveMessages, public ISaveFailureBox {
public:
    void Warn(const std::string& text) override { shown.push_back(text); }
    void ShowSaveFailure(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

int Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

} // namespace

class SaveRefusalTest : public InterfaceTest, public ::testing::WithParamInterface<const wchar_t*> {
protected:
    // Saves `document` into file.txt of its own folder, as the window does.
    bool Save(CDocument* document) {
        CHostSavePlugins plugins(*handler, environment);
        CSavePipeline pipeline(&plugins, boxes);
        CSaveSite site(document);
        SDocumentSave save;
        save.pipeline = &pipeline;
        save.document = &site;
        save.format.encoding = ceAnsi;
        save.format.newline = nlWindows;
        save.format.finalNewline = true;
        save.path = basetest::T(target);
        save.text = Editor(document)->GetTextSource();
        save.box = &boxes;
        bool saved = SaveDocumentFile(save);
        EXPECT_FALSE(pipeline.IsSaving());
        lastSite = site;
        return saved;
    }

    basetest::TempFolder folder;
    std::wstring target = folder.PathOf(L"file.txt");
    CBoxes boxes;
    CSaveSite lastSite{nullptr};
};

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
