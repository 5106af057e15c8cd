/*
 * Edits of a document from a background operation: each method packs its arguments into a block on
 * the stack and asks the host's Invoke to run the matching host function by its index on the
 * user-interface thread.
 */
#include "plugin-sdk/CQBDocumentAsync.h"

#include "plugin-sdk/HostTable.h"

#include <vector>

namespace QPlugin {

void CQBDocumentAsync::InsertLine(int32_t line, const tlib::TString& text) {
    // The block and the text view it holds must outlive the host's use; they do for as long as
    // Invoke runs the call before returning.
    SBlockLineText block = {handle, line, ToPluginString(text)};
    Host().Invoke(pfInsertLine, &block);
}

void CQBDocumentAsync::ReplaceLine(int32_t line, const tlib::TString& text) {
    SBlockLineText block = {handle, line, ToPluginString(text)};
    Host().Invoke(pfReplaceLine, &block);
}

void CQBDocumentAsync::RemoveLines(int32_t first, int32_t count) {
    SBlockFirstCount block = {handle, first, count};
    Host().Invoke(pfRemoveLines, &block);
}

void CQBDocumentAsync::ReplaceLines(int32_t first, int32_t count, const tlib::TString* lines,
                                    int32_t n) {
    // Same borrowed views as CQBDocument::ReplaceLines, kept alive by this frame until Invoke
    // returns.
    std::vector<SPluginString> views = ToPluginStrings(lines, n);
    SBlockReplaceLines block = {handle, first, count, views.empty() ? nullptr : views.data(), n};
    Host().Invoke(pfReplaceLines, &block);
}

} // namespace QPlugin
