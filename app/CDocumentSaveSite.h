// CDocumentSaveSite: a document as the save pipeline sees it: its file
// watch (CDocument::BeginSave/EndSave) and its window's editing block.
#pragma once

#include "app/textfile/CSavePipeline.h"

class CDocument;

class CDocumentSaveSite : public ISaveDocument {
public:
    explicit CDocumentSaveSite(CDocument* document) : document(document) {}
    void BeginSave() override;
    void EndSave(bool failed) override;
    void BlockEditing() override;
    void UnblockEditing() override;

    CDocument* const document;
};
