// TFocusReturn: where it must NOT bring the window back. Another program that
// the user brought to the front meanwhile keeps the foreground, and a window
// the user came from that was hidden or disabled meanwhile is not activated
// (keys would go to a window that cannot take them).
#include "TestSupport.h"

#include "framework/Edit.h"
#include "framework/FocusReturn.h"

#include <string>

using namespace fw;

namespace {

// A form with one edit, as a window the user works in.
struct SWindow {
    explicit SWindow(const char* caption) : form(nullptr), edit(new TEdit(&form)) {
        form.SetCaption(caption);
        edit->SetParent(&form);
        edit->SetBounds(10, 10, 100, 24);
    }
    TForm form;
    TEdit* edit;
};

class FocusReturnTest : public FrameworkTest {
protected:
    // The demo form of framework_helper, another program, shown; null when
    // it cannot be started or shown.
    HWND StartOtherProgram() {
        wchar_t path[MAX_PATH];
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring exe = path;
        exe = exe.substr(0, exe.find_last_of(L"\\/") + 1) + L"framework_helper.exe";
        std::wstring command = L"\"" + exe + L"\" demo 30";
        STARTUPINFOW si{};
        si.cb = sizeof(si);
        if (!CreateProcessW(exe.c_str(), &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &si, &other))
            return nullptr;
        HWND window = nullptr;
        PumpUntil([&] {
            window = FindWindowW(nullptr, L"Framework demo - Quillbox");
            return window && IsWindowVisible(window);
        });
        return window;
    }
    void TearDown() override {
        if (other.hProcess) {
            TerminateProcess(other.hProcess, 0);
            WaitForSingleObject(other.hProcess, 5000);
            CloseHandle(other.hProcess);
            CloseHandle(other.hThread);
        }
        FrameworkTest::TearDown();
    }
    PROCESS_INFORMATION other{};
};

} // namespace

TEST_F(FocusReturnTest, AnotherProgramBroughtToTheFrontKeepsTheForeground) {
    SWindow cameFrom("Came from");
    if (!ShowAndFocus(&cameFrom.form, cameFrom.edit))
        GTEST_SKIP() << "the display gives no focus";
    TFocusReturn focusReturn;
    HWND otherWindow = StartOtherProgram();
    ASSERT_NE(nullptr, otherWindow) << "framework_helper demo did not show";
    // The user brings the other program to the front.
    SetForegroundWindow(otherWindow);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == otherWindow; }));
    focusReturn.Restore();
    Pump();
    EXPECT_EQ(otherWindow, GetForegroundWindow());
}

// The user came from `form`, then another window of the program became the
// active one and `form` was hidden or disabled: `form` stays as it is.
TEST_F(FocusReturnTest, AWindowHiddenOrDisabledMeanwhileIsNotActivated) {
    const struct {
        const char* name;
        bool hide;
    } cases[] = {{"hidden", true}, {"disabled", false}};
    for (const auto& c : cases) {
        SWindow cameFrom("Came from"), next("Active now");
        HWND form = cameFrom.form.Handle();
        if (!ShowAndFocus(&cameFrom.form, cameFrom.edit))
            GTEST_SKIP() << "the display gives no focus";
        TFocusReturn focusReturn;
        ASSERT_TRUE(ShowAndFocus(&next.form, next.edit)) << c.name;
        if (c.hide)
            ShowWindow(form, SW_HIDE);
        else
            EnableWindow(form, FALSE);
        focusReturn.Restore();
        Pump();
        EXPECT_EQ(next.form.Handle(), GetActiveWindow()) << c.name;
        EXPECT_EQ(next.edit->Handle(), GetFocus()) << c.name;
        EXPECT_EQ(!c.hide, IsWindowVisible(form) != FALSE) << c.name;
        EnableWindow(form, TRUE);
    }
}
