/*
 * Keeps the radio buttons of one parent exclusive and makes them one keyboard group. The group is
 * not stored: each call finds it again by scanning the parent's controls in order. Every change of
 * checked, enabled or visible state moves the group's single Tab stop through UpdateGroupTabStop.
 * Arrow keys use Neighbour to find the next button, then focus and check it.
 */
#include "RadioButton.h"

#include <vector>

namespace fw {

namespace {

// Collects the parent's radio buttons in control order; with no parent the group is empty.
std::vector<TRadioButton*> Group(TControl* parent) {
    std::vector<TRadioButton*> group;
    if (parent)
        for (int i = 0; i < parent->ControlCount(); ++i)
            if (auto* radio = dynamic_cast<TRadioButton*>(parent->Control(i)))
                group.push_back(radio);
    return group;
}

// The buttons of a group share their parents, so whether one can take the
// focus among its siblings depends on itself alone (also while the form is
// still hidden).
bool Selectable(const TRadioButton* radio) {
    return radio->Enabled() && radio->Visible();
}

} // namespace

TRadioButton::TRadioButton(TComponent* owner) : TStateButton(owner, 113) {}

void TRadioButton::CreateParams(TCreateParams& params) {
    TStateButton::CreateParams(params);
    params.Style |= BS_RADIOBUTTON;
}

void TRadioButton::InitializeWnd() {
    TStateButton::InitializeWnd();
    UpdateGroupTabStop();
}

void TRadioButton::SetChecked(bool value) {
    if (value == checked)
        return;
    checked = value;
    ShowState();
    if (checked) {
        for (TRadioButton* sibling : Group(Parent())) {
            // Siblings are cleared through the field and ShowState rather than SetChecked, so they
            // run no Click and do not re-enter this loop.
            if (sibling != this && sibling->checked) {
                sibling->checked = false;
                sibling->ShowState();
            }
        }
    }
    UpdateGroupTabStop();
    if (checked)
        Click();
}

void TRadioButton::SetEnabled(bool value) {
    TStateButton::SetEnabled(value);
    UpdateGroupTabStop();
}

void TRadioButton::SetVisible(bool value) {
    TStateButton::SetVisible(value);
    UpdateGroupTabStop();
}

void TRadioButton::UpdateGroupTabStop() {
    std::vector<TRadioButton*> group = Group(Parent());
    TRadioButton* entry = nullptr;
    // The last checked, selectable button wins. With none, the next loop takes the first
    // selectable one; with no selectable button, no radio button keeps a Tab stop.
    for (TRadioButton* radio : group)
        if (radio->checked && Selectable(radio))
            entry = radio;
    for (TRadioButton* radio : group)
        if (!entry && Selectable(radio))
            entry = radio;
    for (TRadioButton* radio : group)
        if (radio->TabStop() != (radio == entry))
            radio->SetTabStop(radio == entry);
}

TRadioButton* TRadioButton::Neighbour(bool forward) {
    std::vector<TRadioButton*> group = Group(Parent());
    int count = static_cast<int>(group.size());
    int self = 0;
    while (self < count && group[static_cast<size_t>(self)] != this)
        ++self;
    for (int step = 1; step < count; ++step) {
        // The double modulo keeps the index within 0..count-1 when stepping backwards. With 4
        // buttons, self 0 and a backward step of 1: (-1 % 4 + 4) % 4 = 3, the last button.
        int index = ((forward ? self + step : self - step) % count + count) % count;
        TRadioButton* radio = group[static_cast<size_t>(index)];
        if (Selectable(radio))
            return radio;
    }
    return nullptr;
}

void TRadioButton::Dispatch(TMessage& message) {
    if (message.Msg == WM_KEYDOWN) {
        WORD key = static_cast<WORD>(message.WParam);
        if (key == VK_UP || key == VK_DOWN || key == VK_LEFT || key == VK_RIGHT) {
            if (OnKeyDown) {
                OnKeyDown(this, key, KeyboardShiftState());
                // A handler that sets key to 0 takes the arrow for itself, and the group move is
                // skipped.
                if (key == 0) {
                    message.Result = 0;
                    return;
                }
            }
            if (TRadioButton* next = Neighbour(key == VK_DOWN || key == VK_RIGHT)) {
                next->SetFocus();
                next->SetChecked(true);
            }
            message.Result = 0;
            return;
        }
    }
    TStateButton::Dispatch(message);
}

} // namespace fw
