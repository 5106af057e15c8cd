/*
 * Drives the real system open dialog and checks the deferred exception display. Execute runs its
 * own modal loop, so Run starts a 50 ms timer whose handler finds the thread's visible dialog of
 * class #32770 and passes it to a step callback. The callback sets control text or posts clicks
 * until it answers true, and after 15 seconds a stuck dialog is cancelled and the test fails. The
 * fixture shows two forms so tests can check that every window of the thread is disabled while the
 * dialog is up and enabled again afterwards. It also sets the application title, which the tests
 * expect as the caption of each recorded message box.
 */
#include "TestSupport.h"

#include "framework/Edit.h"
#include "framework/Exception.h"
#include "framework/Form.h"
#include "framework/OpenDialog.h"
#include "framework/Timer.h"
#include "base/TException.h"

#include <cderr.h>
#include <commdlg.h>
#include <dlgs.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace fw;

namespace {

// The open dialog, driven from a timer while Execute runs its own loop.
class OpenDialogTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        // Tests compare this title with the caption of the message boxes they record.
        Application().SetTitle("Quillbox 0.3");
        owner = new TForm(nullptr);
        owner->SetCaption("Owner");
        owner->Show();
        other = new TForm(nullptr);
        other->SetCaption("Other document");
        other->Show();
        // Both forms are shown and their messages handled before any test opens the dialog.
        Pump();
    }
    void TearDown() override {
        // The execute handler is static, so it is reset here to keep a test's replacement from
        // reaching later tests.
        TOpenDialog::SetExecuteHandler(nullptr);
        other->Free();
        owner->Free();
        FrameworkTest::TearDown();
    }

    // The visible system dialog of this thread (class #32770), or nullptr.
    static HWND FindSystemDialog() {
        HWND found = nullptr;
        // EnumThreadWindows visits only this thread's top-level windows. found stays nullptr if
        // none of them matches.
        EnumThreadWindows(GetCurrentThreadId(), &VisitWindow, reinterpret_cast<LPARAM>(&found));
        return found;
    }
    static BOOL CALLBACK VisitWindow(HWND window, LPARAM out) {
        wchar_t name[32] = {};
        GetClassNameW(window, name, 32);
        if (std::wstring(name) == L"#32770" && IsWindowVisible(window)) {
            *reinterpret_cast<HWND*>(out) = window;
            // Returning FALSE ends the enumeration at the first match.
            return FALSE;
        }
        return TRUE;
    }

    // Runs the dialog; step is called from a timer with the system dialog
    // once it is up, until it answers true. Gives Execute's result.
    bool Run(TOpenDialog& dialog, std::function<bool(HWND)> step) {
        // The timer lives on the stack for the length of Execute, so its ticks fire inside the
        // dialog's modal loop and stop when Run returns.
        TTimer timer(nullptr);
        timer.SetInterval(50);
        bool done = false;
        DWORD start = GetTickCount();
        timer.OnTimer = [&](TObject*) {
            // The timer keeps firing until Execute returns, so done stops further steps once one
            // has answered true.
            if (done)
                return;
            HWND found = FindSystemDialog();
            // Cancelling the dialog makes Execute return instead of waiting forever. The DWORD
            // subtraction stays correct across a wrap of the tick count.
            if (GetTickCount() - start > 15000) {
                ADD_FAILURE() << "the dialog did not finish in time";
                done = true;
                if (found)
                    PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
                return;
            }
            if (found && step(found))
                done = true;
        };
        return dialog.Execute();
    }

    TForm* owner = nullptr;
    TForm* other = nullptr;
};

struct TempFile {
    // Creates an empty file in the temp directory, replacing any file of that name, so that
    // OFN_FILEMUSTEXIST accepts the path. The destructor deletes the file.
    explicit TempFile(const std::wstring& name) {
        wchar_t dir[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, dir);
        path = std::wstring(dir) + name;
        HANDLE file =
            CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(file);
    }
    ~TempFile() { DeleteFileW(path.c_str()); }
    std::wstring path;
};

} // namespace

