#include "OpenDialog.h"

#include "Application.h"

#include <cderr.h>
#include <commdlg.h>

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

TOpenDialog::TOpenDialog(TComponent* owner) : TFileDialog(owner) {}

void TOpenDialog::SetExecuteHandler(TOpenExecuteHandler handler) {
    ExecuteHandler() = std::move(handler);
}

bool TOpenDialog::Execute() {
    extendedError = 0;
    if (ExecuteHandler())
        return ExecuteHandler()(*this);
    HWND owner = ownerWindow ? ownerWindow : GetActiveWindow();
    OPENFILENAMEW ofn;
    TDialogTexts texts;
    FillRecord(ofn, texts, owner, true);
    ofn.hInstance = GetModuleHandleW(nullptr);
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
    TakeChoice(ofn, texts);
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
