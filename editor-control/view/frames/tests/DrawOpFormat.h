// Draw operations as short texts, so that tests compare whole lists and
// failures show them readably: "move (0,11 80x10) <- (0,10)",
// "redraw (0,10 80x1)".
#pragma once

#include "editor-control/view/frames/CDrawOp.h"
#include "editor-control/view/frames/CFrame.h"
#include "editor-control/view/frames/CTextRenderer.h"

#include <sstream>
#include <string>
#include <vector>

// A move shows its target and then its source; a redraw with nonzero source fields or a kind other
// than KindRedraw gets " bad fields" appended, so that an expected list catches stray data.
inline std::string Describe(const Inkwell::CDrawOp& op) {
    std::ostringstream s;
    s << (op.IsMove() ? "move" : "redraw") << " (" << op.x << "," << op.y << " " << op.width << "x"
      << op.height << ")";
    if (op.IsMove())
        s << " <- (" << op.srcX << "," << op.srcY << ")";
    else if (op.srcX != 0 || op.srcY != 0 || op.kind != Inkwell::CDrawOp::KindRedraw)
        s << " bad fields";
    return s.str();
}

// Describes a single frame's operations by index, in the order the frame holds them.
inline std::vector<std::string> OpsOf(const Inkwell::CFrame& frame) {
    std::vector<std::string> ops;
    for (int i = 0; i < frame.GetDrawOpCount(); ++i)
        ops.push_back(Describe(frame.GetDrawOp(i)));
    return ops;
}

// Reads the renderer's merged list, which is filled by FlushFrames.
inline std::vector<std::string> OpsOf(const Inkwell::CTextRenderer& renderer) {
    std::vector<std::string> ops;
    for (int i = 0; i < renderer.GetDrawOpCount(); ++i)
        ops.push_back(Describe(renderer.GetDrawOp(i)));
    return ops;
}

using Ops = std::vector<std::string>;
