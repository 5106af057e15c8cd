/*
 * Supplies the standard parts the layout's Build asks for once per area role, and Build takes
 * ownership of each result. No role gets an input window. The output is chosen by role, and every
 * bitmap is a GDI bitmap.
 */
#include "editor-control/view/CEditorWindowOutput.h"
#include "editor-control/view/CGdiCanvas.h"
#include "editor-control/view/CSearchWindowOutput.h"
#include "editor-control/view/CSideWindowOutput.h"
#include "editor-control/view/CWindowInput.h"
#include "editor-control/view/IWindowParts.h"

namespace Inkwell {

// The role is ignored: every area is built without input, so CWindowArea forwards no mouse or key
// events to it.
CWindowInput* CStandardWindowParts::CreateInput(EAreaRole) {
    return nullptr;
}

CWindowOutput* CStandardWindowParts::CreateOutput(EAreaRole role) {
    switch (role) {
    case EAreaRole::Margin:
        return new CSideWindowOutput(control->GetTextEditor());
    case EAreaRole::Editor:
        return new CEditorWindowOutput(control);
    case EAreaRole::SearchBar:
        return new CSearchWindowOutput(control);
    case EAreaRole::GotoLineBar:
        return new CGotoLineWindowOutput(control);
    }
    // Reached only for a role value outside the four listed cases.
    return nullptr;
}

IBitmap* CStandardWindowParts::CreateBitmap() {
    return new CGdiBitmap();
}

} // namespace Inkwell
