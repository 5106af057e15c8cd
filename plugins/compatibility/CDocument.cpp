/*
 * Drives Compatibility's indentation mode for one document. Checking a size item selects 2 or 4
 * and converts leading spaces to TABs at once, and unchecking either item clears both and turns
 * the mode off. While the mode is on, Reload converts again and each save gets a new
 * CIndentSaveHandler of the chosen size.
 */
#include "plugins/compatibility/CDocument.h"

#include "plugins/compatibility/CIndentSaveHandler.h"
#include "plugins/compatibility/IndentConversion.h"

#include <cwchar>
#include <vector>

namespace {
tlib::TString Text(const wchar_t* s) {
    return tlib::TString(static_cast<uint32_t>(std::wcslen(s)), s);
}
const int32_t BatchLines = 256;
} // namespace

void CDocument::CheckItemClick(tlib::TString item, bool checked) {
    if (item == Text(L"Format2Spaces"))
        SetIndentSize(checked, 2);
    else if (item == Text(L"Format4Spaces"))
        SetIndentSize(checked, 4);
    else
        return;
    enabled = checked;
}

// Turning the mode off keeps tabSize, but Reload and GetSaveHandlers do nothing until a size is
// checked again.
void CDocument::SetIndentSize(bool enable, int32_t size) {
    enabled = enable;
    if (!enable) {
        window->SetMenuItemChecked(Text(L"Format2Spaces"), false);
        window->SetMenuItemChecked(Text(L"Format4Spaces"), false);
        return;
    }
    if (size != 2 && size != 4)
        throw QPlugin::CQException(L"Invalid tab size");
    tabSize = size;
    window->SetMenuItemChecked(Text(L"Format2Spaces"), size == 2);
    window->SetMenuItemChecked(Text(L"Format4Spaces"), size == 4);
    ConvertSpacesToTabs(size);
}

void CDocument::Reload() {
    if (enabled)
        ConvertSpacesToTabs(tabSize);
}

void CDocument::GetSaveHandlers(tlib::TArray<QPlugin::ISaveHandler*>& handlers) {
    if (enabled)
        handlers.Add(new CIndentSaveHandler(tabSize));
}

// Converted lines are written back 256 at a time inside one modify block, each batch replacing the
// same number of lines; first is the index of the batch's first line. For example, 600 lines give
// batches at 0, 256 and 512, the last one 88 lines.
void CDocument::ConvertSpacesToTabs(int32_t size) {
    std::vector<tlib::TString> batch;
    batch.reserve(BatchLines);
    int32_t first = 0;
    editor->BeginModify();
    for (int32_t i = 0; i < document->GetNumLines(); i++) {
        batch.push_back(Compatibility::ConvertSpacesToTabs(document->GetLine(i), size));
        if (static_cast<int32_t>(batch.size()) == BatchLines) {
            document->ReplaceLines(first, BatchLines, batch.data(), BatchLines);
            batch.clear();
            first = i + 1;
        }
    }
    if (!batch.empty()) {
        int32_t n = static_cast<int32_t>(batch.size());
        document->ReplaceLines(first, n, batch.data(), n);
    }
    editor->EndModify();
}
