/*
 * Runs the system open-file dialog with a child template and a hook, and returns the chosen path
 * while Format Options updates the load options. Execute shows the dialog, the hook records the
 * child window at WM_INITDIALOG and opens the options form when the template's button is clicked,
 * and the form is made once and reused on later clicks.
 */
#include "app/CAdvOpenDialog.h"

#include "app/forms/TOpenOptionsForm.h"
#include "framework/Exception.h"

#include <commdlg.h>
#include <string>

const char* const CAdvOpenDialog::Filter =
    "Text files (*.txt)|*.txt|C++ files (*.cpp, *.h, *.c)|*.cpp;*.h;*.c|"
    "Java (sucks) files (*.java)|*.java|PHP files (*.php)|*.php|"
    "C# files (*.cs)|*.cs|All files (*.*)|*.*";

std::function<TOpenOptionsForm*()> CAdvOpenDialog::CreateOptionsForm = [] {
    return new TOpenOptionsForm(nullptr);
};

CAdvOpenDialog::CAdvOpenDialog(HWND owner) : dialog(nullptr) {
    dialog.SetOwnerWindow(owner);
    dialog.SetFilter(Filter);
    dialog.SetFilterIndex(1);
    dialog.SetDefaultExt("txt");
    dialog.SetFlags(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    dialog.SetTemplateName(L"AdvOpenDlg");
    dialog.SetHook([this](HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
        return Hook(window, msg, wParam, lParam);
    });
}

CAdvOpenDialog::~CAdvOpenDialog() = default;

bool CAdvOpenDialog::Execute() {
    // Clears dialogWindow on every way out, a thrown exception included, so DialogWindow is null
    // once the dialog is gone.
    struct SWindowReset {
        HWND& window;
        ~SWindowReset() { window = nullptr; }
    } reset{dialogWindow};
    if (!dialog.Execute()) {
        // An extended error of zero means the user cancelled, which is no failure.
        if (dialog.ExtendedError() != 0)
            throw fw::Exception("CAdvOpenDialog::Execute() - GetOpenFileName() failed: " +
                                std::to_string(dialog.ExtendedError()));
        return false;
    }
    const std::wstring& name = dialog.FileName();
    path = tlib::TString(static_cast<uint32_t>(name.size()), name.c_str());
    return true;
}

UINT_PTR CAdvOpenDialog::Hook(HWND window, UINT msg, WPARAM wParam, LPARAM) {
    if (msg == WM_INITDIALOG) {
        dialogWindow = window;
        return 0;
    }
    // A click on the child control with id 0; returning 1 tells the dialog the message was
    // handled.
    if (msg == WM_COMMAND && LOWORD(wParam) == 0 && HIWORD(wParam) == BN_CLICKED) {
        ShowFormatOptions();
        return 1;
    }
    return 0;
}

void CAdvOpenDialog::ShowFormatOptions() {
    if (!optionsForm)
        optionsForm.reset(CreateOptionsForm());
    optionsForm->Choose(options);
    // Back in the open dialog the user goes on with the file name; the
    // dialog's own choice, "Look in", would take a typed name and Enter as a
    // change of folder.
    fw::TOpenDialog::FocusFileName(dialogWindow);
}
