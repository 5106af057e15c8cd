// CAdvOpenDialog: the open command's dialog, the system's open-file dialog
// with the child template ADVOPENDLG (one "Format Options" button) and the
// four load options the user chose there, handed to the loader with the
// path. The options start at 0 (detect everything, ask about invalid
// characters) and change only when Format Options is confirmed.
//
// The framework's open dialog makes the call app-modal and keeps every
// exception inside its hook (it is shown once the hook has returned); the
// Format Options form's modal show disables the open dialog too. One
// CAdvOpenDialog serves one open command.
#pragma once

#include "app/logic/OpenOptionsMapping.h"
#include "base/TString.h"
#include "framework/OpenDialog.h"

#include <functional>
#include <memory>

class TOpenOptionsForm;

class CAdvOpenDialog {
public:
    // owner: the window the system dialog belongs to (the welcome window).
    explicit CAdvOpenDialog(HWND owner);
    ~CAdvOpenDialog();
    CAdvOpenDialog(const CAdvOpenDialog&) = delete;
    CAdvOpenDialog& operator=(const CAdvOpenDialog&) = delete;

    // True when the user chose a file; a failing dialog throws
    // "CAdvOpenDialog::Execute() - GetOpenFileName() failed: <code>".
    bool Execute();
    const tlib::TString& GetPath() const { return path; }
    const SLoadOptions& Options() const { return options; }
    uint8_t Charset() const { return options.charset; }
    uint8_t Newline() const { return options.newline; }
    uint8_t TrailingNewline() const { return options.trailingNewline; }
    uint8_t InvalidCharacters() const { return options.invalidCharacters; }

    // The child dialog's window while the dialog is up, else null.
    HWND DialogWindow() const { return dialogWindow; }
    // Shows Format Options over the open dialog; OK takes its four options.
    // Afterwards the file-name box has the focus.
    void ShowFormatOptions();
    TOpenOptionsForm* OptionsForm() const { return optionsForm.get(); }

    static const char* const Filter;
    // Makes the Format Options form (tests make it fail).
    static std::function<TOpenOptionsForm*()> CreateOptionsForm;

private:
    UINT_PTR Hook(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

    fw::TOpenDialog dialog;
    tlib::TString path;
    SLoadOptions options;
    HWND dialogWindow = nullptr;
    std::unique_ptr<TOpenOptionsForm> optionsForm;
};
