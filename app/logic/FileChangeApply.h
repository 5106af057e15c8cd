// Applying the file-changed dialog's choices to the open documents, without
// the windows: one batch of the plug-in handler, ended on every path; each
// document's action under its own catch, the failures shown once after the
// batch; a key without a document skipped; a document that is busy (being
// saved, or its window waiting in a modal loop of its own) keeps its action
// until it is free again.
#pragma once

#include "FileChangeAction.h"

#include <string>
#include <vector>

class IFileChangeDocument {
public:
    virtual ~IFileChangeDocument() = default;
    // Being saved, or its window waiting in a modal loop of its own.
    virtual bool IsBusy() = 0;
    // Remembers the action to apply once the document is free again.
    virtual void DeferFileChangeAction(EFileChangeAction action) = 0;
    // Applies it now; true when a reload changed a plug-in or one failed.
    virtual bool ApplyFileChangeAction(EFileChangeAction action) = 0;
};

class IFileChangeDocuments {
public:
    virtual ~IFileChangeDocuments() = default;
    virtual void BeginBatch() = 0;
    virtual void EndBatch() = 0;
    // The open document of a key, or null.
    virtual IFileChangeDocument* FindDocument(const tlib::TString& key) = 0;
    // The plug-in menus are rebuilt.
    virtual void NotifyPluginsChanged() = 0;
    // The failures of the actions, shown once.
    virtual void ShowErrors(const std::vector<std::string>& messages) = 0;
};

// True when a reload changed a plug-in or one failed.
bool ApplyFileChangeActions(const TFileChangeActions& actions, IFileChangeDocuments& documents);
