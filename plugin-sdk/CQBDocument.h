// QPlugin::CQBDocument: a document's text on the user-interface thread.
// Line numbers start at 0; lengths count code points as the host does.
#pragma once

#include "plugin-sdk/CObject.h"

#include "base/TString.h"

#include <cstdint>

namespace QPlugin {

class CQBDocument : public CObject {
public:
    explicit CQBDocument(SObjectHandle document) : CObject(document) {}

    tlib::TString GetLine(int32_t line);
    int32_t GetLineLength(int32_t line);
    int32_t GetNumLines();
    int32_t GetTextLength();
    void InsertLine(int32_t line, const tlib::TString& text);
    // Replaces count lines from first by the n lines of lines.
    void ReplaceLines(int32_t first, int32_t count, const tlib::TString* lines, int32_t n);
};

} // namespace QPlugin
