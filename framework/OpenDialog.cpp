#include "OpenDialog.h"

#include "Application.h"
#include "SaveDialog.h"
#include "Strings.h"

#include <cderr.h>
#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace fw {

namespace {

TOpenExecuteHandler& ExecuteHandler() {
    static TOpenExecuteHandler handler;
    return handler;
}

// The child dialog's link to its TOpenDialog, from WM_INITDIALOG to
// WM_DESTROY.
const wchar_t* const kDialogProperty = L"fw.TOpenDialog";

} // namespace

TOpenDialog::TOpenDialog(TComponent* owner) : TComponent(owner) {}

void TOpenDialog::SetExecuteHandler(TOpenExecuteHandler handler) {
    ExecuteHandler() = std::move(handler);
}

bool TOpenDialog::Execute() {
    extendedError = 0;
    if (ExecuteHandler())
        return ExecuteHandler()(*this);
    HWND owner = ownerWindow ? ownerWindow : GetActiveWindow();
    std::wstring filterText = DialogFilter(filter);
    std::wstring ext = AnsiToWide(defaultExt);
    std::wstring caption = AnsiToWide(title);
    std::vector<wchar_t> buffer(32768, L'\0');
    fileName.copy(buffer.data(), std::min(fileName.size(), buffer.size() - 1));

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof(ofn);
    ofn.hwndOwner = owner;
    ofn.hInstance = GetModuleHandleW(nullptr);
    ofn.lpstrFilter = filter.empty() ? nullptr : filterText.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(filterIndex);
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = caption.empty() ? nullptr : caption.c_str();
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.Flags = flags | OFN_EXPLORER;
    if (!templateName.empty()) {
        ofn.Flags |= OFN_ENABLETEMPLATE;
        ofn.lpTemplateName = templateName.c_str();
    } else {
        ofn.Flags &= ~static_cast<DWORD>(OFN_ENABLETEMPLATE);
    }
    if (hook) {
        ofn.Flags |= OFN_ENABLEHOOK;
        ofn.lpfnHook = &TOpenDialog::HookProc;
        ofn.lCustData = reinterpret_cast<LPARAM>(this);
    } else {
        ofn.Flags &= ~static_cast<DWORD>(OFN_ENABLEHOOK);
    }

    BOOL chosen;
    {
        TDisabledTaskWindows disabled(owner);
        chosen = GetOpenFileNameW(&ofn);
    }
    if (!chosen) {
        extendedError = CommDlgExtendedError();
        return false;
    }
    fileName = buffer.data();
    filterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}

UINT_PTR CALLBACK TOpenDialog::HookProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
    try {
        TDispatchScope scope;
        if (msg == WM_INITDIALOG) {
            auto* ofn = reinterpret_cast<OPENFILENAMEW*>(lParam);
            if (ofn)
                SetPropW(dialog, kDialogProperty, reinterpret_cast<HANDLE>(ofn->lCustData));
        }
        auto* self = static_cast<TOpenDialog*>(GetPropW(dialog, kDialogProperty));
        if (msg == WM_DESTROY)
            RemovePropW(dialog, kDialogProperty);
        if (!self || !self->hook)
            return 0;
        return self->hook(dialog, msg, wParam, lParam);
    } catch (...) {
        HandleExceptionLater();
        return msg == WM_COMMAND ? 1 : 0;
    }
}

} // namespace fw
