// The application's save state: one CSavePipeline for the program, with the
// plug-in host and the boxes behind its interfaces. SavingDocument mirrors
// the pipeline's saving document, for the readers of CQBApp.
#include "app/CDocument.h"
#include "app/CDocumentSaveSite.h"
#include "app/CQBApp.h"
#include "app/plugins/AppPlugins.h"
#include "app/forms/TForm1.h"
#include "app/textfile/CSaveRefusal.h"
#include "framework/Exception.h"

#include <memory>

void CDocumentSaveSite::BeginSave() {
    document->BeginSave();
}

void CDocumentSaveSite::EndSave(bool failed) {
    document->EndSave(failed);
}

void CDocumentSaveSite::BlockEditing() {
    if (document->Form)
        document->Form->BlockEditing();
}

void CDocumentSaveSite::UnblockEditing() {
    if (document->Form)
        document->Form->UnblockEditing();
}

// When set, this answers GetSaveHandlers in place of the plug-in host.
TSaveHandlerSource SaveHandlerSource;

namespace {

class CSaveBoxes : public ISaveMessages {
public:
    void Warn(const std::string& text) override { CQBApp::ShowBox(text, MB_ICONWARNING); }
};

class CSavePlugins : public ISavePlugins {
public:
    void CheckBeforeSave(ISaveDocument* document) override {
        // The pipeline's document is taken to be a CDocumentSaveSite, as BeginSave below creates.
        CDocument* saved = static_cast<CDocumentSaveSite*>(document)->document;
        // Without an application no plug-in check is made; a refusal ends the save as a
        // CSaveRefusal carrying the busy text.
        if (App && App->IsSaveRefusedByPlugins(saved))
            throw CSaveRefusal(CQBApp::PluginBusyText);
    }
    bool GetSaveHandlers(ISaveDocument* document, CSavePipeline&) override {
        CDocument* saved = static_cast<CDocumentSaveSite*>(document)->document;
        if (SaveHandlerSource)
            return SaveHandlerSource(saved);
        // The plug-ins' handlers reach the pipeline through AddSaveHandler.
        if (App && App->GetPluginHandler())
            return App->GetPluginHandler()->GetSaveHandlers(saved);
        // No application or no plug-in host: the save has no handlers.
        return false;
    }
    void DisablePlugin(CPluginInstance* plugin) override {
        if (App && App->GetPluginHandler())
            App->GetPluginHandler()->DisablePlugin(plugin, true);
    }
    void NotifyPluginsChanged() override {
        if (App)
            App->NotifyPluginsChanged();
    }
};

// A bracket opened by BeginSave and closed by EndSave, for callers of the
// application's save operations; the document window's own save holds its
// scope itself.
struct SBracket {
    std::unique_ptr<CDocumentSaveSite> site;
    std::unique_ptr<CSaveScope> scope;
};
SBracket bracket;

} // namespace

// Function-local statics give one pipeline for the whole program, built on the first call; the
// wired flag makes sure OnSavingDocumentChanged is assigned only once, so SavingDocument follows
// the pipeline from then on.
CSavePipeline& CQBApp::GetSavePipeline() {
    static CSaveBoxes boxes;
    static CSavePlugins plugins;
    static CSavePipeline pipeline(&plugins, boxes);
    static bool wired = false;
    if (!wired) {
        wired = true;
        // A null document, at the end of a save, clears SavingDocument; App may not exist yet or
        // any more, and then nothing is mirrored.
        pipeline.OnSavingDocumentChanged = [](ISaveDocument* document) {
            if (App)
                App->SetSavingDocument(
                    document ? static_cast<CDocumentSaveSite*>(document)->document : nullptr);
        };
    }
    return pipeline;
}

void CQBApp::BeginSave(CDocument* document, int encoding, int newline, bool finalNewline) {
    CSavePipeline& pipeline = GetSavePipeline();
    // One save at a time: a second BeginSave throws before anything is created or changed.
    if (pipeline.IsSaving())
        throw fw::Exception("Document already saving");
    std::unique_ptr<CDocumentSaveSite> site(new CDocumentSaveSite(document));
    SSaveFormat format;
    format.encoding = static_cast<uint8_t>(encoding);
    format.newline = static_cast<uint8_t>(newline);
    format.finalNewline = finalNewline;
    // The scope is built before the bracket takes either pointer, so if pipeline.BeginSave throws,
    // the bracket stays empty and the new site is freed.
    std::unique_ptr<CSaveScope> scope(new CSaveScope(pipeline.BeginSave(site.get(), format)));
    bracket.site = std::move(site);
    bracket.scope = std::move(scope);
}

void CQBApp::EndSave(bool failed) {
    if (!bracket.scope)
        throw fw::Exception("Document not saving");
    // The bracket is emptied before End runs, so a throwing End still leaves it empty; a repeated
    // EndSave then throws "Document not saving" instead of ending the same save twice.
    std::unique_ptr<CSaveScope> scope = std::move(bracket.scope);
    std::unique_ptr<CDocumentSaveSite> site = std::move(bracket.site);
    scope->End(failed);
}

// Handlers join the single shared pipeline, the same one every document's save uses.
void CQBApp::AddSaveHandler(ISaveHandler* handler) {
    GetSavePipeline().AddSaveHandler(handler);
}

void CQBApp::RemoveSaveHandler(ISaveHandler* handler) {
    GetSavePipeline().RemoveSaveHandler(handler);
}

int CQBApp::GetSaveHandlerCount() {
    return GetSavePipeline().GetSaveHandlerCount();
}

ISaveHandler* CQBApp::GetSaveHandler(int index) {
    return GetSavePipeline().GetSaveHandler(index);
}
