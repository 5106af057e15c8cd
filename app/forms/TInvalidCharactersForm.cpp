/*
 * Builds the invalid-characters question in code: two labels over a pair of radio buttons, and an
 * OK and a Cancel button, all placed with scaled coordinates. The caller shows it modally and
 * reads the modal result. On OK the caller asks GetSelection which radio button is checked.
 * Showing the form also brings a document window forward, so the question is not hidden behind
 * other windows.
 */
#include "app/forms/TInvalidCharactersForm.h"

#include "app/CQBApp.h"
#include "framework/Button.h"
#include "framework/Exception.h"
#include "framework/Label.h"
#include "framework/RadioButton.h"
#include "framework/Screen.h"

TInvalidCharactersForm::TInvalidCharactersForm(fw::TComponent* owner) : fw::TForm(owner) {
    SetVisible(false);
    SetText("Quillbox");
    Font().SetName("Arial");
    Font().SetHeight(-13);
    SetBorderStyle(fw::bsDialog);
    SetPosition(fw::poOwnerFormCenter);
    SetClientSize(fw::ScaleX(337), fw::ScaleY(161));

    MessageLbl = new fw::TLabel(this);
    MessageLbl->SetParent(this);
    MessageLbl->SetText("This document contains unknown or invalid characters.");
    MessageLbl->SetBounds(fw::ScaleX(8), fw::ScaleY(16), fw::ScaleX(325), fw::ScaleY(16));

    QuestionLbl = new fw::TLabel(this);
    QuestionLbl->SetParent(this);
    QuestionLbl->SetText("Please select how these characters should be treated:");
    QuestionLbl->SetBounds(fw::ScaleX(8), fw::ScaleY(40), fw::ScaleX(325), fw::ScaleY(16));

    RemoveRB = new fw::TRadioButton(this);
    RemoveRB->SetParent(this);
    RemoveRB->SetText("Remove from document");
    RemoveRB->SetBounds(fw::ScaleX(24), fw::ScaleY(66), fw::ScaleX(280), fw::ScaleY(18));
    // Remove starts checked, so GetSelection has an answer from the first show even if the user
    // touches nothing.
    RemoveRB->SetChecked(true);
    RemoveRB->SetTabStop(true);

    ReplaceRB = new fw::TRadioButton(this);
    ReplaceRB->SetParent(this);
    ReplaceRB->SetText("Replace with ?");
    ReplaceRB->SetBounds(fw::ScaleX(24), fw::ScaleY(90), fw::ScaleX(280), fw::ScaleY(18));

    OkBtn = new fw::TButton(this);
    OkBtn->SetParent(this);
    OkBtn->SetText("OK");
    // As the default button, OK is pressed by Enter, and the Cancel button below is pressed by
    // Esc. Each one closes the dialog through its modal result.
    OkBtn->SetDefault(true);
    OkBtn->SetModalResult(1);
    OkBtn->SetTabStop(true);
    OkBtn->SetBounds(fw::ScaleX(166), fw::ScaleY(124), fw::ScaleX(75), fw::ScaleY(25));

    CancelBtn = new fw::TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetText("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(2);
    CancelBtn->SetTabStop(true);
    CancelBtn->SetBounds(fw::ScaleX(250), fw::ScaleY(124), fw::ScaleX(75), fw::ScaleY(25));

    OnShow = fw::Bind(this, &TInvalidCharactersForm::FormShow);
}

int TInvalidCharactersForm::GetSelection() const {
    // Remove is tested first, so it wins should both ever read as checked.
    if (RemoveRB->Checked())
        return 1;
    if (ReplaceRB->Checked())
        return 2;
    throw fw::Exception("Invalid selection");
}

// Nothing is done while App is null.
void TInvalidCharactersForm::FormShow(fw::TObject*) {
    // A load from a hand-off or a drop may run while no document window is
    // in front: bring one forward, so the question is seen.
    if (App)
        App->ActivateFirstVisibleDocument();
}
