/*
 * Builds a document entry from five wrappers over one handle plus the plug-in's document object
 * made from three of them, and frees that object before the wrappers.
 */
#include "plugin-sdk/CDocumentInfo.h"

namespace QPlugin {

CDocumentInfo::CDocumentInfo(CQPlugin* plugin, SObjectHandle handle)
    : editor(new CQBEditor(handle)), editorAsync(new CQBEditorAsync(handle)),
      document(new CQBDocument(handle)), documentAsync(new CQBDocumentAsync(handle)),
      window(new CQBWindow(handle)) {
    object.reset(plugin->CreateDocument(editor.get(), document.get(), window.get()));
}

CDocumentInfo::~CDocumentInfo() {
    // The object is freed first, while the wrappers passed to CreateDocument still exist.
    object.reset();
    editor.reset();
    editorAsync.reset();
    document.reset();
    documentAsync.reset();
    window.reset();
}

} // namespace QPlugin
