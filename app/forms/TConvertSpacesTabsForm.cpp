/*
 * Builds a small modal dialog with one spin edit for the number of spaces per tab, and
 * CConvertSpacesTabsDialog::Ask, which shows it and hands the number back. The constructor sets
 * the spin edit's range from the indent mode before it sets the starting value. The value passes
 * through ClampSpacesPerTab for that same mode, so it opens within the range. GetAmount reads the
 * spin edit after OK has ended the modal loop.
 */
#include "app/forms/TConvertSpacesTabsForm.h"

#include "framework/Button.h"
#include "framework/Label.h"
#include "framework/Screen.h"
#include "framework/SpinEdit.h"

#include <memory>

TConvertSpacesTabsForm::TConvertSpacesTabsForm(fw::TComponent* owner, int amount, int mode)
    : fw::TForm(owner) {
    SetVisible(false);
    SetText("Convert Spaces/Tabs");
    Font().SetName("Arial");
    Font().SetHeight(-13);
    SetBorderStyle(fw::bsDialog);
    SetBorderIcons(fw::biSystemMenu);
    SetPosition(fw::poMainFormCenter);
    SetClientSize(fw::ScaleX(233), fw::ScaleY(81));

    Label1 = new fw::TLabel(this);
    Label1->SetParent(this);
    Label1->SetText("Spaces per Tab:");
    Label1->SetBounds(fw::ScaleX(16), fw::ScaleY(15), fw::ScaleX(100), fw::ScaleY(16));

    SpacesTabNum = new fw::TSpinEdit(this);
    SpacesTabNum->SetParent(this);
    SpacesTabNum->SetBounds(fw::ScaleX(128), fw::ScaleY(11), fw::ScaleX(89), fw::ScaleY(22));
    // Mode 0 means LeadingSpaces; every other value is taken as Tabs.
    EIndentMode indentMode = mode == 0 ? EIndentMode::LeadingSpaces : EIndentMode::Tabs;
    SpacesTabNum->SetMinValue(MinimumSpacesPerTab(indentMode));
    SpacesTabNum->SetMaxValue(MaxSpacesPerTab);
    // The range above is already in place when the starting value is set, and both the minimum and
    // the clamp use the same indent mode.
    SpacesTabNum->SetValue(ClampSpacesPerTab(amount, indentMode));
    SpacesTabNum->SetTabStop(true);
    SpacesTabNum->OnChange = fw::Bind(this, &TConvertSpacesTabsForm::SpacesTabNumChange);

    OkBtn = new fw::TButton(this);
    OkBtn->SetParent(this);
    OkBtn->SetText("OK");
    OkBtn->SetBounds(fw::ScaleX(64), fw::ScaleY(46), fw::ScaleX(75), fw::ScaleY(25));
    // Enter reaches OK as the default button and Esc reaches Cancel, and their modal results end
    // ShowModal.
    OkBtn->SetDefault(true);
    OkBtn->SetModalResult(fw::mrOk);
    OkBtn->SetTabStop(true);

    CancelBtn = new fw::TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetText("Cancel");
    CancelBtn->SetBounds(fw::ScaleX(146), fw::ScaleY(46), fw::ScaleX(75), fw::ScaleY(25));
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(fw::mrCancel);
    CancelBtn->SetTabStop(true);

    SetActiveControl(SpacesTabNum);
    // The number opens selected, so that what the user types replaces it.
    OnShow = [this](fw::TObject*) { SpacesTabNum->SelectAll(); };
}

int TConvertSpacesTabsForm::GetAmount() const {
    return SpacesTabNum->Value();
}

void TConvertSpacesTabsForm::SpacesTabNumChange(fw::TObject*) {}

bool CConvertSpacesTabsDialog::Ask(EIndentMode mode, int& amount) {
    // Freed on every path; the form has no owner.
    std::unique_ptr<TConvertSpacesTabsForm, void (*)(TConvertSpacesTabsForm*)> form(
        new TConvertSpacesTabsForm(nullptr, amount, int(mode)),
        [](TConvertSpacesTabsForm* f) { f->Free(); });
    // Any result other than OK, the close box included, returns false and leaves amount as the
    // caller passed it.
    if (form->ShowModal() != fw::mrOk)
        return false;
    // The value is read while the form still exists; the deleter frees the form only when Ask
    // returns.
    amount = form->GetAmount();
    return true;
}