TEST_F(OpenDialogTest, CancelGivesFalseAndEveryWindowIsDisabledMeanwhile) {
    TOpenDialog dialog(nullptr);
    dialog.SetOwnerWindow(owner->Handle());
    dialog.SetFilter("Text files (*.txt)|*.txt|All files (*.*)|*.*");
    bool ownerEnabled = true, otherEnabled = true;
    HWND ownerOfDialog = nullptr;
    // The step records the enabled state of both forms and the dialog's owner while the dialog is
    // up, then cancels the dialog.
    bool chosen = Run(dialog, [&](HWND found) {
        ownerEnabled = IsWindowEnabled(owner->Handle()) != FALSE;
        otherEnabled = IsWindowEnabled(other->Handle()) != FALSE;
        ownerOfDialog = GetWindow(found, GW_OWNER);
        PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_FALSE(chosen);
    // A cancelled dialog reports false with an extended error of 0, which tells a cancel apart
    // from a failure.
    EXPECT_EQ(dialog.ExtendedError(), 0u);
    EXPECT_FALSE(ownerEnabled);
    EXPECT_FALSE(otherEnabled) << "another document window would stay usable";
    EXPECT_EQ(ownerOfDialog, owner->Handle());
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
}

TEST_F(OpenDialogTest, APathPutIntoTheFileNameFieldIsChosen) {
    // The name has a non-ASCII character so that the wide path goes through the dialog unchanged.
    TempFile file(L"open \u4E2D.txt");
    TOpenDialog dialog(nullptr);
    dialog.SetFlags(OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY);
    dialog.SetDefaultExt("txt");
    bool chosen = Run(dialog, [&](HWND found) {
        // The path is written to both the file name combo and the edit, since the dialog has only
        // one of them depending on its style.
        SendMessageW(found, CDM_SETCONTROLTEXT, cmb13, reinterpret_cast<LPARAM>(file.path.c_str()));
        SendMessageW(found, CDM_SETCONTROLTEXT, edt1, reinterpret_cast<LPARAM>(file.path.c_str()));
        PostMessageW(found, WM_COMMAND, IDOK, 0);
        return true;
    });
    // FileName is meaningless unless the dialog reported a choice.
    ASSERT_TRUE(chosen);
    EXPECT_EQ(dialog.FileName(), file.path);
}

// The open command's dialog belongs to a hidden window (the welcome window
// until it has been shown). Once the dialog is gone, whether a file was
// chosen or not, the window the user came from is the active one again and
// its control has the focus back: the system activates nothing itself, its
// dialog's owner being hidden and the other windows still disabled.
TEST_F(OpenDialogTest, TheWindowTheUserCameFromIsActiveAgainAfterwards) {
    TempFile file(L"come back.txt");
    TForm hidden(nullptr);
    // The hidden form gets a window but is never shown, so it can own the dialog.
    hidden.Handle();
    auto* edit = new TEdit(other);
    edit->SetParent(other);
    edit->SetBounds(10, 10, 120, 24);
    // The loop runs with cancel first and then with a choice, and ShowAndFocus activates other
    // again before each round.
    for (bool choose : {false, true}) {
        if (!ShowAndFocus(other, edit))
            GTEST_SKIP() << "the display gives no focus";
        TOpenDialog dialog(nullptr);
        dialog.SetOwnerWindow(hidden.Handle());
        bool chosen = Run(dialog, [&](HWND found) {
            if (choose) {
                SendMessageW(found, CDM_SETCONTROLTEXT, cmb13,
                             reinterpret_cast<LPARAM>(file.path.c_str()));
                SendMessageW(found, CDM_SETCONTROLTEXT, edt1,
                             reinterpret_cast<LPARAM>(file.path.c_str()));
            }
            PostMessageW(found, WM_COMMAND, choose ? IDOK : IDCANCEL, 0);
            return true;
        });
        EXPECT_EQ(choose, chosen);
        // Activation messages are handled before the active window, foreground window and focus
        // are checked.
        Pump();
        EXPECT_EQ(other->Handle(), GetActiveWindow()) << "chosen: " << choose;
        EXPECT_EQ(other->Handle(), GetForegroundWindow()) << "chosen: " << choose;
        EXPECT_EQ(edit->Handle(), GetFocus()) << "chosen: " << choose;
    }
}

namespace {

// Counts the child dialog's messages being handled: the system's dialog
// procedure, and the hook inside it, run within DepthProc.
WNDPROC childProc = nullptr;
// childDepth rises around every message that DepthProc passes on, so it is above zero exactly
// while one of the child dialog's messages is being handled, nested messages included.
int childDepth = 0;

LRESULT CALLBACK DepthProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    ++childDepth;
    LRESULT result = CallWindowProcW(childProc, window, msg, wParam, lParam);
    --childDepth;
    return result;
}

} // namespace

TEST_F(OpenDialogTest, AnExceptionInTheHookIsShownAfterTheHookReturned) {
    TOpenDialog dialog(nullptr);
    dialog.SetOwnerWindow(owner->Handle());
    dialog.SetTemplateName(L"TESTOPENDLG");
    HWND child = nullptr;
    int initDialogs = 0;
    childDepth = 0;
    // On WM_INITDIALOG the hook replaces the template window's procedure with DepthProc. The
    // command from button 100 throws out of the hook.
    dialog.SetHook([&](HWND window, UINT msg, WPARAM wParam, LPARAM) -> UINT_PTR {
        if (msg == WM_INITDIALOG) {
            ++initDialogs;
            child = window;
            childProc = reinterpret_cast<WNDPROC>(
                SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&DepthProc)));
        }
        if (msg == WM_COMMAND && LOWORD(wParam) == 100)
            throw Exception("TOpenOptionsForm::TOpenOptionsForm() - Failed \xE9");
        return 0;
    });
    bool shownInsideHook = true;
    HWND activeAtBox = nullptr;
    // Records whether the box came up while a child message was still being handled, and which
    // window was active at that moment.
    onBox = [&] {
        shownInsideHook = childDepth > 0;
        activeAtBox = GetActiveWindow();
    };
    HWND system = nullptr;
    int stage = 0;
    bool chosen = Run(dialog, [&](HWND found) {
        // The first tick clicks button 100. Later ticks wait until a box has been recorded and
        // only then cancel the dialog.
        if (stage == 0) {
            system = found;
            EXPECT_EQ(GetParent(child), found) << "the template sits inside the system dialog";
            HWND button = GetDlgItem(child, 100);
            EXPECT_NE(button, nullptr);
            PostMessageW(button, BM_CLICK, 0, 0);
            stage = 1;
            return false;
        }
        if (boxes.empty())
            return false;
        // The dialog still works after the error.
        PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_FALSE(chosen);
    // The template dialog is created once, and the exception produces exactly one box, whose
    // caption is the application title.
    EXPECT_EQ(initDialogs, 1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, L"TOpenOptionsForm::TOpenOptionsForm() - Failed \u00E9");
    EXPECT_EQ(boxes[0].Caption, L"Quillbox 0.3");
    EXPECT_FALSE(shownInsideHook);
    EXPECT_EQ(activeAtBox, system) << "the box belongs over the open dialog";
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
}

// The named template does not exist, so Execute fails before any dialog or hook call, with
// CDERR_FINDRESFAILURE. The cancelling step runs only if a dialog appears anyway.
TEST_F(OpenDialogTest, AMissingTemplateIsReportedAndTheWindowsComeBack) {
    TOpenDialog dialog(nullptr);
    dialog.SetOwnerWindow(owner->Handle());
    dialog.SetTemplateName(L"NOSUCHTEMPLATE");
    int hookCalls = 0;
    dialog.SetHook([&](HWND, UINT, WPARAM, LPARAM) -> UINT_PTR {
        ++hookCalls;
        return 0;
    });
    EXPECT_FALSE(Run(dialog, [](HWND found) {
        PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
        return true;
    }));
    EXPECT_EQ(dialog.ExtendedError(), static_cast<DWORD>(CDERR_FINDRESFAILURE));
    EXPECT_EQ(hookCalls, 0);
    // The forms are enabled again even though the dialog never came up.
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
}

TEST_F(OpenDialogTest, TestsAnswerInPlaceOfTheDialog) {
    TOpenDialog dialog(nullptr);
    dialog.SetFileName(L"C:\\old.txt");
    // The handler takes the place of the system dialog. The test expects Execute to give true and
    // the file name that the handler set.
    TOpenDialog::SetExecuteHandler([](TOpenDialog& d) {
        EXPECT_EQ(d.FileName(), L"C:\\old.txt");
        d.SetFileName(L"C:\\new\u4E2D.txt");
        return true;
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName(), L"C:\\new\u4E2D.txt");
}

// --- the deferred exception display ----------------------------------------------

namespace {

class ExceptionLaterTest : public FrameworkTest {
protected:
    void SetUp() override {
        FrameworkTest::SetUp();
        Application().SetTitle("Quillbox 0.3");
    }
};

} // namespace

// Covers three kinds of exception: the framework's Exception, tlib::TException built from a format
// string, and a std::runtime_error, which is shown with empty text.
TEST_F(ExceptionLaterTest, TextAndCaptionAreThoseOfTheDisplay) {
    struct Case {
        std::function<void()> raise;
        std::wstring text;
    };
    const Case cases[] = {
        {[] { throw Exception("CAdvOpenDialog::HookProc() - \xE9"); },
         L"CAdvOpenDialog::HookProc() - \u00E9"},
        {[] { throw tlib::TException(L"%ls", L"Key does not exist \u4E2D"); },
         L"Key does not exist \u4E2D"},
        {[] { throw std::runtime_error("not ours"); }, L""},
    };
    for (const Case& c : cases) {
        try {
            c.raise();
        } catch (...) {
            // Called inside catch(...), where the exception being handled is still current.
            HandleExceptionLater();
        }
    }
    // Nothing is shown until messages are pumped. Then each box has the application title as
    // caption and MB_OK with MB_ICONSTOP.
    EXPECT_TRUE(boxes.empty()) << "nothing before the next message";
    Pump();
    ASSERT_EQ(boxes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(boxes[i].Text, cases[i].text);
        EXPECT_EQ(boxes[i].Caption, L"Quillbox 0.3");
        EXPECT_EQ(boxes[i].Flags, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    }
    // A second pump shows nothing new, so each exception is queued only once.
    Pump();
    EXPECT_EQ(boxes.size(), 3u) << "each shown once";
}

TEST_F(ExceptionLaterTest, AWindowProcedureReturnsBeforeTheBoxIsShown) {
    TForm form(nullptr);
    form.Handle();
    bool inside = false;
    bool shownInside = true;
    // inside is true only while the resize handler runs, so shownInside tells whether the box
    // appeared during that window procedure.
    onBox = [&] { shownInside = inside; };
    form.OnResize = [&](TObject*) {
        inside = true;
        try {
            throw Exception("late");
        } catch (...) {
            HandleExceptionLater();
        }
        inside = false;
    };
    // SetBounds raises OnResize, which throws and queues the exception from inside the window
    // procedure.
    form.SetBounds(0, 0, 300, 200);
    EXPECT_TRUE(boxes.empty());
    Pump();
    ASSERT_GE(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Text, L"late");
    EXPECT_FALSE(shownInside);
}

TEST_F(OpenDialogTest, AModalFormShownFromTheHookDisablesTheDialog) {
    TOpenDialog dialog(nullptr);
    dialog.SetOwnerWindow(owner->Handle());
    dialog.SetTemplateName(L"TESTOPENDLG");
    HWND child = nullptr;
    HWND system = nullptr;
    int modalResult = 0;
    bool dialogEnabledMeanwhile = true;
    // The command from button 100 shows a modal form from inside the hook. A timer on that form
    // records whether the system dialog is enabled, then closes the form with mrOk. Returning 1
    // marks the command as handled.
    dialog.SetHook([&](HWND window, UINT msg, WPARAM wParam, LPARAM) -> UINT_PTR {
        if (msg == WM_INITDIALOG)
            child = window;
        if (msg == WM_COMMAND && LOWORD(wParam) == 100) {
            TForm options(nullptr);
            options.SetCaption("Format Options");
            TTimer close(nullptr);
            close.SetInterval(50);
            close.OnTimer = [&](TObject*) {
                dialogEnabledMeanwhile = IsWindowEnabled(system) != FALSE;
                options.SetModalResult(mrOk);
            };
            modalResult = options.ShowModal();
            return 1;
        }
        return 0;
    });
    int stage = 0;
    bool chosen = Run(dialog, [&](HWND found) {
        // stage increases on every tick. The first tick clicks the button, and later ticks wait
        // until ShowModal has returned, then check that the dialog is enabled again and cancel it.
        if (stage++ == 0) {
            system = found;
            PostMessageW(GetDlgItem(child, 100), BM_CLICK, 0, 0);
            return false;
        }
        if (modalResult == 0)
            return false;
        EXPECT_TRUE(IsWindowEnabled(found)) << "enabled again once the form is gone";
        PostMessageW(found, WM_COMMAND, IDCANCEL, 0);
        return true;
    });
    EXPECT_FALSE(chosen);
    EXPECT_EQ(modalResult, mrOk);
    EXPECT_FALSE(dialogEnabledMeanwhile) << "Open could be pressed under the form";
    EXPECT_TRUE(IsWindowEnabled(owner->Handle()));
    EXPECT_TRUE(IsWindowEnabled(other->Handle()));
}
