// CInkwellWindowParts: the parts of the control's four window areas as the
// controller builds them: the standard outputs and bitmaps, plus the input
// windows of the editor area, the search bar and the go-to-line bar (the
// margin has no input). Tests derive from it to give fake bitmaps.
#pragma once

#include "editor-control/view/IWindowParts.h"

namespace Inkwell {

class CInkwellWindowParts : public CStandardWindowParts {
public:
    explicit CInkwellWindowParts(IInkEdit* control) : CStandardWindowParts(control) {}
    CWindowInput* CreateInput(EAreaRole role) override;
};

} // namespace Inkwell
