// This program is linked without the open dialog's child template. The
// system refuses such a dialog (CommDlgExtendedError 6, no WM_INITDIALOG);
// the failure is reported with its code instead of being taken for a
// Cancel, and nothing stays registered. Wine first shows a box of its own
// about the missing resource, which a timer answers.
#include "app/CAdvOpenDialog.h"
#include "framework/Exception.h"

#include <gtest/gtest.h>

namespace {

BOOL CALLBACK CancelOurDialog(HWND window, LPARAM) {
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    wchar_t name[16] = L"";
    GetClassNameW(window, name, 16);
    if (process == GetCurrentProcessId() && wcscmp(name, L"#32770") == 0 &&
        IsWindowVisible(window)) {
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    }
    return TRUE;
}

void CALLBACK CancelTimer(HWND, UINT, UINT_PTR, DWORD) {
    EnumWindows(CancelOurDialog, 0);
}

} // namespace

TEST(OpenDialogWithoutTemplate, AFailingDialogIsReportedWithItsCode) {
    const UINT_PTR timer = SetTimer(nullptr, 0, 200, CancelTimer);
    CAdvOpenDialog dialog(nullptr);
    std::string error;
    bool chosen = false;
    try {
        chosen = dialog.Execute();
    } catch (const fw::Exception& e) {
        error = e.Message();
    }
    KillTimer(nullptr, timer);
    EXPECT_EQ(nullptr, dialog.DialogWindow());
    EXPECT_FALSE(chosen);
    EXPECT_EQ("CAdvOpenDialog::Execute() - GetOpenFileName() failed: 6", error);
}
