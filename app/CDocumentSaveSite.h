// CDocumentSaveSite: a document as the save pipeline sees it: its file
// watch (CDocument::BeginSave/EndSave) and its window's editing block.
#pragma once

#include "app/textfile/CSavePipeline.h"

#include <functional>

class CDocument;

// Adds the plug-ins' save handlers for a document through
// CQBApp::AddSaveHandler; true when a plug-in changed or failed. The plug-in
// host puts its own in place; empty: no plug-in takes part.
using TSaveHandlerSource = std::function<bool(CDocument* document)>;
extern TSaveHandlerSource SaveHandlerSource;

class CDocumentSaveSite : public ISaveDocument {
public:
    explicit CDocumentSaveSite(CDocument* document) : document(document) {}
    void BeginSave() override;
    void EndSave(bool failed) override;
    void BlockEditing() override;
    void UnblockEditing() override;

    CDocument* const document;
};
