// CWindowInput: base of the input windows of the areas. Every handler is
// empty except MouseMove, which sets the framework's default cursor.
// Mouse coordinates are area-local; the modifier set is the framework's
// shift state; the component only ever sends the left button. Characters
// are code points (a joined surrogate pair arrives as one character).
#pragma once

#include "framework/Types.h"

namespace Inkwell {

class IWindowArea;

class CWindowInput {
public:
    virtual ~CWindowInput();
    virtual void MouseDown(IWindowArea* area, fw::TMouseButton button, fw::TShiftState shift, int x,
                           int y);
    virtual void MouseUp(IWindowArea* area, fw::TMouseButton button, int x, int y);
    virtual void MouseMove(IWindowArea* area, fw::TShiftState shift, int x, int y);
    virtual void DoubleClick(IWindowArea* area, fw::TMouseButton button, int x, int y);
    virtual void TripleClick(IWindowArea* area, fw::TMouseButton button, int x, int y);
    virtual void MouseWheel(IWindowArea* area, int notches, int linesPerNotch,
                            fw::TShiftState shift);
    virtual void Timer(IWindowArea* area);
    virtual void CharCommand(fw::TShiftState shift, int character);
    virtual void KeyDown(int virtualKey, fw::TShiftState shift);
    virtual void Char(int character, bool shift);
    // A character with a repeat count above one (a held key): by default
    // Char repeat times; inputs where that would be many edits override it.
    virtual void RepeatedChar(int character, bool shift, int repeat);
    virtual void FocusGained(IWindowArea* area);
    virtual void FocusLost(IWindowArea* area);
};

} // namespace Inkwell
