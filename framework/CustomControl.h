// TCustomControl: a control with a window class of the framework's own that
// draws itself in Paint on its Canvas. The base of the editor control and of
// panels and scroll boxes.
//
// For a derived control:
// - Construct it with its owner, then SetParent: the window is created there,
//   with the derived CreateParams (add styles, change ClassStyle; a changed
//   ClassStyle is best given a ClassName of its own).
// - Override WndProc for messages of its own and call
//   TCustomControl::WndProc(message) for the default processing (focus,
//   cursor, painting, DefWindowProc); Dispatch is the framework's part.
// - Paint draws with Canvas(); Canvas()->ClipRect() is the rectangle to
//   paint. Outside painting the canvas fetches a DC of the window on demand
//   (for measuring text), released at the next paint.
// - ControlStyle: csCaptureMouse (on by default) captures the mouse while the
//   left button is down; csOpaque skips the background erase when Paint
//   covers everything.
// - Cursor is applied through WM_SETCURSOR in the client area.
// - Free it (or let its owner do so) rather than delete it: from the start of
//   Free on its overridden WndProc no longer runs and its window is gone
//   before the derived destructor runs.
#pragma once

#include "Control.h"

#include <memory>

namespace fw {

class TCanvas;

class FW_API TCustomControl : public TControl {
public:
    explicit TCustomControl(TComponent* owner);
    ~TCustomControl() override;

    TCanvas* Canvas();

    void Dispatch(TMessage& message) override;

protected:
    void CreateParams(TCreateParams& params) override;
    void HandleDestroyed() override;
    virtual void Paint();

private:
    class TControlCanvas;
    std::unique_ptr<TControlCanvas> canvas;
};

} // namespace fw
