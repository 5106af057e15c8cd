/*
 * Gives a self-drawing control its window class and its painting. Dispatch takes WM_PAINT, binds
 * the canvas to the BeginPaint DC, runs Paint, and always ends the paint. Outside painting, the
 * canvas's CreateHandle fetches a window DC on demand. That DC is kept until the next paint, the
 * canvas's destruction or the window's destruction releases it.
 */
#include "CustomControl.h"

#include "Canvas.h"

namespace fw {

class TCustomControl::TControlCanvas : public TCanvas {
public:
    explicit TControlCanvas(TControl* control) : control(control) {}
    ~TControlCanvas() override { ReleaseFetched(); }

    void BeginPaint(HDC dc) {
        ReleaseFetched();
        SetHandle(dc);
    }
    void EndPaint() { SetHandle(nullptr); }

    void ReleaseFetched() {
        if (!fetched)
            return;
        HDC dc = fetched;
        fetched = nullptr;
        SetHandle(nullptr);
        ReleaseDC(window, dc);
    }

protected:
    void CreateHandle() override {
        // Without a window the canvas stays without a handle rather than creating the window.
        if (!control->HandleAllocated())
            return;
        window = control->Handle();
        fetched = GetDC(window);
        if (fetched)
            SetHandle(fetched);
    }

private:
    TControl* control;
    HWND window = nullptr;
    HDC fetched = nullptr;
};

TCustomControl::TCustomControl(TComponent* owner)
    : TControl(owner), canvas(new TControlCanvas(this)) {
    SetControlStyle(csCaptureMouse);
}

TCustomControl::~TCustomControl() {
    // Marked as destroying first, so messages sent while the window is destroyed reach
    // DefaultHandler only and not overrides of a half-destroyed object.
    SetDestroying();
    DestroyHandle();
}

TCanvas* TCustomControl::Canvas() {
    return canvas.get();
}

void TCustomControl::CreateParams(TCreateParams& params) {
    TControl::CreateParams(params);
    params.ClassName = L"TCustomControl";
    // HREDRAW and VREDRAW repaint the whole client area whenever the width or height changes.
    params.ClassStyle = CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW;
    params.Style |= WS_CLIPCHILDREN;
}

void TCustomControl::HandleDestroyed() {
    canvas->ReleaseFetched();
    TControl::HandleDestroyed();
}

void TCustomControl::Dispatch(TMessage& message) {
    if (message.Msg != WM_PAINT) {
        TControl::Dispatch(message);
        return;
    }
    HWND window = Handle();
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(window, &ps);
    // The paint ends (and the region is validated) also when Paint throws.
    struct PaintEnd {
        TControlCanvas* canvas;
        HWND window;
        PAINTSTRUCT* ps;
        ~PaintEnd() {
            canvas->EndPaint();
            ::EndPaint(window, ps);
        }
    } end{canvas.get(), window, &ps};
    canvas->BeginPaint(dc);
    Paint();
    message.Result = 0;
}

void TCustomControl::Paint() {
    canvas->Brush().SetColor(BackgroundColor());
    canvas->FillRect(ClientRect());
}

} // namespace fw
