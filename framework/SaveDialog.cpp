/*
 * Shows the system Save As dialog, or runs the handler given to SetExecuteHandler when one is set.
 * That handler is a single static shared by every TSaveDialog. FillRecord builds the dialog
 * record, the options map to OFN flags, and TakeChoice stores the result only when the user chose
 * a file.
 */
#include "SaveDialog.h"

#include "Application.h"
#include "Exception.h"
#include "FocusReturn.h"
#include "base/WinApi.h"

#include <cderr.h>
#include <commdlg.h>

namespace fw {

namespace {

TSaveExecuteHandler& ExecuteHandler() {
    static TSaveExecuteHandler handler;
    return handler;
}

} // namespace

TSaveDialog::TSaveDialog(TComponent* owner) : TFileDialog(owner) {}

void TSaveDialog::SetExecuteHandler(TSaveExecuteHandler handler) {
    ExecuteHandler() = std::move(handler);
}

bool TSaveDialog::Execute() {
    if (ExecuteHandler())
        return ExecuteHandler()(*this);
    HWND owner = GetActiveWindow();
    TFocusReturn focusReturn;
    // A second pass exists only for an initial name the dialog refuses; FillRecord gets true on
    // the first pass only.
    for (int attempt = 0; attempt < 2; ++attempt) {
        OPENFILENAMEW ofn;
        TDialogTexts texts;
        FillRecord(ofn, texts, owner, attempt == 0);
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
            // The other task windows are disabled only for the modal call itself; the scope closes
            // before the result is handled.
            TDisabledTaskWindows disabled(owner);
            chosen = GetSaveFileNameW(&ofn);
        }
        if (chosen) {
            TakeChoice(ofn, texts);
            return true;
        }
        DWORD error = CommDlgExtendedError();
        // An extended error of 0 means the dialog was cancelled. Any other error except a refused
        // name, or any error on the second pass, throws.
        if (error == 0)
            return false;
        if (error != FNERR_INVALIDFILENAME || attempt == 1)
            throw Exception("TSaveDialog::Execute() - GetSaveFileName() failed");
        // An initial name the dialog refuses: show it without one.
    }
    return false;
}

} // namespace fw
