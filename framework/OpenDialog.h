// The system's open-file dialog in its Explorer style.
//
// File name, filter and the rest: see TFileDialog. Flags are the system's OFN_ flags; OFN_EXPLORER
// is always added, OFN_ENABLETEMPLATE with a template name and OFN_ENABLEHOOK with a hook. The
// template is a dialog resource of the program's module that the system places inside its dialog as
// a child; the hook receives that child dialog's messages (its first is WM_INITDIALOG).
//
// The call is app-modal: besides the owner, which the system disables, every
// other enabled top-level window of the program is disabled for the whole of
// Execute and enabled again afterwards, on every path. The window that was
// active then gets the activation and its focus back (TFocusReturn): when
// the dialog goes, the system activates its owner, which may be hidden, or
// nothing, as the others are still disabled at that moment.
//
// No exception leaves the hook: the hook runs in a catch-all that hands the
// exception to HandleExceptionLater (shown once the hook has returned, in a
// box over the dialog) and answers 1 for WM_COMMAND (the template's control
// acted), 0 for anything else.
//
// Execute answers false when the user cancelled or the dialog failed;
// ExtendedError then tells which (0 for a cancel, else CommDlgExtendedError).
// Tests replace the dialog with SetExecuteHandler.
#pragma once

#include "FileDialog.h"
#include "base/WinApi.h"

#include <functional>

namespace fw {

class TOpenDialog;
using TOpenExecuteHandler = std::function<bool(TOpenDialog& dialog)>;
// The child dialog's window, the message and its parameters; the answer is
// the hook's result.
using TOpenDialogHook =
    std::function<UINT_PTR(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam)>;

class FW_API TOpenDialog : public TFileDialog {
public:
    explicit TOpenDialog(TComponent* owner);

    DWORD Flags() const { return flags; }
    void SetFlags(DWORD value) { flags = value; }
    // nullptr: the active window.
    HWND OwnerWindow() const { return ownerWindow; }
    void SetOwnerWindow(HWND value) { ownerWindow = value; }
    // Empty: no child template.
    const std::wstring& TemplateName() const { return templateName; }
    void SetTemplateName(const std::wstring& value) { templateName = value; }
    void SetHook(TOpenDialogHook value) { hook = std::move(value); }

    // True when the user chose a file (FileName holds it).
    bool Execute();
    DWORD ExtendedError() const { return extendedError; }

    static void SetExecuteHandler(TOpenExecuteHandler handler);
    // Gives the file-name box of the system dialog the focus; dialog is the
    // window the hook receives (the child template's).
    static void FocusFileName(HWND dialog);

private:
    static UINT_PTR CALLBACK HookProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

    DWORD flags = 0;
    HWND ownerWindow = nullptr;
    std::wstring templateName;
    TOpenDialogHook hook;
    DWORD extendedError = 0;
};

} // namespace fw
