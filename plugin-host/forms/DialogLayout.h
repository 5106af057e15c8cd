// Places the controls of the plug-in dialogs: sizes and positions are given
// in pixels at 96 dpi and scaled to the screen.
#pragma once

#include "framework/Control.h"
#include "framework/Screen.h"

#include <string>

// A new control of type T owned by `owner`, on `parent`, at (x, y) with size
// w x h, showing `text` when one is given.
template <class T>
T* PlaceControl(fw::TControl* parent, fw::TComponent* owner, int x, int y, int w, int h,
                const std::string& text = std::string()) {
    T* control = new T(owner);
    control->SetParent(parent);
    control->SetBounds(fw::ScaleX(x), fw::ScaleY(y), fw::ScaleX(w), fw::ScaleY(h));
    if (!text.empty())
        control->SetText(text);
    return control;
}
