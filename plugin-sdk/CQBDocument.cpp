/*
 * Thin wrappers that turn each CQBDocument call into one direct host call on the document's
 * handle; they run on the user-interface thread, so unlike the async wrappers nothing goes through
 * Invoke.
 */
#include "plugin-sdk/CQBDocument.h"

#include "plugin-sdk/HostTable.h"

#include <vector>

namespace QPlugin {

tlib::TString CQBDocument::GetLine(int32_t line) {
    // Starts zeroed so the struct holds a defined value before the host fills it.
    SPluginString text = {0, nullptr};
    Host().GetLine(handle, line, &text);
    // Copies the host's line and gives the buffer back with FreeString, also when the copy throws.
    return TakeHostString(text);
}

int32_t CQBDocument::GetLineLength(int32_t line) {
    return Host().GetLineLength(handle, line);
}

int32_t CQBDocument::GetNumLines() {
    return Host().GetNumLines(handle);
}

int32_t CQBDocument::GetTextLength() {
    return Host().GetTextLength(handle);
}

void CQBDocument::InsertLine(int32_t line, const tlib::TString& text) {
    SBlockLineText block = {handle, line, ToPluginString(text)};
    Host().InsertLine(&block);
}

void CQBDocument::ReplaceLines(int32_t first, int32_t count, const tlib::TString* lines,
                               int32_t n) {
    // The views borrow the TStrings' data, so they stay valid only while lines and the vector
    // live, which covers the host call below.
    std::vector<SPluginString> views = ToPluginStrings(lines, n);
    // With n of 0 or less the vector is empty and the host gets a null array together with that n.
    SBlockReplaceLines block = {handle, first, count, views.empty() ? nullptr : views.data(), n};
    Host().ReplaceLines(&block);
}

} // namespace QPlugin
