// A form's menu bar. Items() is the root whose sub-items are the bar's
// entries. The form attaches it (TForm::SetMenu) and asks it for short-cuts
// before a key reaches the focused control.
#pragma once

#include "MenuItem.h"

namespace fw {

class TForm;

class FW_API TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent* owner);
    ~TMainMenu() override;

    TMenuItem* Items() { return &root; }
    HMENU Handle() { return root.Handle(); }

    // Clicks the item with this short-cut when it and all its parents are
    // enabled; true when it did (the key is then taken).
    bool IsShortCut(TShortCut shortCut);

    // For TForm.
    void AttachTo(TForm* form);
    TForm* Form() const { return form; }
    void Redraw();

private:
    TMenuItem root;
    TForm* form = nullptr;
};

} // namespace fw
