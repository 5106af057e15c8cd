// CDrawOp: one draw operation of the frame renderer, in text coordinates
// (x a cell column with tabs expanded, y a line index).
//
// A redraw repaints its target rectangle from the text. A move copies the
// source rectangle (srcX, srcY, width, height) to the target rectangle
// (x, y, width, height); source and target may overlap. Held in
// tlib::TFastArray, so it stays a plain record copied as bytes.
#pragma once

#include "editor-control/view/frames/CRect.h"

#include <cstdint>

namespace Inkwell {

struct CDrawOp {
    static constexpr uint8_t KindRedraw = 0;
    static constexpr uint8_t KindMove = 1;

    uint8_t kind;
    int32_t x;
    int32_t y;
    int32_t width;  // > 0
    int32_t height; // > 0
    int32_t srcX;   // a redraw's is 0
    int32_t srcY;   // a redraw's is 0

    bool IsMove() const { return kind == KindMove; }
    RectLib::CRect Target() const { return RectLib::RectWH(x, y, width, height); }
    RectLib::CRect Source() const { return RectLib::RectWH(srcX, srcY, width, height); }

    static CDrawOp MakeRedraw(int x, int y, int width, int height) {
        return CDrawOp{KindRedraw, x, y, width, height, 0, 0};
    }
    static CDrawOp MakeMove(int x, int y, int width, int height, int srcX, int srcY) {
        return CDrawOp{KindMove, x, y, width, height, srcX, srcY};
    }
};

} // namespace Inkwell
