// CWindowInput: base of the input windows of the window areas. Every
// handler is empty, except that a mouse move sets the default cursor.
#pragma once

#include "editor-control/view/IWindowArea.h"
#include "framework/Types.h"

namespace Inkwell {

class CWindowInput {
public:
    virtual ~CWindowInput() = default;
    virtual void MouseDown(IWindowArea* /*area*/, fw::TMouseButton /*button*/,
                           fw::TShiftState /*shift*/, int /*x*/, int /*y*/) {}
    virtual void MouseUp(IWindowArea* /*area*/, fw::TMouseButton /*button*/, int /*x*/,
                         int /*y*/) {}
    virtual void MouseMove(IWindowArea* area, fw::TShiftState /*shift*/, int /*x*/, int /*y*/) {
        area->SetCursor(fw::crDefault);
    }
    virtual void DoubleClick(IWindowArea* /*area*/, fw::TMouseButton /*button*/, int /*x*/,
                             int /*y*/) {}
    virtual void TripleClick(IWindowArea* /*area*/, fw::TMouseButton /*button*/, int /*x*/,
                             int /*y*/) {}
    virtual void MouseWheel(IWindowArea* /*area*/, int /*notches*/, int /*lines*/,
                            fw::TShiftState /*shift*/) {}
    virtual void Timer(IWindowArea* /*area*/) {}
    virtual void CharCommand(fw::TShiftState /*shift*/, int /*c*/) {}
    virtual void KeyDown(int /*key*/, fw::TShiftState /*shift*/) {}
    virtual void Char(int /*c*/, bool /*shift*/) {}
    virtual void FocusGained(IWindowArea* /*area*/) {}
    virtual void FocusLost(IWindowArea* /*area*/) {}
};

} // namespace Inkwell
