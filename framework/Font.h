// A font description (name, height or size in points, pitch, colour,
// character set, style) with its GDI font made on first use. Users of the
// handle (a canvas, a control) hear of every change through OnChange and take
// the new handle there; a replaced handle is deleted after OnChange returns.
#pragma once

#include "Color.h"
#include "Component.h"
#include "base/WinApi.h"

#include <functional>
#include <string>

namespace fw {

enum TFontPitch { fpDefault, fpVariable, fpFixed };

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

class FW_API TFont : public TObject {
public:
    TFont();
    ~TFont() override;

    void Assign(const TFont& other);

    const std::string& Name() const { return name; }
    void SetName(const std::string& value);
    // Pixels; a negative height is the character height without the internal
    // leading, as in LOGFONT.
    int Height() const { return height; }
    void SetHeight(int value);
    // Points at the screen's resolution.
    int Size() const;
    void SetSize(int points);
    TFontPitch Pitch() const { return pitch; }
    void SetPitch(TFontPitch value);
    TColor Color() const { return color; }
    void SetColor(TColor value);
    BYTE Charset() const { return charset; }
    void SetCharset(BYTE value);
    TFontStyles Style() const { return style; }
    void SetStyle(TFontStyles value);

    HFONT Handle() const;

    std::function<void()> OnChange;

private:
    void Changed(bool face);

    std::string name;
    int height;
    TFontPitch pitch = fpDefault;
    TColor color = clWindowText;
    BYTE charset = DEFAULT_CHARSET;
    TFontStyles style = 0;
    mutable HFONT handle = nullptr;
};

} // namespace fw
