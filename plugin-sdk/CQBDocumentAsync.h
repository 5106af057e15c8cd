// QPlugin::CQBDocumentAsync: edits of a document's text for a background
// operation, each run on the user-interface thread through Invoke. Nothing
// can be read this way: an operation gathers what it needs before it starts.
#pragma once

#include "plugin-sdk/CObject.h"

#include "base/TString.h"

#include <cstdint>

namespace QPlugin {

class CQBDocumentAsync : public CObject {
public:
    explicit CQBDocumentAsync(SObjectHandle document) : CObject(document) {}

    void InsertLine(int32_t line, const tlib::TString& text);
    void ReplaceLine(int32_t line, const tlib::TString& text);
    void RemoveLines(int32_t first, int32_t count);
    void ReplaceLines(int32_t first, int32_t count, const tlib::TString* lines, int32_t n);
};

} // namespace QPlugin
