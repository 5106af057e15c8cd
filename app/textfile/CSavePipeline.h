// CSavePipeline: the program's one save state and its chain of save
// handlers. The application object holds one and forwards to it.
//
// BeginSave makes the state "saving" for one document and hands back one
// CSaveScope as soon as that is so; whoever saves holds the scope for the
// whole save. Ending it (End, or the scope's destructor on any exception)
// runs every step of EndSave even when an earlier step threw, and only then
// reports the first error:
//   1. every handler is ended (End) and deleted; a handler whose plug-in
//      was disabled during this save is only deleted; a handler whose End
//      fails has its plug-in disabled, and one box tells the user;
//   2. the document's editing block taken by BeginSave is given back;
//   3. the saving document and the text-format filter are cleared;
//   4. the document's file watch resumes (ISaveDocument::EndSave; with
//      failed = false only once the file is complete and in place, since
//      the document records the file's stamp there). This comes last: the
//      document may then apply a file-change action that waited for the
//      save, and may even be closed by it.
// So an earlier failure can never make a later save fail with "Document
// already saving".
//
// Design: the plug-in side (collecting handlers, disabling a plug-in) and
// the message boxes come in through small interfaces, so the pipeline is
// tested with fakes and without windows.
#pragma once

#include "app/textfile/TextFormat.h"
#include "plugin-host/ISaveHandler.h"

#include <functional>
#include <string>
#include <vector>

class CSavePipeline;
class CTextFormatFilter;

// The document being saved, as the save sees it.
class ISaveDocument {
public:
    virtual ~ISaveDocument() = default;
    // Suspends the document's file watch.
    virtual void BeginSave() = 0;
    // Resumes what BeginSave suspended; failed = false records the new file.
    virtual void EndSave(bool failed) = 0;
    // One more, or one less, reason for the document's editor to be blocked.
    virtual void BlockEditing() = 0;
    virtual void UnblockEditing() = 0;
};

// The plug-in host's part in a save.
class ISavePlugins {
public:
    virtual ~ISavePlugins() = default;
    // Asked before anything of a save exists (no save state, no block, no
    // handler): throws a CSaveRefusal when the save may not begin now, for
    // example while a plug-in whose save handler it would call is busy.
    virtual void CheckBeforeSave(ISaveDocument* document) = 0;
    // Adds the save handlers of the enabled plug-ins with save events, in
    // menu order, through pipeline.AddSaveHandler. Returns true when a
    // plug-in changed or failed. May throw a CSaveRefusal.
    virtual bool GetSaveHandlers(ISaveDocument* document, CSavePipeline& pipeline) = 0;
    // Disables the plug-in for a run-time error.
    virtual void DisablePlugin(CPluginInstance* plugin) = 0;
    virtual void NotifyPluginsChanged() = 0;
};

// Message boxes captioned "Quillbox" with the warning icon.
class ISaveMessages {
public:
    virtual ~ISaveMessages() = default;
    virtual void Warn(const std::string& text) = 0;
};

// Ends the save it was made for: End(failed) explicitly, or as a failure
// when destroyed while still open. Move-only.
class CSaveScope {
public:
    explicit CSaveScope(CSavePipeline* pipeline) : pipeline(pipeline) {}
    CSaveScope(CSaveScope&& other) noexcept : pipeline(other.pipeline) { other.pipeline = nullptr; }
    CSaveScope(const CSaveScope&) = delete;
    CSaveScope& operator=(const CSaveScope&) = delete;
    CSaveScope& operator=(CSaveScope&&) = delete;
    ~CSaveScope();

    // Ends the save; throws the first error of its steps (they all ran).
    void End(bool failed);
    bool IsOpen() const { return pipeline != nullptr; }

private:
    CSavePipeline* pipeline;
};

class CSavePipeline {
public:
    // plugins may be null (no plug-in host).
    CSavePipeline(ISavePlugins* plugins, ISaveMessages& messages);
    CSavePipeline(const CSavePipeline&) = delete;
    CSavePipeline& operator=(const CSavePipeline&) = delete;
    ~CSavePipeline();

    // Throws fw::Exception "Document already saving" while a save runs, and
    // the plug-ins' CSaveRefusal before the save begins.
    CSaveScope BeginSave(ISaveDocument* document, const SSaveFormat& format);
    // Outside a save: "Document not saving".
    void AddSaveHandler(ISaveHandler* handler);
    // For a handler whose Process failed: disables its plug-in, removes and
    // deletes it. "Invalid save handler" for the filter or a stranger.
    void RemoveSaveHandler(ISaveHandler* handler);

    bool IsSaving() const { return savingDocument != nullptr; }
    ISaveDocument* GetSavingDocument() const { return savingDocument; }
    CTextFormatFilter* GetTextFormatFilter() const { return textFormatFilter; }
    int GetSaveHandlerCount() const { return static_cast<int>(handlers.size()); }
    ISaveHandler* GetSaveHandler(int index) const { return handlers.at(index); }
    // The chain as it stands now (the pump works on such a copy).
    std::vector<ISaveHandler*> GetSaveHandlers() const { return handlers; }

    // Called with the saving document whenever it changes (null when the
    // save ends), for an owner that mirrors it.
    std::function<void(ISaveDocument*)> OnSavingDocumentChanged;

private:
    friend class CSaveScope;

    ISavePlugins* plugins;
    ISaveMessages& messages;
    ISaveDocument* savingDocument = nullptr;
    CTextFormatFilter* textFormatFilter = nullptr;
    std::vector<ISaveHandler*> handlers;
    std::vector<CPluginInstance*> disabled; // plug-ins disabled during this save
    bool watchSuspended = false;
    bool blocked = false;

    void EndSave(bool failed);
    void SetSavingDocument(ISaveDocument* document);
};
