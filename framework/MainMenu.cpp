/*
 * Wraps a root TMenuItem flagged as a menu bar and pointed back here, so that rebuilding it
 * redraws the attached form's bar; short-cuts are looked up among the root's sub-items.
 */
#include "MainMenu.h"

#include "Form.h"

namespace fw {

TMainMenu::TMainMenu(TComponent* owner) : TComponent(owner), root(nullptr) {
    root.menuBar = true;
    root.mainMenu = this;
}

TMainMenu::~TMainMenu() {
    SetDestroying();
    if (form)
        form->SetMenu(nullptr);
}

bool TMainMenu::IsShortCut(TShortCut shortCut) {
    // A short-cut whose low byte is zero is never matched and the key is not taken.
    if ((shortCut & 0xFF) == 0)
        return false;
    TMenuItem* item = root.FindShortCut(shortCut);
    if (!item || !item->EnabledWithParents())
        return false;
    item->Click();
    return true;
}

void TMainMenu::AttachTo(TForm* value) {
    form = value;
}

void TMainMenu::Redraw() {
    if (form && form->HandleAllocated())
        DrawMenuBar(form->Handle());
}

} // namespace fw
