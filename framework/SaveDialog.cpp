#include "SaveDialog.h"

#include "Application.h"
#include "Exception.h"
#include "Strings.h"
#include "base/WinApi.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

TSaveExecuteHandler& ExecuteHandler() {
    static TSaveExecuteHandler handler;
    return handler;
}

} // namespace

std::wstring DialogFilter(const std::string& filter) {
    std::wstring result = AnsiToWide(filter);
    for (wchar_t& c : result)
        if (c == L'|')
            c = L'\0';
    result.push_back(L'\0');
    result.push_back(L'\0');
    return result;
}

TSaveDialog::TSaveDialog(TComponent* owner) : TComponent(owner) {}

void TSaveDialog::SetExecuteHandler(TSaveExecuteHandler handler) {
    ExecuteHandler() = std::move(handler);
}

bool TSaveDialog::Execute() {
    if (ExecuteHandler())
        return ExecuteHandler()(*this);
    HWND owner = GetActiveWindow();
    std::wstring filterText = DialogFilter(filter);
    std::wstring ext = AnsiToWide(defaultExt);
    std::wstring caption = AnsiToWide(title);
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<wchar_t> buffer(32768, L'\0');
        if (attempt == 0)
            fileName.copy(buffer.data(), std::min(fileName.size(), buffer.size() - 1));
        OPENFILENAMEW ofn{};
        ofn.lStructSize = sizeof(ofn);
        ofn.hwndOwner = owner;
        ofn.lpstrFilter = filter.empty() ? nullptr : filterText.c_str();
        ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
        ofn.lpstrFile = buffer.data();
        ofn.nMaxFile = static_cast<DWORD>(buffer.size());
        ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
        ofn.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
        ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
        ofn.Flags = OFN_EXPLORER;
        if (options & ofOverwritePrompt)
            ofn.Flags |= OFN_OVERWRITEPROMPT;
        if (options & ofHideReadOnly)
            ofn.Flags |= OFN_HIDEREADONLY;
        if (options & ofPathMustExist)
            ofn.Flags |= OFN_PATHMUSTEXIST;
        if (options & ofFileMustExist)
            ofn.Flags |= OFN_FILEMUSTEXIST;
        if (options & ofEnableSizing)
            ofn.Flags |= OFN_ENABLESIZING;
        if (options & ofNoChangeDir)
            ofn.Flags |= OFN_NOCHANGEDIR;
        BOOL chosen;
        {
            TDisabledTaskWindows disabled(owner);
            chosen = GetSaveFileNameW(&ofn);
        }
        if (chosen) {
            fileName = buffer.data();
            filterIndex = static_cast<int>(ofn.nFilterIndex);
            return true;
        }
        DWORD error = CommDlgExtendedError();
        if (error == 0)
            return false;
        if (error != FNERR_INVALIDFILENAME || attempt == 1)
            throw Exception("TSaveDialog::Execute() - GetSaveFileName() failed");
        // An initial name the dialog refuses: show it without one.
    }
    return false;
}

} // namespace fw
