// QPlugin::CDocumentInfo: one host document inside the kit: the plug-in's
// document object and the five wrappers over the document's handle, all
// owned. The document object is destroyed first, then the wrappers in the
// order editor, editor (async), document, document (async), window.
#pragma once

#include "plugin-sdk/CQBDocument.h"
#include "plugin-sdk/CQBDocumentAsync.h"
#include "plugin-sdk/CQBEditor.h"
#include "plugin-sdk/CQBEditorAsync.h"
#include "plugin-sdk/CQBWindow.h"
#include "plugin-sdk/CQDocument.h"
#include "plugin-sdk/CQPlugin.h"

#include <memory>

namespace QPlugin {

class CDocumentInfo {
public:
    // Makes the wrappers and asks plugin for its document object; on a
    // throw, everything made so far is freed.
    CDocumentInfo(CQPlugin* plugin, SObjectHandle document);
    CDocumentInfo(const CDocumentInfo&) = delete;
    CDocumentInfo& operator=(const CDocumentInfo&) = delete;
    ~CDocumentInfo();

    CQDocument* GetObject() const { return object.get(); }
    CQBEditorAsync* GetEditorAsync() const { return editorAsync.get(); }
    CQBDocumentAsync* GetDocumentAsync() const { return documentAsync.get(); }

private:
    friend class CDocumentTable;

    std::unique_ptr<CQBEditor> editor;
    std::unique_ptr<CQBEditorAsync> editorAsync;
    std::unique_ptr<CQBDocument> document;
    std::unique_ptr<CQBDocumentAsync> documentAsync;
    std::unique_ptr<CQBWindow> window;
    std::unique_ptr<CQDocument> object;

    // Guarded by the document table's lock.
    int running = 0;      // document events using this entry
    bool removed = false; // taken out of the table while a call ran
};

} // namespace QPlugin
