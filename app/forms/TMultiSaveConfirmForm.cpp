/*
 * Builds a sizeable confirmation dialog in code: a label, a two-column list of file names and
 * directories, and OK and Cancel buttons. The caller empties the list with ClearFiles, adds each
 * document with AddFile and then shows the form. FormResize places the list and buttons at
 * construction and after each resize.
 */
#include "app/forms/TMultiSaveConfirmForm.h"

#include "app/logic/PathText.h"
#include "framework/Button.h"
#include "framework/Label.h"
#include "framework/ListView.h"
#include "framework/Screen.h"

#include <algorithm>
#include <string>

TMultiSaveConfirmForm::TMultiSaveConfirmForm(fw::TComponent* owner) : fw::TForm(owner) {
    SetVisible(false);
    SetText("Quillbox");
    SetBorderStyle(fw::bsSizeable);
    SetBorderIcons(0);
    SetPosition(fw::poOwnerFormCenter);
    SetClientSize(fw::ScaleX(409), fw::ScaleY(201));

    Label1 = new fw::TLabel(this);
    Label1->SetParent(this);
    Label1->SetText("If you continue, you will lose changes to the following unsaved files:");
    Label1->SetBounds(fw::ScaleX(8), fw::ScaleY(8), Label1->Width(), Label1->Height());

    FileLst = new fw::TListView(this);
    FileLst->SetParent(this);
    FileLst->SetRowSelect(true);
    FileLst->SetColumnClick(false);
    FileLst->SetTabStop(true);
    FileLst->AddColumn("File name", fw::ScaleX(180), fw::ScaleX(180));
    FileLst->AddColumn("Path", fw::ScaleX(200), fw::ScaleX(200));

    OkBtn = new fw::TButton(this);
    OkBtn->SetParent(this);
    OkBtn->SetText("OK");
    OkBtn->SetModalResult(fw::mrOk);
    CancelBtn = new fw::TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetText("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(fw::mrCancel);

    OnResize = fw::Bind(this, &TMultiSaveConfirmForm::FormResize);
    // Called once by hand so the controls have their places before any resize event arrives.
    FormResize(this);
}

void TMultiSaveConfirmForm::ClearFiles() {
    FileLst->Clear();
}

void TMultiSaveConfirmForm::AddFile(const tlib::TString& path) {
    const std::wstring full(path.GetData(), path.length);
    const tlib::TString name = FileNamePart(path);
    const std::wstring directory = full.substr(0, full.size() - name.length);
    fw::TListItem* item = FileLst->AddItem(std::wstring(name.GetData(), name.length));
    item->AddSubItem(directory);
    // Only the first file added gets selected; later ones leave the selection where it is.
    if (FileLst->ItemIndex() < 0)
        FileLst->SetItemIndex(0);
}

void TMultiSaveConfirmForm::FormResize(fw::TObject*) {
    const int cw = ClientWidth();
    const int ch = ClientHeight();
    const int margin = fw::ScaleX(8);
    const int buttonWidth = fw::ScaleX(75);
    const int buttonHeight = fw::ScaleY(25);
    const int listTop = fw::ScaleY(32);
    // The list runs from its top down to the button row; 8 + 25 + 8 is the gap above the buttons,
    // their height and the bottom margin. Both list sizes clamp at 0 in a very small window.
    const int listHeight = ch - listTop - fw::ScaleY(8 + 25 + 8);
    FileLst->SetBounds(margin, listTop, std::max(cw - 2 * margin, 0), std::max(listHeight, 0));
    // The Path column takes whatever the list's client width leaves after the first column, never
    // less than 50 scaled. GetClientRect needs the window handle, so this step waits until the
    // handle exists.
    if (FileLst->HandleAllocated()) {
        RECT client{};
        GetClientRect(FileLst->Handle(), &client);
        FileLst->Column(1)->SetWidth(
            std::max(fw::ScaleX(50), static_cast<int>(client.right) - FileLst->Column(0)->Width()));
    }
    const int buttonTop = ch - fw::ScaleY(8) - buttonHeight;
    CancelBtn->SetBounds(cw - margin - buttonWidth, buttonTop, buttonWidth, buttonHeight);
    // At a width of 409, unscaled, Cancel starts at 409 - 8 - 75 = 326 and OK at 409 - 16 - 150 =
    // 243. OK therefore ends at 318, one margin to the left of Cancel.
    OkBtn->SetBounds(cw - 2 * margin - 2 * buttonWidth, buttonTop, buttonWidth, buttonHeight);
}
