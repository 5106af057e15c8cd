// The real save (CSavePipeline, SaveDocumentFile, a real file) over the real
// plug-in host with real test plug-ins: the document as the save sees it,
// the application's part of the save, and a test that saves a document into
// file.txt of its own folder as the window does.
#pragma once

#include "InterfaceFixture.h"

#include "plugin-host/guard/CPluginCallGuard.h"

#include "app/textfile/CSaveRefusal.h"
#include "app/textfile/DocumentSave.h"
#include "base/tests/TestSupport.h"

#include <algorithm>

inline const char kBusy[] = "A plug-in is still busy. Please try again when it has finished.";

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

inline int Count(const std::vector<std::string>& log, const std::string& entry) {
    return static_cast<int>(std::count(log.begin(), log.end(), entry));
}

class SaveTest : public InterfaceTest {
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
