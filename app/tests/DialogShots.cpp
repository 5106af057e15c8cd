// Pictures of the dialogs for people to look at: disabled tests that run
// only under scripts/dialog-shots.sh. Each picture is asked for by writing
// "<name>.ready" into $QB_SHOTS_DIR; the script takes it and answers with
// "<name>.done".
#include "AppFixture.h"

#include "app/AppStrings.h"
#include "app/CAdvOpenDialog.h"
#include "app/forms/TConvertSpacesTabsForm.h"
#include "app/forms/TFileChangedForm.h"
#include "app/forms/TMultiSaveConfirmForm.h"
#include "app/forms/TOpenOptionsForm.h"
#include "app/forms/TOptionsForm.h"
#include "editor-control/view/JInkwell.h"
#include "framework/Button.h"
#include "framework/PageControl.h"
#include "framework/ScrollBox.h"

#include <cstdlib>
#include <fstream>

namespace {

// Invalidates and erases the window, its frame and all its children, so the next paint redraws
// everything. Returning TRUE continues the enumeration.
BOOL CALLBACK Redraw(HWND window, LPARAM) {
    RedrawWindow(window, nullptr, nullptr,
                 RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return TRUE;
}

class DialogShots : public AppTest, public IOptionsSite {
protected:
    // The test serves as the options dialog's site. A request from that dialog to clear the recent
    // list has no effect here.
    void ClearRecentDocuments() override {}
    // redraw false: the windows as they are, traces of earlier paints
    // included.
    static void Shot(const std::string& name, bool redraw = true) {
        const char* dir = std::getenv("QB_SHOTS_DIR");
        // Without QB_SHOTS_DIR, every shot returns at once, so the tests run through without
        // taking pictures.
        if (!dir)
            return;
        // Time for every window to paint.
        if (redraw)
            EnumThreadWindows(GetCurrentThreadId(), Redraw, 0);
        const DWORD start = GetTickCount();
        // Messages are pumped for 800 ms, so that the repaints queued above are actually done
        // before the picture is requested.
        PumpUntil([&] { return GetTickCount() - start > 800; });
        const std::string base = std::string(dir) + "\\" + name;
        // The temporary stream writes its newline and closes at the end of this statement, so the
        // file is complete before the script sees it.
        std::ofstream(base + ".ready").put('\n');
        // Waits up to 20 seconds for the script's answer. On timeout the test simply goes on.
        PumpUntil(
            [&] { return GetFileAttributesA((base + ".done").c_str()) != INVALID_FILE_ATTRIBUTES; },
            20000);
    }
};

TEST_F(DialogShots, DISABLED_Options) {
    TOptionsForm form(nullptr, CRegistryOptions(key), *this);
    // ShowModal blocks, so the shots are taken by a timer action running inside the dialog's modal
    // loop. Clicking Cancel then ends that loop.
    RunLater([&] {
        Shot("options-main");
        form.PageControl1->SetActivePageIndex(1);
        Shot("options-format");
        form.CancelBtn->Click();
    });
    form.ShowModal();
}

TEST_F(DialogShots, DISABLED_Confirmation) {
    // Its own test: a window shown after another one in the same test
    // comes out black in the pictures (the harness, not the form).
    folder.Write(L"Beta notes.txt", "b\n");
    TMultiSaveConfirmForm confirm(nullptr);
    confirm.AddFile(qb::ToTString(folder.PathOf(L"Beta notes.txt")));
    confirm.AddFile(qb::ToTString(folder.PathOf(L"gamma.cpp")));
    // Shown modelessly, so the shot can be taken directly without a timer action.
    confirm.Show();
    Shot("confirmation");
}

TEST_F(DialogShots, DISABLED_FileChanged) {
    std::vector<CDocument*> documents;
    const wchar_t* names[] = {L"alpha.txt",   L"Beta notes.txt", L"gamma.cpp",  L"delta.h",
                              L"epsilon.txt", L"zeta.txt",       L"eta.txt",    L"theta.txt",
                              L"iota.txt",    L"kappa.txt",      L"lambda.txt", L"mu.txt"};
    for (const wchar_t* name : names) {
        folder.Write(name, "original\n");
        documents.push_back(Open(name));
    }
    // Gives the second document an unsaved edit before its file changes on disk.
    documents[1]->Form->Inkwell->Write(qb::ToTString(L"unsaved "), false);
    for (size_t i = 0; i < documents.size(); ++i) {
        // The fourth file is deleted instead of rewritten, so one of the reported files no longer
        // exists.
        if (i == 3)
            DeleteFileW(folder.PathOf(names[i]).c_str());
        else
            folder.Write(names[i], "changed\n");
        App->FileChanged(documents[i]);
    }
    // Only the dialogs in the pictures.
    for (CDocument* document : documents)
        document->Form->Hide();
    TFileChangedForm* dialog = App->GetFileChangedForm();
    dialog->ShowOrFocus();
    Shot("file-changed");
    // Scrolls far down for a second picture, and back to the top before the widened one.
    dialog->FilesArea->ScrollTo(10000);
    Shot("file-changed-scrolled");
    dialog->FilesArea->ScrollTo(0);
    // Only the width grows, by 250, with the position and height kept.
    dialog->SetBounds(dialog->Left(), dialog->Top(), dialog->Width() + 250, dialog->Height());
    Shot("file-changed-wide");
}

TEST_F(DialogShots, DISABLED_FileChangedTwoRows) {
    // Rows that fit: no scroll bar.
    std::vector<CDocument*> documents;
    for (const wchar_t* name : {L"alpha.txt", L"beta.txt"}) {
        folder.Write(name, "original\n");
        documents.push_back(Open(name));
        folder.Write(name, "changed\n");
        App->FileChanged(documents.back());
    }
    for (CDocument* document : documents)
        document->Form->Hide();
    App->GetFileChangedForm()->ShowOrFocus();
    Shot("file-changed-two-rows");
}

TEST_F(DialogShots, DISABLED_StatusBarAfterAResizeDrag) {
    // Widths a drag of the window's edge passes through, one paint each.
    TForm1* form = NewDocument()->Form;
    form->Show();
    // Widens from 500 to 760 and narrows back to 640 in steps of 20. UpdateWindow forces a paint
    // at each width before the next one.
    for (int width = 500; width <= 760; width += 20) {
        form->SetBounds(20, 20, width, 300);
        UpdateWindow(form->Handle());
        Pump(1);
    }
    for (int width = 740; width >= 640; width -= 20) {
        form->SetBounds(20, 20, width, 300);
        UpdateWindow(form->Handle());
        Pump(1);
    }
    // No redraw here, so the picture keeps whatever the resize paints left behind.
    Shot("status-bar-after-resize", false);
}

TEST_F(DialogShots, DISABLED_ConvertSpacesTabs) {
    TConvertSpacesTabsForm form(nullptr, 6, 0);
    RunLater([&] {
        Shot("convert-spaces-tabs");
        form.CancelBtn->Click();
    });
    form.ShowModal();
}

// Finds the child window whose caption is "Format Options" and stops the enumeration there.
BOOL CALLBACK FindButton(HWND window, LPARAM param) {
    wchar_t text[64] = L"";
    GetWindowTextW(window, text, 64);
    if (wcscmp(text, L"Format Options") == 0) {
        *reinterpret_cast<HWND*>(param) = window;
        return FALSE;
    }
    return TRUE;
}

TEST_F(DialogShots, DISABLED_OpenDialog) {
    WelcomeForm->Show();
    CAdvOpenDialog dialog(WelcomeForm->Handle());
    RunLater([&] {
        Shot("open-dialog");
        // The open dialog is the active window while this action runs inside its modal loop.
        HWND open = GetActiveWindow();
        HWND button = nullptr;
        EnumChildWindows(open, FindButton, reinterpret_cast<LPARAM>(&button));
        // Scheduled before the click, so the action is already waiting when the options form's
        // modal loop starts.
        RunLater([&] {
            Shot("format-options");
            dialog.OptionsForm()->CancelBtn->Click();
            // The options form's cancel returns to the open dialog. A last action then posts
            // IDCANCEL to it, which ends Execute.
            RunLater([] { PostMessageW(GetActiveWindow(), WM_COMMAND, IDCANCEL, 0); });
        });
        // Posted rather than sent, so the click is handled after this action returns, from the
        // open dialog's own loop.
        PostMessageW(button, BM_CLICK, 0, 0);
    });
    dialog.Execute();
}

} // namespace
