/*
 * Gives the output windows their default behaviour: canvases need no preparation, and a focus
 * change makes the area skip its next presentation.
 */
#include "editor-control/view/CWindowOutput.h"

#include "editor-control/view/IWindowArea.h"

namespace Inkwell {

CWindowOutput::~CWindowOutput() = default;

void CWindowOutput::PrepareCanvas(ICanvas*) {}

void CWindowOutput::FocusGained(IWindowArea* area) {
    area->KeepFrame();
}

void CWindowOutput::FocusLost(IWindowArea* area) {
    area->KeepFrame();
}

} // namespace Inkwell
