// "Convert Spaces/Tabs": asks for the number of spaces per tab for the
// Custom... items of Edit > Convert Leading Spaces and Edit > Convert Tabs.
// Mode 0 (spaces to tabs) accepts 1 to 64, mode 1 (tabs to spaces) 0 to 64;
// the spin edit keeps its value within that range.
#pragma once

#include "app/logic/CustomConversion.h"
#include "framework/Form.h"

namespace fw {
class TButton;
class TLabel;
class TSpinEdit;
} // namespace fw

class TConvertSpacesTabsForm : public fw::TForm {
public:
    TConvertSpacesTabsForm(fw::TComponent* owner, int amount, int mode);

    int GetAmount() const;

    fw::TLabel* Label1 = nullptr;
    fw::TSpinEdit* SpacesTabNum = nullptr;
    fw::TButton* OkBtn = nullptr;
    fw::TButton* CancelBtn = nullptr;

    void SpacesTabNumChange(fw::TObject* sender);
};

// The Custom... question through the dialog above, shown modally.
class CConvertSpacesTabsDialog : public ISpacesPerTabDialog {
public:
    bool Ask(EIndentMode mode, int& amount) override;
};
