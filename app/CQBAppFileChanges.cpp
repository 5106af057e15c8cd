// The application's side of the file-changed dialog: applying the chosen
// actions to the open documents (one plug-in batch, each document's action
// under its own catch, a busy document keeping its action for later) and the
// dialog's life as seen from here.
#include "app/CQBApp.h"

#include "app/CDocument.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/TFileChangedForm.h"
#include "app/logic/FileChangeApply.h"
#include "framework/Application.h"
#include "framework/Strings.h"

namespace {

class CDocumentActions : public IFileChangeDocument {
public:
    CDocument* Document = nullptr;
    bool IsBusy() override { return Document->IsBusy(); }
    void DeferFileChangeAction(EFileChangeAction action) override {
        Document->DeferFileChangeAction(action);
    }
    bool ApplyFileChangeAction(EFileChangeAction action) override {
        return Document->ApplyFileChangeAction(action);
    }
};

class CAppDocuments : public IFileChangeDocuments {
public:
    CAppDocuments(CQBApp& app, CPluginHandler& plugins) : app(app), plugins(plugins) {}
    void BeginBatch() override { plugins.BeginBatch(); }
    void EndBatch() override { plugins.EndBatch(); }
    IFileChangeDocument* FindDocument(const tlib::TString& key) override {
        current.Document = app.DocumentOfKey(key);
        return current.Document ? &current : nullptr;
    }
    void NotifyPluginsChanged() override { app.NotifyPluginsChanged(); }
    void ShowErrors(const std::vector<std::string>& messages) override {
        std::string text;
        for (const std::string& message : messages)
            text += (text.empty() ? "" : "\n") + message;
        fw::Application().ShowException(fw::AnsiToWide(text));
    }

private:
    CQBApp& app;
    CPluginHandler& plugins;
    CDocumentActions current;
};

} // namespace

bool CQBApp::ApplyFileChangeActions(const TFileChangeActions& actions) {
    CAppDocuments documents(*this, *PluginHandler);
    return ::ApplyFileChangeActions(actions, documents);
}

void CQBApp::FileChangedFormDestroyed(TFileChangedForm* form) {
    if (FileChangedForm == form)
        FileChangedForm = nullptr;
}
