/*
 * Builds the Format Options dialog from four label-and-list rows and an OK and a Cancel button.
 * Choose puts the caller's options into the lists through the Set methods, shows the form modally
 * and, on OK, reads the choices back. The encoding and newline choices come from the two fields
 * that the change handlers keep. The trailing-newline and invalid-character choices are read
 * straight from their lists.
 */
#include "app/forms/TOpenOptionsForm.h"

#include "app/forms/TWelcomeForm.h"
#include "app/logic/OpenOptionsMapping.h"
#include "framework/Button.h"
#include "framework/ComboBox.h"
#include "framework/Label.h"
#include "framework/Screen.h"

#include <initializer_list>

namespace {

// Makes one row: a label at x 12, set 3 units lower than the list so its text lines up, and a list
// at x 160. The list's first item is selected, so every list starts with a selection.
fw::TComboBox* AddList(fw::TForm* form, const char* label, int top,
                       std::initializer_list<const char*> items) {
    fw::TLabel* caption = new fw::TLabel(form);
    caption->SetParent(form);
    caption->SetText(label);
    caption->SetLeft(fw::ScaleX(12));
    caption->SetTop(fw::ScaleY(top + 3));
    fw::TComboBox* list = new fw::TComboBox(form);
    list->SetParent(form);
    for (const char* item : items)
        list->Add(item);
    list->SetBounds(fw::ScaleX(160), fw::ScaleY(top), fw::ScaleX(197), list->Height());
    list->SetItemIndex(0);
    return list;
}

} // namespace

TOpenOptionsForm::TOpenOptionsForm(fw::TComponent* owner) : fw::TForm(owner) {
    SetVisible(false);
    SetText("Format Options");
    SetBorderStyle(fw::bsDialog);
    SetPosition(fw::poMainFormCenter);
    SetClientSize(fw::ScaleX(369), fw::ScaleY(169));

    // The item order is the list index order that the OpenOptionsMapping functions translate to
    // and from the option values.
    CharsetLoadMethodList = AddList(this, "Character encoding:", 12, {"Auto-detect", "ANSI"});
    NewlineLoadMethodList = AddList(
        this, "Newline format:", 40,
        {"Auto-detect", "Old Quillbox algorithm", "Unix (\\n)", "Windows (\\r\\n)", "Mac (\\r)"});
    TrailingNewlineList = AddList(this, "Includes trailing newline:", 68, {"Auto-detect", "No"});
    InvalidCharactersList =
        AddList(this, "Invalid characters:", 96, {"Remove from document", "Replace with ?"});

    OkButton = new fw::TButton(this);
    OkButton->SetParent(this);
    OkButton->SetText("OK");
    OkButton->SetDefault(true);
    OkButton->SetModalResult(fw::mrOk);
    OkButton->SetBounds(fw::ScaleX(201), fw::ScaleY(134), fw::ScaleX(75), fw::ScaleY(25));
    CancelBtn = new fw::TButton(this);
    CancelBtn->SetParent(this);
    CancelBtn->SetText("Cancel");
    CancelBtn->SetCancel(true);
    CancelBtn->SetModalResult(fw::mrCancel);
    CancelBtn->SetBounds(fw::ScaleX(282), fw::ScaleY(134), fw::ScaleX(75), fw::ScaleY(25));

    CharsetLoadMethodList->OnChange =
        fw::Bind(this, &TOpenOptionsForm::CharsetLoadMethodListChange);
    NewlineLoadMethodList->OnChange =
        fw::Bind(this, &TOpenOptionsForm::NewlineLoadMethodListChange);
    // A change in the trailing-newline list runs the newline handler, which reads only the newline
    // list. The trailing choice itself is read from its own list when OK is pressed.
    TrailingNewlineList->OnChange = fw::Bind(this, &TOpenOptionsForm::NewlineLoadMethodListChange);
}

void TOpenOptionsForm::CreateParams(fw::TCreateParams& params) {
    fw::TForm::CreateParams(params);
    if (WelcomeForm)
        params.WndParent = WelcomeForm->Handle();
}

// The field takes the method exactly as given, and Choose returns the field. The list only moves
// to the mapped index.
void TOpenOptionsForm::SetCharsetLoadMethod(uint8_t method) {
    const int index = CharsetIndexOf(method);
    CharsetLoadMethod = method;
    CharsetLoadMethodList->SetItemIndex(index);
}

void TOpenOptionsForm::SetNewlineLoadMethod(uint8_t method) {
    const int index = NewlineIndexOf(method);
    NewlineLoadMethod = method;
    NewlineLoadMethodList->SetItemIndex(index);
}

void TOpenOptionsForm::SetTrailingNewlineMethod(uint8_t method) {
    // A method with no list index leaves the list as it was, which is the last choice made in this
    // reused form.
    if (std::optional<int> index = TrailingNewlineIndexOf(method))
        TrailingNewlineList->SetItemIndex(*index);
}

void TOpenOptionsForm::SetInvalidCharactersMethod(uint8_t method) {
    if (std::optional<int> index = InvalidCharactersIndexOf(method))
        InvalidCharactersList->SetItemIndex(*index);
}

uint8_t TOpenOptionsForm::GetTrailingNewlineMethod() const {
    return TrailingNewlineMethodAt(TrailingNewlineList->ItemIndex());
}

uint8_t TOpenOptionsForm::GetInvalidCharactersMethod() const {
    return InvalidCharactersMethodAt(InvalidCharactersList->ItemIndex());
}

void TOpenOptionsForm::CharsetLoadMethodListChange(fw::TObject*) {
    // An index that maps to no method leaves the field unchanged.
    if (std::optional<uint8_t> method = CharsetMethodAt(CharsetLoadMethodList->ItemIndex()))
        CharsetLoadMethod = *method;
}

void TOpenOptionsForm::NewlineLoadMethodListChange(fw::TObject*) {
    if (std::optional<uint8_t> method = NewlineMethodAt(NewlineLoadMethodList->ItemIndex()))
        NewlineLoadMethod = *method;
}

bool TOpenOptionsForm::Choose(SLoadOptions& options) {
    SetCharsetLoadMethod(options.charset);
    SetNewlineLoadMethod(options.newline);
    SetTrailingNewlineMethod(options.trailingNewline);
    SetInvalidCharactersMethod(options.invalidCharacters);
    // On Cancel, options stays exactly as it was passed in.
    if (ShowModal() != fw::mrOk)
        return false;
    SLoadOptions chosen;
    chosen.charset = CharsetLoadMethod;
    chosen.newline = NewlineLoadMethod;
    chosen.trailingNewline = GetTrailingNewlineMethod();
    chosen.invalidCharacters = GetInvalidCharactersMethod();
    options = chosen;
    return true;
}
