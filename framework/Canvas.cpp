/*
 * Brush and pen create their GDI handle on first request and drop it on every property change,
 * calling OnChange in between; the canvas hooks OnChange so that the new handle is selected into
 * its context before the old one is deleted. The canvas attaches to a context through SetHandle,
 * which saves the context's own font, brush and pen and puts them back on detach. Every drawing
 * call goes through RequireState, which asks CreateHandle for a context when none is attached and
 * sets the text colour and background mode from the current font and brush.
 */
#include "Canvas.h"

#include "ChangeField.h"
#include "Exception.h"
#include "Strings.h"

namespace fw {

// --- TBrush -----------------------------------------------------------------

TBrush::~TBrush() {
    if (handle)
        DeleteObject(handle);
}

void TBrush::SetColor(TColor value) {
    if (ChangeField(color, value))
        Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (ChangeField(style, value))
        Changed();
}

HBRUSH TBrush::Handle() const {
    if (!handle) {
        // A clear brush is the stock null brush, returned without caching, so handle stays null
        // and nothing is deleted when the style changes back.
        if (style == bsClear)
            return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
        handle = CreateSolidBrush(ColorToRGB(color));
        if (!handle)
            throw Exception("TBrush::Handle() - CreateSolidBrush() failed");
    }
    return handle;
}

void TBrush::Changed() {
    // Order matters: handle is cleared first so that OnChange, when it reselects, gets a newly
    // made handle; the old one is deleted only afterwards, when it is no longer selected.
    HBRUSH old = handle;
    handle = nullptr;
    if (OnChange)
        OnChange();
    if (old)
        DeleteObject(old);
}

// --- TPen -------------------------------------------------------------------

TPen::~TPen() {
    if (handle)
        DeleteObject(handle);
}

void TPen::SetColor(TColor value) {
    if (ChangeField(color, value))
        Changed();
}

void TPen::SetWidth(int value) {
    if (ChangeField(width, value))
        Changed();
}

void TPen::SetStyle(TPenStyle value) {
    if (ChangeField(style, value))
        Changed();
}

HPEN TPen::Handle() const {
    if (!handle) {
        // psSolid, and any value not listed, gives PS_SOLID.
        int ps = style == psDash    ? PS_DASH
                 : style == psDot   ? PS_DOT
                 : style == psClear ? PS_NULL
                                    : PS_SOLID;
        handle = CreatePen(ps, width, ColorToRGB(color));
        if (!handle)
            throw Exception("TPen::Handle() - CreatePen() failed");
    }
    return handle;
}

void TPen::Changed() {
    HPEN old = handle;
    handle = nullptr;
    if (OnChange)
        OnChange();
    if (old)
        DeleteObject(old);
}

// --- TCanvas ----------------------------------------------------------------

TCanvas::TCanvas() {
    // A changed object gets a new GDI handle: select it before the old one is
    // deleted, so that no deleted object stays selected.
    auto reselect = [this] {
        if (dc)
            SelectObjects();
    };
    font.OnChange = reselect;
    brush.OnChange = reselect;
    pen.OnChange = reselect;
}

TCanvas::~TCanvas() {
    // Detaching puts the context's original objects back before the font, brush and pen members
    // are destroyed with their handles.
    SetHandle(nullptr);
}

HDC TCanvas::Handle() {
    RequireState();
    return dc;
}

void TCanvas::SetTextTransparent(bool value) {
    textTransparent = value;
}

void TCanvas::CreateHandle() {}

void TCanvas::SetHandle(HDC value) {
    // The previous context gets its own objects back first, so it never keeps one of this canvas's
    // handles selected.
    if (dc) {
        SelectObject(dc, originalFont);
        SelectObject(dc, originalBrush);
        SelectObject(dc, originalPen);
        originalFont = originalBrush = originalPen = nullptr;
    }
    dc = value;
    if (dc) {
        // Selecting stock objects returns what the context had selected, which is saved for the
        // detach.
        originalFont = SelectObject(dc, GetStockObject(SYSTEM_FONT));
        originalBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        originalPen = SelectObject(dc, GetStockObject(BLACK_PEN));
        SelectObjects();
        // The pen position recorded while detached is carried into the new context.
        MoveToEx(dc, penPos.X, penPos.Y, nullptr);
    }
}

void TCanvas::SelectObjects() {
    SelectObject(dc, font.Handle());
    SelectObject(dc, brush.Handle());
    SelectObject(dc, pen.Handle());
}

void TCanvas::RequireState() {
    if (!dc)
        CreateHandle();
    // CreateHandle may attach a context through SetHandle; the base one does nothing, so a canvas
    // nobody attached throws here.
    if (!dc)
        throw Exception("TCanvas - Canvas does not allow drawing");
    SetTextColor(dc, ColorToRGB(font.Color()));
    if (textTransparent || brush.Style() == bsClear) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, ColorToRGB(brush.Color()));
    }
}

void TCanvas::FillRect(const TRect& rect) {
    RequireState();
    RECT r = rect.ToRECT();
    ::FillRect(dc, &r, brush.Handle());
}

void TCanvas::MoveTo(int x, int y) {
    penPos = TPoint(x, y);
    if (dc)
        MoveToEx(dc, x, y, nullptr);
}

void TCanvas::LineTo(int x, int y) {
    RequireState();
    // The context's current position is set from penPos again, since code drawing through Handle()
    // may have moved it.
    MoveToEx(dc, penPos.X, penPos.Y, nullptr);
    ::LineTo(dc, x, y);
    penPos = TPoint(x, y);
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    TextOut(x, y, AnsiToWide(text));
}

void TCanvas::TextOut(int x, int y, const std::wstring& text) {
    RequireState();
    TextOutW(dc, x, y, text.data(), static_cast<int>(text.size()));
}

TSize TCanvas::TextExtent(const std::string& text) {
    return TextExtent(AnsiToWide(text));
}

TSize TCanvas::TextExtent(const std::wstring& text) {
    RequireState();
    SIZE size{0, 0};
    if (!GetTextExtentPoint32W(dc, text.data(), static_cast<int>(text.size()), &size))
        throw Exception("TCanvas::TextExtent() - GetTextExtentPoint32() failed");
    return TSize(size.cx, size.cy);
}

void TCanvas::CopyRect(const TRect& dest, TCanvas& source, const TRect& sourceRect) {
    RequireState();
    // The source's Handle() runs its own RequireState, so the source may fetch its context on
    // demand.
    HDC from = source.Handle();
    BOOL ok;
    if (dest.Width() == sourceRect.Width() && dest.Height() == sourceRect.Height()) {
        ok = BitBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left,
                    sourceRect.Top, SRCCOPY);
    } else {
        // COLORONCOLOR removes the surplus rows and columns when shrinking rather than blending
        // them.
        SetStretchBltMode(dc, COLORONCOLOR);
        ok = StretchBlt(dc, dest.Left, dest.Top, dest.Width(), dest.Height(), from, sourceRect.Left,
                        sourceRect.Top, sourceRect.Width(), sourceRect.Height(), SRCCOPY);
    }
    // A failed blit to an empty destination is not an error.
    if (!ok && !dest.IsEmpty())
        throw Exception("TCanvas::CopyRect() - BitBlt() failed");
}

TRect TCanvas::ClipRect() {
    RequireState();
    RECT r{0, 0, 0, 0};
    GetClipBox(dc, &r);
    return TRect(r);
}

std::uint32_t TCanvas::Pixel(int x, int y) {
    RequireState();
    // GetPixel gives CLR_INVALID for a point outside the clipping region.
    return GetPixel(dc, x, y);
}

} // namespace fw
