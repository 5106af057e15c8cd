/*
 * Converts the shared dialog settings to and from the system's OPENFILENAMEW record. FillRecord
 * writes wide copies of the texts into a TDialogTexts, which the caller keeps alive through the
 * dialog call. TakeChoice reads the chosen name and filter index back.
 */
#include "FileDialog.h"

#include "Strings.h"
#include "base/WinApi.h"

#include <commdlg.h>

#include <algorithm>

namespace fw {

std::wstring DialogFilter(const std::string& filter) {
    std::wstring result = AnsiToWide(filter);
    for (wchar_t& c : result)
        if (c == L'|')
            c = L'\0';
    // For example "A|*.a" becomes "A\0*.a\0\0"; the two appended NULs end the last entry and the
    // list.
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

TFileDialog::TFileDialog(TComponent* owner) : TComponent(owner) {}

void TFileDialog::FillRecord(OPENFILENAMEW& record, TDialogTexts& texts, void* owner,
                             bool withFileName) const {
    texts.filter = DialogFilter(filter);
    texts.defaultExt = AnsiToWide(defaultExt);
    texts.title = AnsiToWide(title);
    // The longest path the wide calls take, and its NUL.
    texts.fileName.assign(32768, L'\0');
    if (withFileName)
        fileName.copy(texts.fileName.data(), std::min(fileName.size(), texts.fileName.size() - 1));

    record = OPENFILENAMEW{};
    record.lStructSize = sizeof(record);
    record.hwndOwner = static_cast<HWND>(owner);
    record.lpstrFilter = filter.empty() ? nullptr : texts.filter.c_str();
    record.nFilterIndex = static_cast<DWORD>(filterIndex);
    record.lpstrFile = texts.fileName.data();
    record.nMaxFile = static_cast<DWORD>(texts.fileName.size());
    record.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    record.lpstrTitle = texts.title.empty() ? nullptr : texts.title.c_str();
    record.lpstrDefExt = texts.defaultExt.empty() ? nullptr : texts.defaultExt.c_str();
}

void TFileDialog::TakeChoice(const OPENFILENAMEW& record, const TDialogTexts& texts) {
    fileName = texts.fileName.data();
    filterIndex = static_cast<int>(record.nFilterIndex);
}

} // namespace fw
