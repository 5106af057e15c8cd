// TSpeedButton: a flat picture button that never takes the keyboard focus
// (a toolbar-style button): clicking it leaves the focus where it was. It
// shows a raised edge while the mouse is over it and a sunken one while it
// is pressed; the picture is drawn by OnDrawGlyph into the button's inner
// rectangle (shifted by one pixel while pressed). A click is a left button
// press and release both inside the button.
#pragma once

#include "CustomControl.h"

#include <functional>

namespace fw {

class TCanvas;

using TDrawGlyphEvent = std::function<void(TCanvas& canvas, const TRect& rect)>;

class FW_API TSpeedButton : public TCustomControl {
public:
    explicit TSpeedButton(TComponent* owner);

    TDrawGlyphEvent OnDrawGlyph;

    bool CanFocus() const override { return false; }
    bool Pressed() const { return pressed; }
    bool Hot() const { return hot; }

    void WndProc(TMessage& message) override;

protected:
    void Paint() override;

private:
    bool Inside(LPARAM point);
    void SetState(bool newPressed, bool newHot);

    bool pressed = false;
    bool hot = false;
    bool tracking = false;
};

} // namespace fw
