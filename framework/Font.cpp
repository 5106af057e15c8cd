/*
 * Builds the GDI font for a font description only when Handle is first called and keeps it in the
 * mutable handle. Each setter calls Changed only when ChangeField answers true. Changes that alter
 * the face drop the kept handle so the next Handle call builds a new one, while a colour change
 * keeps it. Changed calls OnChange before it deletes the old handle, so listeners can take up the
 * new font before the old one is freed.
 */
#include "Font.h"

#include "ChangeField.h"
#include "Exception.h"
#include "Screen.h"
#include "Strings.h"

#include <cwchar>

namespace fw {

// A negative height asks for an 11-pixel character height, scaled by ScaleY, without the internal
// leading.
TFont::TFont() : name("Tahoma"), height(-ScaleY(11)) {}

TFont::~TFont() {
    if (handle)
        DeleteObject(handle);
}

void TFont::Assign(const TFont& other) {
    // Self-assignment would otherwise drop the handle and fire OnChange for nothing.
    if (&other == this)
        return;
    name = other.name;
    height = other.height;
    pitch = other.pitch;
    color = other.color;
    charset = other.charset;
    style = other.style;
    // Fires even when every copied field was already equal; OnChange itself is not copied.
    Changed(true);
}

void TFont::SetName(const std::string& value) {
    if (ChangeField(name, value))
        Changed(true);
}

void TFont::SetHeight(int value) {
    if (ChangeField(height, value))
        Changed(true);
}

int TFont::Size() const {
    // MulDiv rounds to nearest: height -15 at 96 pixels per inch gives -MulDiv(-15, 72, 96) =
    // -(-11) = 11 points.
    return -MulDiv(height, 72, PixelsPerInchY());
}

void TFont::SetSize(int points) {
    // 9 points at 96 pixels per inch gives -MulDiv(9, 96, 72) = -12 pixels; going through
    // SetHeight means an unchanged result fires nothing.
    SetHeight(-MulDiv(points, PixelsPerInchY(), 72));
}

void TFont::SetPitch(TFontPitch value) {
    if (ChangeField(pitch, value))
        Changed(true);
}

void TFont::SetColor(TColor value) {
    // Colour is not part of the LOGFONT, so the GDI font stays valid.
    if (ChangeField(color, value))
        Changed(false);
}

void TFont::SetCharset(BYTE value) {
    if (ChangeField(charset, value))
        Changed(true);
}

void TFont::SetStyle(TFontStyles value) {
    if (ChangeField(style, value))
        Changed(true);
}

HFONT TFont::Handle() const {
    if (!handle) {
        LOGFONTW lf{};
        lf.lfHeight = height;
        lf.lfWeight = (style & fsBold) ? FW_BOLD : FW_NORMAL;
        lf.lfItalic = (style & fsItalic) ? 1 : 0;
        lf.lfUnderline = (style & fsUnderline) ? 1 : 0;
        lf.lfStrikeOut = (style & fsStrikeOut) ? 1 : 0;
        lf.lfCharSet = charset;
        lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
        lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
        lf.lfQuality = DEFAULT_QUALITY;
        lf.lfPitchAndFamily = pitch == fpFixed      ? FIXED_PITCH
                              : pitch == fpVariable ? VARIABLE_PITCH
                                                    : DEFAULT_PITCH;
        std::wstring face = AnsiToWide(name);
        // lf is zero-filled and at most LF_FACESIZE - 1 characters are copied, so the name stays
        // terminated; longer names are cut.
        wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
        handle = CreateFontIndirectW(&lf);
        // On failure handle stays null, so the next call tries again.
        if (!handle)
            throw Exception("TFont::Handle() - CreateFontIndirect() failed");
    }
    return handle;
}

// The old handle is only detached before OnChange, so a listener still holding it selected can
// swap in the new font first.
void TFont::Changed(bool face) {
    HFONT old = nullptr;
    if (face) {
        old = handle;
        handle = nullptr;
    }
    if (OnChange)
        OnChange();
    if (old)
        DeleteObject(old);
}

} // namespace fw
