/*
 * Builds the input window for an area role, each new one bound to the control.
 */
#include "CInkwellWindowParts.h"

#include "editor-control/view/CEditorWindowInput.h"
#include "editor-control/view/CGotoLineWindowInput.h"
#include "editor-control/view/CSearchWindowInput.h"

namespace Inkwell {

CWindowInput* CInkwellWindowParts::CreateInput(EAreaRole role) {
    switch (role) {
    case EAreaRole::Editor:
        return new CEditorWindowInput(control);
    case EAreaRole::SearchBar:
        return new CSearchWindowInput(control);
    case EAreaRole::GotoLineBar:
        return new CGotoLineWindowInput(control);
    // Any other role gets null, so that area has no input window.
    default:
        return nullptr;
    }
}

} // namespace Inkwell
