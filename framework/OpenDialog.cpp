#include "OpenDialog.h"

#include "Application.h"
#include "FocusReturn.h"

#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>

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
        TFocusReturn focusReturn;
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

void TOpenDialog::FocusFileName(HWND dialog) {
    HWND system = dialog ? GetParent(dialog) : nullptr;
    if (!system)
        return;
    // The Explorer style's combo box, or the plain edit box where the
    // system's dialog has that instead.
    for (int id : {cmb13, edt1}) {
        HWND box = GetDlgItem(system, id);
        if (box && IsWindowVisible(box) && IsWindowEnabled(box)) {
            // As the dialog moves the focus itself: the text is selected, so
            // what the user types replaces it. Posted, as the dialog manager
            // asks: it acts once the click still being handled is done.
            PostMessageW(system, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(box), TRUE);
            return;
        }
    }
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
