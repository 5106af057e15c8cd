// TInvalidCharactersForm: asks how the characters that the editor does not
// accept in a file being loaded are to be treated: removed (the default) or
// replaced with "?". OK gives modal result 1, Cancel (and the close box) 2.
#pragma once

#include "framework/Form.h"

namespace fw {
class TLabel;
class TRadioButton;
class TButton;
} // namespace fw

class TInvalidCharactersForm : public fw::TForm {
public:
    explicit TInvalidCharactersForm(fw::TComponent* owner);

    // 1 remove, 2 replace; throws fw::Exception "Invalid selection" when
    // neither is checked.
    int GetSelection() const;

    fw::TLabel* MessageLbl = nullptr;
    fw::TLabel* QuestionLbl = nullptr;
    fw::TRadioButton* RemoveRB = nullptr;
    fw::TRadioButton* ReplaceRB = nullptr;
    fw::TButton* OkBtn = nullptr;
    fw::TButton* CancelBtn = nullptr;

private:
    void FormShow(fw::TObject* sender);
};
